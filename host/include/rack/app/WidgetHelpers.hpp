#pragma once
// Making widgets at a position, bound to a module's params, ports and lights.
#include <memory>
#include <string>

#include "rack/app/ModuleLightWidget.hpp"
#include "rack/app/ParamWidget.hpp"
#include "rack/app/PortWidget.hpp"
#include "rack/app/SvgPanel.hpp"
#include "rack/window/Svg.hpp"

namespace rack {

template <class TWidget>
TWidget* createWidget(math::Vec pos) {
    TWidget* w = new TWidget;
    w->box.pos = pos;
    return w;
}

/** A widget centred on `pos` (its size is known after construction). */
template <class TWidget>
TWidget* createWidgetCentered(math::Vec pos) {
    TWidget* w = createWidget<TWidget>(pos);
    w->box.pos = w->box.pos.minus(w->box.size.div(2));
    return w;
}

/** A faceplate from the SVG art at `svgPath`. */
template <class TPanel = app::SvgPanel>
TPanel* createPanel(std::string svgPath) {
    TPanel* panel = new TPanel;
    panel->setBackground(window::Svg::load(svgPath));
    return panel;
}

/** A faceplate with light and dark art. */
template <class TPanel = app::ThemedSvgPanel>
TPanel* createPanel(std::string svgPath, std::string darkSvgPath) {
    TPanel* panel = new TPanel;
    panel->setBackground(window::Svg::load(svgPath), window::Svg::load(darkSvgPath));
    return panel;
}

template <class TParamWidget>
TParamWidget* createParam(math::Vec pos, engine::Module* module, int paramId) {
    TParamWidget* o = new TParamWidget;
    o->box.pos = pos;
    o->module = module;
    o->paramId = paramId;
    o->initParamQuantity();
    return o;
}

template <class TParamWidget>
TParamWidget* createParamCentered(math::Vec pos, engine::Module* module, int paramId) {
    TParamWidget* o = createParam<TParamWidget>(pos, module, paramId);
    o->box.pos = o->box.pos.minus(o->box.size.div(2));
    return o;
}

template <class TPortWidget>
TPortWidget* createInput(math::Vec pos, engine::Module* module, int inputId) {
    TPortWidget* o = new TPortWidget;
    o->box.pos = pos;
    o->module = module;
    o->type = engine::Port::INPUT;
    o->portId = inputId;
    return o;
}

template <class TPortWidget>
TPortWidget* createInputCentered(math::Vec pos, engine::Module* module, int inputId) {
    TPortWidget* o = createInput<TPortWidget>(pos, module, inputId);
    o->box.pos = o->box.pos.minus(o->box.size.div(2));
    return o;
}

template <class TPortWidget>
TPortWidget* createOutput(math::Vec pos, engine::Module* module, int outputId) {
    TPortWidget* o = new TPortWidget;
    o->box.pos = pos;
    o->module = module;
    o->type = engine::Port::OUTPUT;
    o->portId = outputId;
    return o;
}

template <class TPortWidget>
TPortWidget* createOutputCentered(math::Vec pos, engine::Module* module, int outputId) {
    TPortWidget* o = createOutput<TPortWidget>(pos, module, outputId);
    o->box.pos = o->box.pos.minus(o->box.size.div(2));
    return o;
}

template <class TModuleLightWidget>
TModuleLightWidget* createLight(math::Vec pos, engine::Module* module, int firstLightId) {
    TModuleLightWidget* o = new TModuleLightWidget;
    o->box.pos = pos;
    o->module = module;
    o->firstLightId = firstLightId;
    return o;
}

template <class TModuleLightWidget>
TModuleLightWidget* createLightCentered(math::Vec pos, engine::Module* module, int firstLightId) {
    TModuleLightWidget* o = createLight<TModuleLightWidget>(pos, module, firstLightId);
    o->box.pos = o->box.pos.minus(o->box.size.div(2));
    return o;
}

/** A parameter widget with its own light (lit buttons, light sliders): `getLight()` gives it. */
template <class TParamWidget>
TParamWidget* createLightParam(math::Vec pos, engine::Module* module, int paramId, int firstLightId) {
    TParamWidget* o = createParam<TParamWidget>(pos, module, paramId);
    o->getLight()->module = module;
    o->getLight()->firstLightId = firstLightId;
    return o;
}

template <class TParamWidget>
TParamWidget* createLightParamCentered(math::Vec pos, engine::Module* module, int paramId, int firstLightId) {
    TParamWidget* o = createLightParam<TParamWidget>(pos, module, paramId, firstLightId);
    o->box.pos = o->box.pos.minus(o->box.size.div(2));
    return o;
}

}  // namespace rack
