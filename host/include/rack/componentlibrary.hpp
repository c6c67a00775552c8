#pragma once
// The host's stock components: knobs, ports, switches, buttons, sliders, screws and lights, with
// their art under the host's "res/ComponentLibrary/".
#include <cmath>

#include "rack/app/ModuleLightWidget.hpp"
#include "rack/app/SvgButton.hpp"
#include "rack/app/SvgKnob.hpp"
#include "rack/app/SvgPort.hpp"
#include "rack/app/SvgScrew.hpp"
#include "rack/app/SvgSlider.hpp"
#include "rack/app/SvgSwitch.hpp"
#include "rack/asset.hpp"
#include "rack/color.hpp"
#include "rack/widget/SvgWidget.hpp"
#include "rack/window/Svg.hpp"

namespace rack::componentlibrary {

/** The art of a stock component by file name. */
inline std::shared_ptr<window::Svg> componentSvg(const std::string& name) {
    return window::Svg::load(asset::system("res/ComponentLibrary/" + name));
}

// Colour scheme
static const NVGcolor SCHEME_BLACK_TRANSPARENT = nvgRGBA(0x00, 0x00, 0x00, 0x00);
static const NVGcolor SCHEME_BLACK = nvgRGB(0x00, 0x00, 0x00);
static const NVGcolor SCHEME_WHITE = nvgRGB(0xff, 0xff, 0xff);
static const NVGcolor SCHEME_RED = nvgRGB(0xed, 0x2c, 0x24);
static const NVGcolor SCHEME_ORANGE = nvgRGB(0xf2, 0xb1, 0x20);
static const NVGcolor SCHEME_YELLOW = nvgRGB(0xff, 0xd7, 0x14);
static const NVGcolor SCHEME_GREEN = nvgRGB(0x90, 0xc7, 0x3e);
static const NVGcolor SCHEME_CYAN = nvgRGB(0x22, 0xe6, 0xef);
static const NVGcolor SCHEME_BLUE = nvgRGB(0x29, 0xb2, 0xef);
static const NVGcolor SCHEME_PURPLE = nvgRGB(0xd5, 0x2b, 0xed);
static const NVGcolor SCHEME_LIGHT_GRAY = nvgRGB(0xe6, 0xe6, 0xe6);
static const NVGcolor SCHEME_DARK_GRAY = nvgRGB(0x17, 0x17, 0x17);

// Lights

/** A light with the dark lens and rim of an unlit lamp. */
template <typename TBase = app::ModuleLightWidget>
struct TGrayModuleLightWidget : TBase {
    TGrayModuleLightWidget() {
        this->bgColor = nvgRGBA(0x33, 0x33, 0x33, 0xff);
        this->borderColor = nvgRGBA(0, 0, 0, 53);
    }
};
using GrayModuleLightWidget = TGrayModuleLightWidget<>;

template <typename TBase = GrayModuleLightWidget>
struct TWhiteLight : TBase {
    TWhiteLight() { this->addBaseColor(SCHEME_WHITE); }
};
using WhiteLight = TWhiteLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TRedLight : TBase {
    TRedLight() { this->addBaseColor(SCHEME_RED); }
};
using RedLight = TRedLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TGreenLight : TBase {
    TGreenLight() { this->addBaseColor(SCHEME_GREEN); }
};
using GreenLight = TGreenLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TBlueLight : TBase {
    TBlueLight() { this->addBaseColor(SCHEME_BLUE); }
};
using BlueLight = TBlueLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TYellowLight : TBase {
    TYellowLight() { this->addBaseColor(SCHEME_YELLOW); }
};
using YellowLight = TYellowLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TOrangeLight : TBase {
    TOrangeLight() { this->addBaseColor(SCHEME_ORANGE); }
};
using OrangeLight = TOrangeLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TPurpleLight : TBase {
    TPurpleLight() { this->addBaseColor(SCHEME_PURPLE); }
};
using PurpleLight = TPurpleLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TCyanLight : TBase {
    TCyanLight() { this->addBaseColor(SCHEME_CYAN); }
};
using CyanLight = TCyanLight<>;

/** Green then red (two consecutive lights). */
template <typename TBase = GrayModuleLightWidget>
struct TGreenRedLight : TBase {
    TGreenRedLight() {
        this->addBaseColor(SCHEME_GREEN);
        this->addBaseColor(SCHEME_RED);
    }
};
using GreenRedLight = TGreenRedLight<>;

template <typename TBase = GrayModuleLightWidget>
struct TRedGreenBlueLight : TBase {
    TRedGreenBlueLight() {
        this->addBaseColor(SCHEME_RED);
        this->addBaseColor(SCHEME_GREEN);
        this->addBaseColor(SCHEME_BLUE);
    }
};
using RedGreenBlueLight = TRedGreenBlueLight<>;

/** A light sized by SVG art (its lens outline); the lamp itself is drawn as a disc. */
template <typename TBase>
struct TSvgLight : TBase {
    widget::FramebufferWidget* fb;
    widget::SvgWidget* sw;

    TSvgLight() {
        fb = new widget::FramebufferWidget;
        this->addChild(fb);
        sw = new widget::SvgWidget;
        fb->addChild(sw);
    }
    void setSvg(std::shared_ptr<window::Svg> svg) {
        sw->setSvg(svg);
        fb->box.size = sw->box.size;
        this->box.size = sw->box.size;
    }
};
template <typename TBase>
using SvgLight = TSvgLight<TBase>;

/** Plain round lights of fixed sizes, without art. */
template <typename TBase>
struct TinySimpleLight : TBase {
    TinySimpleLight() { this->box.size = mm2px(math::Vec(1, 1)); }
};
template <typename TBase>
struct SmallSimpleLight : TBase {
    SmallSimpleLight() { this->box.size = mm2px(math::Vec(2, 2)); }
};
template <typename TBase>
struct MediumSimpleLight : TBase {
    MediumSimpleLight() { this->box.size = mm2px(math::Vec(3, 3)); }
};
template <typename TBase>
struct LargeSimpleLight : TBase {
    LargeSimpleLight() { this->box.size = mm2px(math::Vec(5, 5)); }
};

template <typename TBase>
struct TinyLight : TSvgLight<TBase> {
    TinyLight() { this->setSvg(componentSvg("TinyLight.svg")); }
};
template <typename TBase>
struct SmallLight : TSvgLight<TBase> {
    SmallLight() { this->setSvg(componentSvg("SmallLight.svg")); }
};
template <typename TBase>
struct MediumLight : TSvgLight<TBase> {
    MediumLight() { this->setSvg(componentSvg("MediumLight.svg")); }
};
template <typename TBase>
struct LargeLight : TSvgLight<TBase> {
    LargeLight() { this->setSvg(componentSvg("LargeLight.svg")); }
};

/** A square lamp. */
template <typename TBase>
struct RectangleLight : TBase {
    void drawBackground(const widget::Widget::DrawArgs& args) override {
        if (this->bgColor.a <= 0.f) return;
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0, 0, this->box.size.x, this->box.size.y);
        nvgFillColor(args.vg, this->bgColor);
        nvgFill(args.vg);
    }
    void drawLight(const widget::Widget::DrawArgs& args) override {
        if (this->color.a <= 0.f) return;
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0, 0, this->box.size.x, this->box.size.y);
        nvgFillColor(args.vg, this->color);
        nvgFill(args.vg);
    }
};

/** The lamp inside a bezel button. */
template <typename TBase>
struct VCVBezelLight : TBase {
    VCVBezelLight() {
        this->borderColor = color::BLACK_TRANSPARENT;
        this->bgColor = color::BLACK_TRANSPARENT;
        this->box.size = mm2px(math::Vec(5.0, 5.0));
    }
};
template <typename TBase>
using LEDBezelLight = VCVBezelLight<TBase>;

/** The lamp of a light slider's handle. */
template <typename TBase>
struct VCVSliderLight : RectangleLight<TSvgLight<TBase>> {
    VCVSliderLight() { this->setSvg(componentSvg("VCVSliderLight.svg")); }
};
template <typename TBase>
using LEDSliderLight = VCVSliderLight<TBase>;

// Knobs

/** A round knob: turning pointer art over a fixed background, about three quarters of a turn. */
struct RoundKnob : app::SvgKnob {
    widget::SvgWidget* bg;

    RoundKnob() {
        minAngle = -0.83f * static_cast<float>(M_PI);
        maxAngle = 0.83f * static_cast<float>(M_PI);
        bg = new widget::SvgWidget;
        fb->addChildBelow(bg, tw);
    }
    void setBackground(std::shared_ptr<window::Svg> svg) { bg->setSvg(svg); }
};

struct RoundBlackKnob : RoundKnob {
    RoundBlackKnob() {
        setSvg(componentSvg("RoundBlackKnob.svg"));
        bg->setSvg(componentSvg("RoundBlackKnob_bg.svg"));
    }
};

struct RoundSmallBlackKnob : RoundKnob {
    RoundSmallBlackKnob() {
        setSvg(componentSvg("RoundSmallBlackKnob.svg"));
        bg->setSvg(componentSvg("RoundSmallBlackKnob_bg.svg"));
    }
};

struct RoundLargeBlackKnob : RoundKnob {
    RoundLargeBlackKnob() {
        setSvg(componentSvg("RoundLargeBlackKnob.svg"));
        bg->setSvg(componentSvg("RoundLargeBlackKnob_bg.svg"));
    }
};

struct RoundBigBlackKnob : RoundKnob {
    RoundBigBlackKnob() {
        setSvg(componentSvg("RoundBigBlackKnob.svg"));
        bg->setSvg(componentSvg("RoundBigBlackKnob_bg.svg"));
    }
};

struct RoundHugeBlackKnob : RoundKnob {
    RoundHugeBlackKnob() {
        setSvg(componentSvg("RoundHugeBlackKnob.svg"));
        bg->setSvg(componentSvg("RoundHugeBlackKnob_bg.svg"));
    }
};

struct RoundBlackSnapKnob : RoundBlackKnob {
    RoundBlackSnapKnob() { snap = true; }
};

struct Trimpot : app::SvgKnob {
    widget::SvgWidget* bg;

    Trimpot() {
        minAngle = -0.75f * static_cast<float>(M_PI);
        maxAngle = 0.75f * static_cast<float>(M_PI);
        setSvg(componentSvg("Trimpot.svg"));
        bg = new widget::SvgWidget;
        fb->addChildBelow(bg, tw);
        bg->setSvg(componentSvg("Trimpot_bg.svg"));
    }
};

// Ports

struct PJ301MPort : app::SvgPort {
    PJ301MPort() { setSvg(componentSvg("PJ301M.svg")); }
};

struct PJ3410Port : app::SvgPort {
    PJ3410Port() { setSvg(componentSvg("PJ3410.svg")); }
};

struct CL1362Port : app::SvgPort {
    CL1362Port() { setSvg(componentSvg("CL1362.svg")); }
};

struct ThemedPJ301MPort : app::ThemedSvgPort {
    ThemedPJ301MPort() { setSvg(componentSvg("PJ301M.svg"), componentSvg("PJ301M-dark.svg")); }
};

// Switches and buttons

/** A two-position toggle. */
struct CKSS : app::SvgSwitch {
    CKSS() {
        shadow->opacity = 0.f;
        addFrame(componentSvg("CKSS_0.svg"));
        addFrame(componentSvg("CKSS_1.svg"));
    }
};

/** A three-position toggle. */
struct CKSSThree : app::SvgSwitch {
    CKSSThree() {
        shadow->opacity = 0.f;
        addFrame(componentSvg("CKSSThree_0.svg"));
        addFrame(componentSvg("CKSSThree_1.svg"));
        addFrame(componentSvg("CKSSThree_2.svg"));
    }
};

struct NKK : app::SvgSwitch {
    NKK() {
        addFrame(componentSvg("NKK_0.svg"));
        addFrame(componentSvg("NKK_1.svg"));
        addFrame(componentSvg("NKK_2.svg"));
    }
};

/** A square push button. */
struct CKD6 : app::SvgSwitch {
    CKD6() {
        momentary = true;
        addFrame(componentSvg("CKD6_0.svg"));
        addFrame(componentSvg("CKD6_1.svg"));
    }
};

/** A small round push button. */
struct TL1105 : app::SvgSwitch {
    TL1105() {
        momentary = true;
        addFrame(componentSvg("TL1105_0.svg"));
        addFrame(componentSvg("TL1105_1.svg"));
    }
};

struct VCVButton : app::SvgSwitch {
    VCVButton() {
        momentary = true;
        addFrame(componentSvg("VCVButton_0.svg"));
        addFrame(componentSvg("VCVButton_1.svg"));
    }
};
using LEDButton = VCVButton;

/** A button that stays down or up on each press. */
struct VCVLatch : VCVButton {
    VCVLatch() { momentary = false; }
};

/** A button with a lamp inside; `getLight()` gives the lamp. */
template <typename TBase, typename TLight = WhiteLight>
struct LightButton : TBase {
    app::ModuleLightWidget* light;

    LightButton() {
        light = new TLight;
        light->box.pos = this->box.size.div(2).minus(light->box.size.div(2));
        this->addChild(light);
    }
    app::ModuleLightWidget* getLight() { return light; }
};

struct VCVBezel : app::SvgSwitch {
    VCVBezel() {
        momentary = true;
        addFrame(componentSvg("VCVBezel.svg"));
    }
};
using LEDBezel = VCVBezel;

struct VCVBezelLatch : VCVBezel {
    VCVBezelLatch() { momentary = false; }
};

template <typename TLightBase = WhiteLight>
struct VCVLightBezel : LightButton<VCVBezel, VCVBezelLight<TLightBase>> {};
template <typename TLightBase = WhiteLight>
using LEDLightBezel = VCVLightBezel<TLightBase>;

template <typename TLightBase = WhiteLight>
struct VCVLightBezelLatch : LightButton<VCVBezelLatch, VCVBezelLight<TLightBase>> {};

template <typename TLight = WhiteLight>
struct VCVLightButton : LightButton<VCVButton, TLight> {};

template <typename TLight = WhiteLight>
struct VCVLightLatch : LightButton<VCVLatch, TLight> {};

// Sliders

struct VCVSlider : app::SvgSlider {
    VCVSlider() {
        setBackgroundSvg(componentSvg("VCVSlider.svg"));
        setHandleSvg(componentSvg("VCVSliderHandle.svg"));
        setHandlePosCentered(math::Vec(box.size.x / 2.f, box.size.y - handle->box.size.y / 2.f - 1.f),
                             math::Vec(box.size.x / 2.f, handle->box.size.y / 2.f + 1.f));
    }
};
using LEDSlider = VCVSlider;

struct VCVSliderHorizontal : app::SvgSlider {
    VCVSliderHorizontal() {
        horizontal = true;
        setBackgroundSvg(componentSvg("VCVSliderHorizontal.svg"));
        setHandleSvg(componentSvg("VCVSliderHandleHorizontal.svg"));
        setHandlePosCentered(math::Vec(handle->box.size.x / 2.f + 1.f, box.size.y / 2.f),
                             math::Vec(box.size.x - handle->box.size.x / 2.f - 1.f, box.size.y / 2.f));
    }
};

/** A slider whose handle carries a lamp; `getLight()` gives the lamp. */
template <typename TLightBase = RedLight, typename TBase = VCVSlider>
struct VCVLightSlider : TBase {
    app::ModuleLightWidget* light;

    VCVLightSlider() {
        light = new VCVSliderLight<TLightBase>;
        light->box.pos = this->handle->box.size.div(2).minus(light->box.size.div(2));
        this->handle->addChild(light);
    }
    app::ModuleLightWidget* getLight() { return light; }
};
template <typename TLightBase = RedLight>
using LEDLightSlider = VCVLightSlider<TLightBase>;

// Screws

struct ScrewSilver : app::SvgScrew {
    ScrewSilver() { setSvg(componentSvg("ScrewSilver.svg")); }
};

struct ScrewBlack : app::SvgScrew {
    ScrewBlack() { setSvg(componentSvg("ScrewBlack.svg")); }
};

/** Silver on light panels, black on dark ones. */
struct ThemedScrew : app::ThemedSvgScrew {
    ThemedScrew() { setSvg(componentSvg("ScrewSilver.svg"), componentSvg("ScrewBlack.svg")); }
};

}  // namespace rack::componentlibrary
