#include "panel/PanelHelpers.h"

#include <tuple>

#include "widgets/Buttons.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::widgets {

void addStereoInputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                     rack::math::Vec rightPx, int left, int right) {
    for (auto [pos, id, other] : {std::tuple{leftPx, left, right}, std::tuple{rightPx, right, left}}) {
        auto* port = rack::createInputCentered<Port>(pos, module, id);
        port->auxSendInputMenu = true;
        port->stereoCompanionId = other;
        panel->addInput(port);
    }
}

void addStereoOutputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                      rack::math::Vec rightPx, int left, int right) {
    for (auto [pos, id, other] : {std::tuple{leftPx, left, right}, std::tuple{rightPx, right, left}}) {
        auto* port = rack::createOutputCentered<Port>(pos, module, id);
        port->mixerOutputMenu = true;
        port->neighborOutputMenu = true;
        port->stereoCompanionId = other;
        panel->addOutput(port);
    }
}

void addBottomStereoRow(rack::app::ModuleWidget* panel, rack::engine::Module* module, int inL, int inR,
                        int outL, int outR) {
    auto at = [](float xMM) {
        return rack::math::Vec(xMM * pixelsPerMillimetre, 114.5f * pixelsPerMillimetre);
    };
    addStereoInputs(panel, module, at(9.48f), at(23.48f), inL, inR);
    addStereoOutputs(panel, module, at(37.48f), at(51.48f), outL, outR);
}

layout::LayoutItem placedItem(layout::LayoutItem::Type type, const std::string& label, int id, float xMM,
                              float yMM, float span) {
    layout::LayoutItem i;
    i.type = type;
    i.label = label;
    i.id = id;
    i.xMM = xMM;
    i.yMM = yMM;
    i.span = span;
    return i;
}

LCDBackground* findLCDBackground(rack::widget::Widget* w) {
    for (rack::widget::Widget* child : w->children) {
        if (auto* b = dynamic_cast<LCDBackground*>(child)) return b;
        if (auto* b = findLCDBackground(child)) return b;
    }
    return nullptr;
}

void toggleModulationButton(rack::app::ModuleWidget* panel, int firstShowModParam, int n) {
    if (n < 0 || n > 3) return;
    for (rack::widget::Widget* child : panel->children) {
        auto* b = dynamic_cast<ModToggleParamButton*>(child);
        if (!b || b->paramId != firstShowModParam + n) continue;
        if (rack::engine::ParamQuantity* q = b->getParamQuantity())
            q->setValue(q->getValue() > 0.5f ? 0.f : 1.f);
        return;
    }
}

}  // namespace vlk::brevoqz_rack::widgets
