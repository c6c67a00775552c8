#include "SvgLabels.hpp"

#include <librsvg/rsvg.h>
#include <tinyxml.h>

#include <rack/app/ModuleWidget.hpp>
#include <rack/widget/SvgWidget.hpp>

#include <memory>

namespace zazivi::panels {
namespace {

// The text of an element and of the spans inside it, as a reader sees it.
std::string textOf(const TiXmlElement* e) {
    std::string text;
    for (const TiXmlNode* n = e->FirstChild(); n; n = n->NextSibling()) {
        if (const TiXmlText* t = n->ToText())
            text += t->Value();
        else if (const TiXmlElement* child = n->ToElement())
            text += textOf(child);
    }
    return text;
}

// Gives every <text> an id (keeping the ids it has), so the renderer can measure each one.
void nameTexts(TiXmlElement* e, std::vector<std::pair<std::string, std::string>>& named) {
    for (TiXmlElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::string(child->Value()) == "text") {
            const char* id = child->Attribute("id");
            std::string name = id ? id : "zazivi-label-" + std::to_string(named.size());
            child->SetAttribute("id", name.c_str());
            named.emplace_back(name, textOf(child));
        } else {
            nameTexts(child, named);
        }
    }
}

std::string fileOf(RsvgHandle* handle) {
    const char* uri = rsvg_handle_get_base_uri(handle);
    if (!uri) return {};
    std::unique_ptr<char, decltype(&g_free)> path(g_filename_from_uri(uri, nullptr, nullptr), g_free);
    return path ? path.get() : std::string();
}

void labelsOf(rack::widget::SvgWidget* w, rack::widget::Widget* panel, std::vector<SvgLabel>& labels) {
    if (!w->svg || !w->svg->handle) return;
    const NSVGimage* image = w->svg->handle;
    const std::string file = fileOf(static_cast<RsvgHandle*>(image->document));
    TiXmlDocument doc;
    if (file.empty() || !doc.LoadFile(file.c_str()) || !doc.RootElement()) return;
    std::vector<std::pair<std::string, std::string>> named;
    nameTexts(doc.RootElement(), named);
    if (named.empty()) return;
    TiXmlPrinter printer;
    doc.Accept(&printer);
    const std::string source = printer.Str();
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(source.data()), source.size(), nullptr);
    if (!handle) return;
    rsvg_handle_set_dpi(handle, rack::window::SVG_DPI);
    const RsvgRectangle viewport{0, 0, image->width, image->height};
    const rack::math::Vec origin = w->getRelativeOffset(rack::math::Vec(), panel);
    for (const auto& [id, text] : named) {
        RsvgRectangle ink, logical;
        if (!rsvg_handle_get_geometry_for_layer(handle, ("#" + id).c_str(), &viewport, &ink, &logical,
                                                nullptr) ||
            ink.width <= 0 || ink.height <= 0)
            continue;
        labels.push_back({text, origin.x + float(ink.x), origin.y + float(ink.y),
                          origin.x + float(ink.x + ink.width), origin.y + float(ink.y + ink.height)});
    }
    g_object_unref(handle);
}

void collect(rack::widget::Widget* w, rack::widget::Widget* panel, std::vector<SvgLabel>& labels) {
    if (!w->isVisible()) return;
    if (auto* svg = dynamic_cast<rack::widget::SvgWidget*>(w)) labelsOf(svg, panel, labels);
    for (rack::widget::Widget* child : w->children) collect(child, panel, labels);
}

}  // namespace

std::vector<SvgLabel> svgLabels(rack::widget::Widget* panel) {
    std::vector<SvgLabel> labels;
    auto* module = dynamic_cast<rack::app::ModuleWidget*>(panel);
    if (rack::widget::Widget* art = module ? module->getPanel() : panel) collect(art, panel, labels);
    return labels;
}

}  // namespace zazivi::panels
