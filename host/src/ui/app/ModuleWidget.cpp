#include "rack/app/ModuleWidget.hpp"

#include <algorithm>

#include "rack/app/RackWidget.hpp"
#include "rack/app/Scene.hpp"
#include "rack/app/SvgPanel.hpp"
#include "rack/app/SvgSlider.hpp"
#include "rack/asset.hpp"
#include "rack/context.hpp"
#include "rack/engine/Engine.hpp"
#include "rack/history.hpp"
#include "rack/plugin/Model.hpp"
#include "rack/plugin/Plugin.hpp"
#include "rack/ui/MenuHelpers.hpp"

namespace rack::app {

ModuleWidget::ModuleWidget() {
    box.size = math::Vec(0, RACK_GRID_HEIGHT);
}

ModuleWidget::~ModuleWidget() {
    clearChildren();
}

void ModuleWidget::setModel(plugin::Model* m) {
    model = m;
}

void ModuleWidget::setModule(engine::Module* m) {
    module = m;
}

void ModuleWidget::setPanel(widget::Widget* newPanel) {
    if (panel) {
        removeChild(panel);
        delete panel;
        panel = nullptr;
    }
    if (!newPanel) return;
    panel = newPanel;
    addChildBottom(panel);
    if (panel->box.size.x > 0.f)
        box.size.x = std::round(panel->box.size.x / RACK_GRID_WIDTH) * RACK_GRID_WIDTH;
    // Every panel is one rack unit high, whatever rounding its art's millimetres went through.
    box.size.y = RACK_GRID_HEIGHT;
}

void ModuleWidget::setPanel(std::shared_ptr<window::Svg> svg) {
    auto* p = new SvgPanel;
    p->box.size = box.size;
    p->setBackground(svg);
    setPanel(p);
}

void ModuleWidget::addParam(ParamWidget* param) {
    addChild(param);
}
void ModuleWidget::addInput(PortWidget* input) {
    input->type = engine::Port::INPUT;
    addChild(input);
}
void ModuleWidget::addOutput(PortWidget* output) {
    output->type = engine::Port::OUTPUT;
    addChild(output);
}

void ModuleWidget::addSvgLight(LightWidget* light, std::string_view image) {
    if (!light) return;
    if (light->box.size.isZero() && !image.empty()) {
        std::string path(image);
        if (!path.empty() && path[0] != '/') path = asset::system(path);
        auto svg = window::Svg::load(path);
        if (svg->handle) {
            math::Vec center = light->box.pos;
            light->box.size = svg->getSize();
            light->box.pos = center.minus(light->box.size.div(2));
        }
    }
    addChild(light);
}

void ModuleWidget::addLightSlider(ParamWidget* slider, LightWidget* light) {
    if (!slider) return;
    addParam(slider);
    if (!light) return;
    if (auto* svgSlider = dynamic_cast<SvgSlider*>(slider)) {
        // The light rides in the middle of the handle.
        widget::Widget* handle = svgSlider->handle;
        if (light->box.size.isZero()) light->box.size = handle->box.size;
        light->box.pos = handle->box.size.minus(light->box.size).div(2);
        // A light slider's own lamp already rides its handle; adding it twice would free it twice.
        if (light->parent != handle) handle->addChild(light);
    } else {
        addChild(light);
    }
}

void ModuleWidget::addLightSwitch(ParamWidget* button, LightWidget* light) {
    if (!button) return;
    addParam(button);
    if (!light || light->parent) return;
    if (light->box.size.isZero()) light->box.size = button->box.size;
    light->box.pos = button->box.size.minus(light->box.size).div(2);
    button->addChild(light);
}

ParamWidget* ModuleWidget::getParam(int paramId) {
    for (ParamWidget* p : getParams())
        if (p->paramId == paramId) return p;
    return nullptr;
}

PortWidget* ModuleWidget::getInput(int portId) {
    for (PortWidget* p : getInputs())
        if (p->portId == portId) return p;
    return nullptr;
}

PortWidget* ModuleWidget::getOutput(int portId) {
    for (PortWidget* p : getOutputs())
        if (p->portId == portId) return p;
    return nullptr;
}

namespace {
template <class T>
void collect(widget::Widget* w, std::vector<T*>& out) {
    for (widget::Widget* child : w->children) {
        if (T* t = dynamic_cast<T*>(child)) out.push_back(t);
        collect(child, out);
    }
}
}  // namespace

std::vector<ParamWidget*> ModuleWidget::getParams() {
    std::vector<ParamWidget*> out;
    collect(this, out);
    return out;
}

std::vector<PortWidget*> ModuleWidget::getPorts() {
    std::vector<PortWidget*> out;
    collect(this, out);
    return out;
}

std::vector<PortWidget*> ModuleWidget::getInputs() {
    std::vector<PortWidget*> out;
    for (PortWidget* p : getPorts())
        if (p->type == engine::Port::INPUT) out.push_back(p);
    return out;
}

std::vector<PortWidget*> ModuleWidget::getOutputs() {
    std::vector<PortWidget*> out;
    for (PortWidget* p : getPorts())
        if (p->type == engine::Port::OUTPUT) out.push_back(p);
    return out;
}

void ModuleWidget::draw(const DrawArgs& args) {
    Widget::draw(args);
    if (module && module->isBypassed()) {
        // A bypassed module is veiled.
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0, 0, box.size.x, box.size.y);
        nvgFillColor(args.vg, nvgRGBA(0x40, 0x40, 0x40, 0x80));
        nvgFill(args.vg);
    }
}

void ModuleWidget::drawLayer(const DrawArgs& args, int layer) {
    if (layer == -1) {
        // The panel's shadow on the rack.
        nvgBeginPath(args.vg);
        float r = 20.f, c = 20.f;
        math::Vec b(-10, 30);
        nvgRect(args.vg, b.x - r, b.y - r, box.size.x - 2 * b.x + 2 * r, box.size.y + 2 * r);
        nvgFillPaint(args.vg, nvgBoxGradient(args.vg, b.x, b.y, box.size.x - 2 * b.x, box.size.y, c, r,
                                             nvgRGBAf(0, 0, 0, 0.2f), nvgRGBAf(0, 0, 0, 0)));
        nvgFill(args.vg);
    }
    Widget::drawLayer(args, layer);
}

void ModuleWidget::onButton(const ButtonEvent& e) {
    OpaqueWidget::onButton(e);
    if (e.getTarget() != this) return;
    if (e.action == GLFW_PRESS && e.button == GLFW_MOUSE_BUTTON_RIGHT) {
        createContextMenu();
        e.consume(this);
    }
}

void ModuleWidget::onHoverKey(const HoverKeyEvent& e) {
    OpaqueWidget::onHoverKey(e);
    if (e.isConsumed()) return;
    if (e.isKeyCommand(GLFW_KEY_I, RACK_MOD_CTRL)) {
        resetAction();
        e.consume(this);
    } else if (e.isKeyCommand(GLFW_KEY_R, RACK_MOD_CTRL)) {
        randomizeAction();
        e.consume(this);
    } else if (e.isKeyCommand(GLFW_KEY_E, RACK_MOD_CTRL)) {
        if (module) bypassAction(!module->isBypassed());
        e.consume(this);
    } else if (e.isKeyCommand(GLFW_KEY_U, RACK_MOD_CTRL)) {
        disconnectAction();
        e.consume(this);
    }
}

ui::Menu* ModuleWidget::createContextMenu() {
    ui::Menu* menu = createMenu();
    if (model) {
        menu->addChild(createMenuLabel(model->name.empty() ? model->slug : model->name));
        if (model->plugin) menu->addChild(createMenuLabel(model->plugin->getBrand()));
    }
    if (module) {
        menu->addChild(createMenuItem("Initialize", RACK_MOD_CTRL_NAME "+I", [this]() { resetAction(); }));
        menu->addChild(createMenuItem("Randomize", RACK_MOD_CTRL_NAME "+R", [this]() { randomizeAction(); }));
        menu->addChild(
            createMenuItem("Disconnect cables", RACK_MOD_CTRL_NAME "+U", [this]() { disconnectAction(); }));
        menu->addChild(createBoolMenuItem(
            "Bypass", RACK_MOD_CTRL_NAME "+E", [this]() { return module->isBypassed(); },
            [this](bool b) { bypassAction(b); }));
        // What the module adds below keeps undo steps of its own (see Menu::undoModuleId).
        menu->undoModuleId = module->id;
        menu->firstUndoEntry = menu->children.size();
    }
    appendContextMenu(menu);
    return menu;
}

namespace {

/** Runs `change` on the module and records its whole state before and after for undo. */
template <class F>
void moduleChangeAction(engine::Module* module, const char* name, F change) {
    engine::Engine* engine = contextGet()->engine;
    if (!module) return;
    json_t* oldJ = engine ? engine->moduleToJson(module) : module->toJson();
    change();
    json_t* newJ = engine ? engine->moduleToJson(module) : module->toJson();
    if (history::State* history = contextGet()->history) {
        auto* h = new history::ModuleChange;
        h->name = name;
        h->moduleId = module->id;
        h->oldModuleJ = oldJ;
        h->newModuleJ = newJ;
        history->push(h);
    } else {
        json_decref(oldJ);
        json_decref(newJ);
    }
}

}  // namespace

void ModuleWidget::resetAction() {
    moduleChangeAction(module, "reset module", [this]() {
        if (engine::Engine* engine = contextGet()->engine) {
            engine->resetModule(module);
        } else {
            engine::Module::ResetEvent e;
            module->onReset(e);
        }
    });
}

void ModuleWidget::randomizeAction() {
    moduleChangeAction(module, "randomize module", [this]() {
        if (engine::Engine* engine = contextGet()->engine) {
            engine->randomizeModule(module);
        } else {
            engine::Module::RandomizeEvent e;
            module->onRandomize(e);
        }
    });
}

void ModuleWidget::bypassAction(bool bypassed) {
    if (!module || module->isBypassed() == bypassed) return;
    moduleChangeAction(module, bypassed ? "bypass module" : "un-bypass module", [this, bypassed]() {
        if (engine::Engine* engine = contextGet()->engine)
            engine->bypassModule(module, bypassed);
        else
            module->setBypassed(bypassed);
    });
}

void ModuleWidget::disconnectAction() {
    engine::Engine* engine = contextGet()->engine;
    if (!module || !engine) return;
    auto* complex = new history::ComplexAction;
    complex->name = "disconnect cables";
    for (int64_t id : engine->getCableIds()) {
        engine::Cable* cable = engine->getCable(id);
        if (!cable || (cable->inputModule != module && cable->outputModule != module)) continue;
        auto* h = new history::CableRemove;
        h->cableId = cable->id;
        h->inputModuleId = cable->inputModule ? cable->inputModule->id : -1;
        h->inputId = cable->inputId;
        h->outputModuleId = cable->outputModule ? cable->outputModule->id : -1;
        h->outputId = cable->outputId;
        complex->push(h);
        if (app::Scene* scene = contextGet()->scene) {
            for (CableWidget* cw : scene->rack->getCompleteCables()) {
                if (cw->cable == cable) {
                    scene->rack->removeCable(cw);
                    cw->cable = nullptr;
                    delete cw;
                }
            }
        }
        engine->removeCable(cable);
        delete cable;
    }
    history::State* history = contextGet()->history;
    if (complex->isEmpty() || !history)
        delete complex;
    else
        history->push(complex);
}

json_t* ModuleWidget::toJson() {
    engine::Engine* engine = contextGet()->engine;
    if (!module) return json_object();
    return engine ? engine->moduleToJson(module) : module->toJson();
}

void ModuleWidget::fromJson(json_t* rootJ) {
    if (!module || !rootJ) return;
    if (engine::Engine* engine = contextGet()->engine)
        engine->moduleFromJson(module, rootJ);
    else
        module->fromJson(rootJ);
}

}  // namespace rack::app
