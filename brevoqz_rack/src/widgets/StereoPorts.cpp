#include "widgets/StereoPorts.h"

#include <tuple>

#include "widgets/Buttons.h"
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
