#include "rackhelpers/ModuleConnector.h"

#include <algorithm>
#include <map>

#include <blendish.h>

namespace vlk::rackhelpers::module_connector {

namespace {

constexpr const char* outsidePlugin = "MindMeld";

std::vector<rack::engine::Module*> findByModelNames(const char* a, const char* b) {
    std::vector<rack::engine::Module*> found;
    rack::engine::Engine* engine = APP->engine;
    if (!engine) return found;
    for (int64_t id : engine->getModuleIds()) {
        rack::engine::Module* m = engine->getModule(id);
        if (!m || !m->model || !m->model->plugin) continue;
        const std::string& name = m->model->name;
        if ((name == a || name == b) && m->model->plugin->name == outsidePlugin) found.push_back(m);
    }
    return found;
}

rack::app::ModuleWidget* panelOf(rack::engine::Module* m) {
    if (!m || !APP->scene || !APP->scene->rack) return nullptr;
    return APP->scene->rack->getModule(m->id);
}

NeighborConnectable_V1* connectable(rack::engine::Module* m) {
    return dynamic_cast<NeighborConnectable_V1*>(m);
}

bool inputConnected(rack::engine::Module* m, int id) {
    return id >= 0 && id < m->getNumInputs() && m->inputs[id].getChannels() > 0;
}

/** A port's name without its " left" and whatever follows. */
std::string channelName(rack::engine::PortInfo* info) {
    std::string name = info ? info->getName() : "";
    size_t cut = name.find(" left");
    if (cut != std::string::npos) name.resize(cut);
    return name;
}

std::string modelName(rack::engine::Module* m) {
    return m && m->model ? m->model->name : "";
}

void addHeading(rack::ui::Menu* menu, const std::string& text) {
    menu->addChild(rack::createMenuLabel(text));
}

MultiColorMenuItem* addColorItem(rack::ui::Menu* menu, const std::string& text,
                                 std::function<void(NVGcolor)> action) {
    auto* item = new MultiColorMenuItem;
    item->text = text;
    item->defaultColor =
        APP->scene && APP->scene->rack ? APP->scene->rack->getNextCableColor() : nvgRGB(0, 0, 0);
    item->chosenColor = item->defaultColor;
    item->action = std::move(action);
    menu->addChild(item);
    return item;
}

/** The host's cable undo step, also taking the cable's drawing off the rack and putting it back,
 * so no drawing is left holding a cable the engine has freed. */
struct CableAddOnRack : rack::history::CableAdd {
    NVGcolor color{};

    static rack::app::RackWidget* rack() { return APP->scene ? APP->scene->rack : nullptr; }
    void undo() override {
        if (rack::app::RackWidget* r = rack()) {
            for (rack::app::CableWidget* cw : r->getCompleteCables()) {
                if (cw->cable && cw->cable->id == cableId) {
                    r->removeCable(cw);
                    delete cw;
                }
            }
        }
        CableAdd::undo();
    }
    void redo() override {
        CableAdd::redo();
        rack::engine::Cable* cable = APP->engine ? APP->engine->getCable(cableId) : nullptr;
        if (!cable || !rack()) return;
        auto* cw = new rack::app::CableWidget;
        cw->setCable(cable);
        cw->setColor(color);
        rack()->addCable(cw);
    }
};

void pushGroup(rack::history::ComplexAction* group) {
    // Pushed even when no cable was laid: one choice, one undo step.
    if (APP->history)
        APP->history->push(group);
    else
        delete group;
}

/** The pair with the lower id on the left, whichever of the two ports was asked. */
std::pair<int, int> orderedPair(int portId, int companion) {
    if (companion >= 0 && portId > companion) return {companion, portId};
    return {portId, companion};
}

void fillMixerMenu(rack::ui::Menu* menu, rack::engine::Module* mixer, rack::engine::Module* source,
                   std::pair<int, int> outputs) {
    const std::string name = modelName(mixer);
    const int channels = name == "MixMaster" ? 16 : name == "MixMasterJr" ? 8 : 0;
    if (channels == 0) return;
    addHeading(menu, "Connect to MixMaster Input");
    menu->addChild(new rack::ui::MenuSeparator);
    for (int k = 0; k < channels; ++k)
        addOutputConnector(menu, mixer, {2 * k, 2 * k + 1}, source, outputs.first, outputs.second);
}

bool isAuxSpander(rack::engine::Module* m) {
    const std::string name = modelName(m);
    return name == "AuxSpander" || name == "AuxSpanderJr";
}

void fillAuxReturnMenu(rack::ui::Menu* menu, rack::engine::Module* aux, rack::engine::Module* source,
                       std::pair<int, int> outputs) {
    if (!isAuxSpander(aux)) return;
    addHeading(menu, "Connect to AuxSpander Return");
    menu->addChild(new rack::ui::MenuSeparator);
    for (int k = 0; k < 4; ++k)
        addOutputConnector(menu, aux, {2 * k, 2 * k + 1}, source, outputs.first, outputs.second);
}

void fillAuxSendMenu(rack::ui::Menu* menu, rack::engine::Module* aux, rack::engine::Module* target,
                     std::pair<int, int> inputs) {
    if (!isAuxSpander(aux)) return;
    addHeading(menu, "Connect to AuxSpander Return");
    menu->addChild(new rack::ui::MenuSeparator);
    // Send k has its left output at k and its right at k + 4.
    for (int k = 0; k < 4; ++k) addInputConnector(menu, aux, {k, k + 4}, target, inputs.first, inputs.second);
}

}  // namespace

std::vector<rack::engine::Module*> findMixMasters() {
    return findByModelNames("MixMaster", "MixMasterJr");
}

std::vector<rack::engine::Module*> findAuxSpanders() {
    return findByModelNames("AuxSpander", "AuxSpanderJr");
}

std::vector<rack::engine::Module*> findNeighborInputConnectablesInRow(rack::math::Vec pos) {
    std::map<float, rack::engine::Module*> byX;  // a later module at the same x replaces the earlier
    rack::engine::Engine* engine = APP->engine;
    if (!engine) return {};
    for (int64_t id : engine->getModuleIds()) {
        rack::engine::Module* m = engine->getModule(id);
        rack::app::ModuleWidget* panel = panelOf(m);
        if (!m || !panel) continue;
        NeighborConnectable_V1* c = connectable(m);
        if (!c || !c->getPrimaryInputs()) continue;
        if (panel->box.pos.y != pos.y || panel->box.pos.x == pos.x) continue;
        byX[panel->box.pos.x] = m;
    }
    std::vector<rack::engine::Module*> row;
    for (const auto& [x, m] : byX) row.push_back(m);
    return row;
}

void makeCableBetween(rack::engine::Module* inModule, int inId, rack::engine::Module* outModule, int outId,
                      NVGcolor color, rack::history::ComplexAction* group) {
    auto* cable = new rack::engine::Cable;
    cable->id = -1;
    cable->inputModule = inModule;
    cable->inputId = inId;
    cable->outputModule = outModule;
    cable->outputId = outId;
    if (!APP->engine || !APP->engine->addCable(cable)) {
        delete cable;
        return;
    }
    if (APP->scene && APP->scene->rack) {
        auto* cw = new rack::app::CableWidget;
        cw->setCable(cable);
        cw->setColor(color);
        APP->scene->rack->addCable(cw);
    }
    auto* add = new CableAddOnRack;
    add->name = "add cable";
    add->color = color;
    add->cableId = cable->id;
    add->inputModuleId = inModule->id;
    add->inputId = inId;
    add->outputModuleId = outModule->id;
    add->outputId = outId;
    if (group)
        group->push(add);
    else if (APP->history)
        APP->history->push(add);
    else
        delete add;
}

void addConnectionMenu(rack::ui::Menu* menu, rack::engine::Module* source, rack::engine::Module* target,
                       const NamedStereoPair& outputPair, const NamedStereoPair& inputPair) {
    const std::string label = "To " + modelName(target) + " " + inputPair.first;
    const auto [inLeft, inRight] = inputPair.second;
    const auto [outLeft, outRight] = outputPair.second;
    if (inputConnected(target, inLeft) || (inRight >= 0 && inputConnected(target, inRight))) {
        addHeading(menu, label + " (In Use)");
        return;
    }
    addColorItem(menu, label, [=](NVGcolor c) {
        auto* group = new rack::history::ComplexAction;
        group->name = label;
        if (inLeft >= 0 && outLeft >= 0) makeCableBetween(target, inLeft, source, outLeft, c, group);
        if (inRight >= 0 && outRight >= 0) makeCableBetween(target, inRight, source, outRight, c, group);
        pushGroup(group);
    });
}

void addOutputConnector(rack::ui::Menu* menu, rack::engine::Module* outside,
                        std::pair<int, int> outsideInputs, rack::engine::Module* source, int leftOutput,
                        int rightOutput) {
    const auto [inLeft, inRight] = outsideInputs;
    rack::engine::PortInfo* info = inLeft >= 0 && inLeft < static_cast<int>(outside->inputInfos.size())
                                       ? outside->inputInfos[inLeft]
                                       : nullptr;
    const std::string name = channelName(info);
    if (inputConnected(outside, inLeft) || inputConnected(outside, inRight)) {
        addHeading(menu, name + " (In Use)");
        return;
    }
    addColorItem(menu, name, [=](NVGcolor c) {
        auto* group = new rack::history::ComplexAction;
        group->name = "connect to " + name;
        if (leftOutput >= 0) makeCableBetween(outside, inLeft, source, leftOutput, c, group);
        if (rightOutput >= 0) makeCableBetween(outside, inRight, source, rightOutput, c, group);
        pushGroup(group);
    });
}

void addInputConnector(rack::ui::Menu* menu, rack::engine::Module* outside,
                       std::pair<int, int> outsideOutputs, rack::engine::Module* target, int leftInput,
                       int rightInput) {
    if (leftInput < 0 && rightInput < 0) return;
    const auto [outLeft, outRight] = outsideOutputs;
    rack::engine::PortInfo* info = outLeft >= 0 && outLeft < static_cast<int>(outside->outputInfos.size())
                                       ? outside->outputInfos[outLeft]
                                       : nullptr;
    const std::string name = channelName(info);
    // No in-use test: an output may feed any number of cables.
    addColorItem(menu, name, [=](NVGcolor c) {
        auto* group = new rack::history::ComplexAction;
        group->name = "connect to " + name;
        if (leftInput >= 0) makeCableBetween(target, leftInput, outside, outLeft, c, group);
        if (rightInput >= 0) makeCableBetween(target, rightInput, outside, outRight, c, group);
        pushGroup(group);
    });
}

void connectOutputToInRowInputs(rack::ui::Menu* menu, rack::engine::Module* source, int portId) {
    NeighborConnectable_V1* c = connectable(source);
    rack::app::ModuleWidget* panel = panelOf(source);
    if (!c || !panel) return;
    std::vector<rack::engine::Module*> row = findNeighborInputConnectablesInRow(panel->box.pos);
    if (row.empty()) return;
    PairList outputs = c->getPrimaryOutputs();
    if (!outputs) return;
    addHeading(menu, "Connectable Modules in This Row");
    for (rack::engine::Module* target : row) {
        NeighborConnectable_V1* t = connectable(target);
        PairList inputs = t ? t->getPrimaryInputs() : std::nullopt;
        if (!inputs || inputs->empty() || outputs->empty()) continue;
        for (const NamedStereoPair& p : *outputs) {
            if (p.second.first != portId && p.second.second != portId) continue;
            menu->addChild(new rack::ui::MenuSeparator);
            for (const NamedStereoPair& q : *inputs) addConnectionMenu(menu, source, target, p, q);
        }
    }
}

void appendPortConnectionMenu(rack::ui::Menu* menu, rack::app::PortWidget* port, bool mixerOutputMenu,
                              bool auxSendInputMenu, int stereoCompanionId, bool neighborOutputMenu) {
    rack::engine::Module* m = port->module;
    const int portId = port->portId;
    if (neighborOutputMenu) {
        rack::engine::Module* right = m ? m->rightExpander.module : nullptr;
        NeighborConnectable_V1* mc = connectable(m);
        NeighborConnectable_V1* rc = connectable(right);
        if (mc && rc) {
            PairList outputs = mc->getPrimaryOutputs();
            PairList inputs = rc->getPrimaryInputs();
            if (outputs && inputs && !outputs->empty() && !inputs->empty()) {
                for (const NamedStereoPair& p : *outputs) {
                    if (p.second.first != portId && p.second.second != portId) continue;
                    menu->addChild(new rack::ui::MenuSeparator);
                    for (const NamedStereoPair& q : *inputs) addConnectionMenu(menu, m, right, p, q);
                }
            }
        }
        rack::app::ModuleWidget* panel = panelOf(m);
        if (!panel) return;  // without a panel in the rack nothing more is offered
        if (!findNeighborInputConnectablesInRow(panel->box.pos).empty()) {
            menu->addChild(new rack::ui::MenuSeparator);
            menu->addChild(rack::createSubmenuItem("This Row", "", [m, portId](rack::ui::Menu* sub) {
                connectOutputToInRowInputs(sub, m, portId);
            }));
        }
    }
    if (mixerOutputMenu) {
        std::vector<rack::engine::Module*> mixers = findMixMasters();
        std::vector<rack::engine::Module*> auxes = findAuxSpanders();
        const std::pair<int, int> outputs = orderedPair(portId, stereoCompanionId);
        if (!mixers.empty() || !auxes.empty()) {
            menu->addChild(new rack::ui::MenuSeparator);
            for (rack::engine::Module* mixer : mixers)
                menu->addChild(rack::createSubmenuItem(modelName(mixer), "", [=](rack::ui::Menu* sub) {
                    fillMixerMenu(sub, mixer, m, outputs);
                }));
            for (rack::engine::Module* aux : auxes)
                menu->addChild(rack::createSubmenuItem(modelName(aux), "", [=](rack::ui::Menu* sub) {
                    fillAuxReturnMenu(sub, aux, m, outputs);
                }));
        }
    }
    if (auxSendInputMenu && m) {
        std::vector<rack::engine::Module*> auxes = findAuxSpanders();
        if (inputConnected(m, portId) || (stereoCompanionId >= 0 && inputConnected(m, stereoCompanionId)))
            return;
        const std::pair<int, int> inputs = orderedPair(portId, stereoCompanionId);
        menu->addChild(new rack::ui::MenuSeparator);
        for (rack::engine::Module* aux : auxes)
            menu->addChild(rack::createSubmenuItem(
                modelName(aux), "", [=](rack::ui::Menu* sub) { fillAuxSendMenu(sub, aux, m, inputs); }));
    }
}

void MultiColorMenuItem::step() {
    rack::ui::MenuItem::step();
    const float n = static_cast<float>(rack::settings::cableColors.size());
    box.size.x += std::min(swatchWidth * n, swatchWidth * swatchesPerRow);
}

void MultiColorMenuItem::draw(const DrawArgs& args) {
    NVGcontext* vg = args.vg;
    const float w = box.size.x, h = box.size.y;
    BNDwidgetState state = BND_DEFAULT;
    auto* menu = dynamic_cast<rack::ui::Menu*>(parent);
    if (menu && menu->activeEntry == this)
        state = BND_ACTIVE;
    else if (APP->event && APP->event->hoveredWidget == this)
        state = BND_HOVER;
    if (disabled)
        bndMenuLabel(vg, 0.f, 0.f, w, h, -1, text.c_str());
    else
        bndMenuItem(vg, 0.f, 0.f, w, h, state, -1, text.c_str());

    chosenColor = defaultColor;
    const std::vector<NVGcolor>& colors = rack::settings::cableColors;
    const int n = static_cast<int>(colors.size());
    if (n == 0) return;
    const float x0 = w - 3.f - (n <= swatchesPerRow ? swatchWidth * n : swatchWidth * swatchesPerRow);
    auto swatch = [&](int k, NVGcolor color, bool hovered) {
        const float cellLeft = x0 + swatchWidth * static_cast<float>(k % swatchesPerRow);
        nvgBeginPath(vg);
        nvgCircle(vg, cellLeft + 6.f, h / 2.f, 5.f);
        nvgFillColor(vg, color);
        nvgFill(vg);
        if (hovered) {
            nvgStrokeColor(vg, nvgRGB(255, 255, 255));
            nvgStrokeWidth(vg, 1.f);
            nvgStroke(vg);
        }
    };
    auto inCell = [&](int cell) {
        const float left = x0 + swatchWidth * static_cast<float>(cell);
        return hoverPos.x >= left && hoverPos.x < left + swatchWidth;
    };
    if (n <= swatchesPerRow) {
        for (int k = 0; k < n; ++k) {
            const bool hovered = inCell(k);
            nvgSave(vg);
            swatch(k, colors[k], hovered);
            nvgRestore(vg);
            if (hovered) chosenColor = colors[k];
        }
        return;
    }
    // More than six colours: the first six in the upper halves, the next six in the lower halves;
    // any further colours are neither drawn nor selectable.
    for (int k = 0; k < std::min(n, 2 * swatchesPerRow); ++k) {
        const int cell = k % swatchesPerRow;
        const bool upper = k < swatchesPerRow;
        const float left = x0 + swatchWidth * static_cast<float>(cell);
        const bool hovered = inCell(cell) && (upper ? hoverPos.y < h / 2.f : hoverPos.y > h / 2.f);
        nvgSave(vg);
        nvgScissor(vg, left, upper ? 0.f : h / 2.f, swatchWidth, h / 2.f);
        swatch(k, colors[k], hovered);
        if (hovered) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, left + 1.f, h / 2.f);
            nvgLineTo(vg, left + 10.f, h / 2.f);
            nvgStrokeColor(vg, nvgRGB(255, 255, 255));
            nvgStrokeWidth(vg, 1.5f);
            nvgStroke(vg);
            chosenColor = colors[k];
        }
        nvgRestore(vg);
    }
}

void MultiColorMenuItem::onAction(const ActionEvent& e) {
    action(chosenColor);
    if (consumesAction) e.consume(this);
}

}  // namespace vlk::rackhelpers::module_connector
