#include "NativeModuleWidget.hpp"

#include "DisplayBuffer.hpp"
#include "NativeModule.hpp"

#include <rack/asset.hpp>
#include <rack/ui/MenuHelpers.hpp>

#include <cmath>
#include <filesystem>
#include <map>
#include <type_traits>

namespace zazivi::runner {

namespace {

constexpr float kPxPerMm = 75.f / 25.4f;
// Pixels per millimetre of the hardware's displays.
constexpr float kDisplayPixelsPerMm = 6.f;

using DevaZazivi::Coords;
using DevaZazivi::Place;

rack::math::Rect rectOf(const Place& p) {
    const float w = p.width_mm * kPxPerMm, h = p.height_mm * kPxPerMm;
    float x = p.x_mm * kPxPerMm, y = p.y_mm * kPxPerMm;
    if (p.coords == Coords::Center) {
        x -= w / 2.f;
        y -= h / 2.f;
    }
    return {{x, y}, {w, h}};
}

/** Images by file, loaded once per drawing context. */
class ImageCache {
  public:
    int get(NVGcontext* vg, const std::string& path) {
        auto it = images_.find(path);
        if (it != images_.end()) return it->second;
        const int image = std::filesystem::exists(path) ? nvgCreateImage(vg, path.c_str(), 0) : 0;
        images_[path] = image;
        return image;
    }

  private:
    std::map<std::string, int> images_;
};

void drawImage(NVGcontext* vg, int image, rack::math::Rect r, float angleDeg) {
    nvgSave(vg);
    nvgTranslate(vg, r.pos.x + r.size.x / 2.f, r.pos.y + r.size.y / 2.f);
    nvgRotate(vg, angleDeg * static_cast<float>(M_PI) / 180.f);
    nvgBeginPath(vg);
    nvgRect(vg, -r.size.x / 2.f, -r.size.y / 2.f, r.size.x, r.size.y);
    nvgFillPaint(vg,
                 nvgImagePattern(vg, -r.size.x / 2.f, -r.size.y / 2.f, r.size.x, r.size.y, 0.f, image, 1.f));
    nvgFill(vg);
    nvgRestore(vg);
}

void drawStandIn(NVGcontext* vg, rack::math::Rect r, NVGcolor colour) {
    nvgBeginPath(vg);
    nvgEllipse(vg, r.pos.x + r.size.x / 2.f, r.pos.y + r.size.y / 2.f, r.size.x / 2.f, r.size.y / 2.f);
    nvgFillColor(vg, colour);
    nvgFill(vg);
}

NVGcolor rgb565(uint16_t c, float brightness) {
    const float r = float((c >> 11) & 0x1F) / 31.f, g = float((c >> 5) & 0x3F) / 63.f,
                b = float(c & 0x1F) / 31.f;
    return nvgRGBAf(r, g, b, std::clamp(brightness, 0.f, 1.f));
}

/** The faceplate and every element but the displays, drawn from the table. */
struct NativePanel : rack::widget::Widget {
    const DevaZazivi::NativeModuleRecord* record = nullptr;
    NativeModule* module = nullptr;
    std::string imageRoot;
    ImageCache images;

    int image(NVGcontext* vg, std::string_view name) {
        return name.empty() ? 0 : images.get(vg, NativeModuleWidget::imagePath(std::string(name), imageRoot));
    }

    float paramValue(int id, float fallback) const {
        return module && id >= 0 && id < int(module->params.size()) ? module->params[id].getValue()
                                                                    : fallback;
    }

    void draw(const DrawArgs& args) override {
        NVGcontext* vg = args.vg;
        const int face = image(vg, record->faceplate);
        if (face > 0) {
            drawImage(vg, face, {{0.f, 0.f}, box.size}, 0.f);
        } else {
            nvgBeginPath(vg);
            nvgRect(vg, 0.f, 0.f, box.size.x, box.size.y);
            nvgFillColor(vg, nvgRGB(60, 60, 64));
            nvgFill(vg);
        }
        for (size_t k = 0; k < record->elements.size(); ++k) {
            const auto& idx = record->indices[k];
            std::visit(
                [&](const auto& e) {
                    using E = std::decay_t<decltype(e)>;
                    using namespace DevaZazivi;
                    if constexpr (std::is_same_v<E, MenuChoice> || std::is_same_v<E, GraphicDisplay>) {
                        return;
                    } else {
                        const rack::math::Rect r = rectOf(e.place);
                        if constexpr (std::is_same_v<E, Knob>) {
                            const float v = paramValue(idx.param_idx, e.default_value);
                            const float angle =
                                e.min_angle + std::clamp(v, 0.f, 1.f) * (e.max_angle - e.min_angle);
                            if (int i = image(vg, e.image); i > 0)
                                drawImage(vg, i, r, angle);
                            else
                                drawStandIn(vg, r, nvgRGB(40, 40, 40));
                        } else if constexpr (std::is_same_v<E, KnobSnapped>) {
                            const float pos = paramValue(idx.param_idx, float(e.default_pos));
                            const float span = e.num_pos > 1 ? float(e.num_pos - 1) : 1.f;
                            const float angle = e.min_angle + pos / span * (e.max_angle - e.min_angle);
                            if (int i = image(vg, e.image); i > 0)
                                drawImage(vg, i, r, angle);
                            else
                                drawStandIn(vg, r, nvgRGB(40, 40, 40));
                        } else if constexpr (std::is_same_v<E, SwitchImage>) {
                            const auto pos =
                                unsigned(std::lround(paramValue(idx.param_idx, float(e.default_pos))));
                            const std::string_view frame =
                                pos < e.frames.size() ? e.frames[pos] : std::string_view{};
                            if (int i = image(vg, frame); i > 0)
                                drawImage(vg, i, r, 0.f);
                            else
                                drawStandIn(vg, r, nvgRGB(90, 90, 90));
                        } else if constexpr (std::is_same_v<E, Light>) {
                            const float b = module ? module->lights[idx.light_idx].getBrightness() : 0.f;
                            drawStandIn(vg, r, nvgRGB(20, 20, 20));
                            drawStandIn(vg, r, rgb565(e.color_rgb565, b));
                        } else {
                            if (int i = image(vg, e.image); i > 0)
                                drawImage(vg, i, r, 0.f);
                            else
                                drawStandIn(vg, r, nvgRGB(180, 180, 180));
                            if constexpr (std::is_same_v<E, LitButton>) {
                                const float b = module ? module->lights[idx.light_idx].getBrightness() : 0.f;
                                rack::math::Rect inner{r.pos + r.size * 0.25f, r.size * 0.5f};
                                drawStandIn(vg, inner, rgb565(e.color_rgb565, b));
                            }
                        }
                    }
                },
                record->elements[k]);
        }
    }
};

/** One graphic display: the module draws into a pixel buffer that is painted in its place. */
struct NativeDisplayWidget : rack::widget::Widget {
    NativeModule* module = nullptr;
    int displayId = 0;
    DisplayBuffer buffer;
    std::vector<unsigned char> rgba;
    int image = 0;
    NVGcontext* imageContext = nullptr;

    NativeDisplayWidget(unsigned width, unsigned height)
        : buffer(width, height), rgba(size_t(width) * height * 4) {}

    void draw(const DrawArgs& args) override {
        if (!module || buffer.width() == 0 || buffer.height() == 0) return;
        CoreProcessor& core = module->core();
        core.show_graphic_display(displayId, buffer.pixels(), buffer.width(), nullptr);
        core.draw_graphic_display(displayId);
        core.hide_graphic_display(displayId);
        const auto pixels = buffer.pixels();
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            rgba[4 * i] = uint8_t(p >> 16);
            rgba[4 * i + 1] = uint8_t(p >> 8);
            rgba[4 * i + 2] = uint8_t(p);
            rgba[4 * i + 3] = uint8_t(p >> 24);
        }
        if (image == 0 || imageContext != args.vg) {
            image = nvgCreateImageRGBA(args.vg, int(buffer.width()), int(buffer.height()), 0, rgba.data());
            imageContext = args.vg;
        } else {
            nvgUpdateImage(args.vg, image, rgba.data());
        }
        if (image <= 0) return;
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0.f, 0.f, box.size.x, box.size.y);
        nvgFillPaint(args.vg, nvgImagePattern(args.vg, 0.f, 0.f, box.size.x, box.size.y, 0.f, image, 1.f));
        nvgFill(args.vg);
    }
};

}  // namespace

std::string NativeModuleWidget::imagePath(const std::string& name, const std::string& imageRoot) {
    if (name.rfind("dz/", 0) == 0) return rack::asset::system("res/" + name);
    return (std::filesystem::path(imageRoot) / name).string();
}

NativeModuleWidget::NativeModuleWidget(NativeModule* module, const DevaZazivi::NativeModuleRecord& record,
                                       std::string imageRoot)
    : record_(record) {
    setModule(module);
    auto* panel = new NativePanel;
    panel->record = &record;
    panel->module = module;
    panel->imageRoot = std::move(imageRoot);
    panel->box.size = {float(record.width_hp) * 15.f, 380.f};
    setPanel(panel);
    for (size_t k = 0; k < record.elements.size(); ++k) {
        const auto* display = std::get_if<DevaZazivi::GraphicDisplay>(&record.elements[k]);
        if (!display) continue;
        const auto width = unsigned(std::lround(display->place.width_mm * kDisplayPixelsPerMm));
        const auto height = unsigned(std::lround(display->place.height_mm * kDisplayPixelsPerMm));
        auto* w = new NativeDisplayWidget(width, height);
        w->module = module;
        w->displayId = record.indices[k].light_idx;
        w->box = rectOf(display->place);
        addChild(w);
    }
}

void NativeModuleWidget::appendContextMenu(rack::ui::Menu* menu) {
    auto* m = dynamic_cast<NativeModule*>(module);
    if (!m) return;
    bool first = true;
    for (size_t k = 0; k < record_.elements.size(); ++k) {
        const auto* choice = std::get_if<DevaZazivi::MenuChoice>(&record_.elements[k]);
        if (!choice) continue;
        if (first) menu->addChild(new rack::ui::MenuSeparator);
        first = false;
        std::vector<std::string> labels;
        for (unsigned i = 0; i < choice->num_choices && i < choice->choice_names.size(); ++i)
            labels.emplace_back(choice->choice_names[i].empty() ? std::to_string(i)
                                                                : std::string(choice->choice_names[i]));
        const int p = record_.indices[k].param_idx;
        menu->addChild(rack::createIndexSubmenuItem(
            std::string(choice->name), labels,
            [m, p]() -> size_t { return size_t(std::max(0L, std::lround(m->params[p].getValue()))); },
            [m, p](size_t i) { m->params[p].setValue(float(i)); }));
    }
}

}  // namespace zazivi::runner
