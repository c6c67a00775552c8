#include "PanelPicture.hpp"

#include "zazivi/BackgroundTasks.hpp"
#include "zazivi/HostClock.hpp"

#include <DevaZazivi/create_vcv_module.hpp>

#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "rack/ui/MenuItem.hpp"
#include "rack/ui/MenuLabel.hpp"
#include "rack/ui/MenuOverlay.hpp"
#include "rack/ui/MenuSeparator.hpp"
#include "rack/ui/Slider.hpp"
#include "rack/ui/TextField.hpp"

namespace zazivi::ui {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;
// A panel whose tasks keep finishing jobs (a display that asks again each frame) is drawn after a
// second at most.
constexpr int kSettleFrames = 60;
}  // namespace

PanelSession::PanelSession(rack::plugin::Model* model, float sampleRate) : model_(model) {
    if (!model) throw std::runtime_error("no model");
    scene_ = new rack::app::Scene;
    events_.rootWidget = scene_;
    rack::Context interfaceSide;
    interfaceSide.scene = scene_;
    interfaceSide.event = &events_;
    interfaceSide.window = &window_;
    harness_ = std::make_unique<RackHarness>(sampleRate, &interfaceSide);
    std::unique_ptr<DevaZazivi::VCVModuleRecord> record;
    try {
        record = harness_->create(*model, true);
    } catch (const std::exception& e) {
        harness_.reset();
        delete scene_;
        throw std::runtime_error(std::string("cannot create ") + model->slug + ": " + e.what());
    }
    if (!record || !record->module || !record->panel) {
        bool noPanel = record && record->module;
        record.reset();
        harness_.reset();
        delete scene_;
        if (noPanel) throw NoPanelError(model->slug + " has no panel");
        throw std::runtime_error("cannot create " + model->slug);
    }
    panel_ = record->panel;
    module_ = &harness_->add(std::move(record), 0);
    harness_->inContext([&] { scene_->rack->addModule(panel_); });
    panel_->box.pos = rack::math::Vec(0, 0);
    // Room for the panel and the menus that open over it.
    scene_->box.size = scene_->box.size.max(panel_->box.size.plus(rack::math::Vec(400, 200)));
    scene_->rackScroll->box.size = scene_->box.size;
}

PanelSession::~PanelSession() {
    harness_->inContext([&] {
        // The harness frees the panels and then the modules; the rack only lets go of the panels.
        for (rack::engine::Module* m : harness_->modules()) {
            if (rack::app::ModuleWidget* mw = harness_->recordOf(*m)->panel) scene_->rack->removeModule(mw);
        }
        harness_->clear();
        harness_->history().clear();
        delete scene_;
        scene_ = nullptr;
    });
    harness_.reset();
}

rack::engine::Module& PanelSession::addModule(rack::plugin::Model* model, int slot, bool withPanel) {
    if (!model) throw std::runtime_error("no model");
    auto record = harness_->create(*model, withPanel);
    if (withPanel && !record->panel) throw NoPanelError(model->slug + " has no panel");
    rack::app::ModuleWidget* mw = record->panel;
    rack::engine::Module& added = harness_->add(std::move(record));
    if (!harness_->place(added, slot)) {
        harness_->remove(added);
        throw std::runtime_error("slot " + std::to_string(slot) + " is taken");
    }
    if (mw) {
        harness_->inContext([&] { scene_->rack->addModule(mw); });
        layOutPanels();
    }
    return added;
}

void PanelSession::layOutPanels() {
    std::map<int, rack::app::ModuleWidget*> bySlot;
    for (rack::engine::Module* m : harness_->modules()) {
        rack::app::ModuleWidget* mw = harness_->recordOf(*m)->panel;
        int slot = harness_->slotOf(*m);
        if (mw && slot != RackHarness::kUnplaced) bySlot[slot] = mw;
    }
    // Outward from the session's panel at the origin, so panel and scene coordinates stay the same.
    float right = panel_->box.size.x;
    int last = 0;
    for (auto it = bySlot.upper_bound(0); it != bySlot.end(); ++it) {
        right += float(it->first - last - 1) * RACK_GRID_WIDTH;
        it->second->box.pos = rack::math::Vec(right, 0);
        right += it->second->box.size.x;
        last = it->first;
    }
    float left = 0.f;
    last = 0;
    for (auto it = std::make_reverse_iterator(bySlot.lower_bound(0)); it != bySlot.rend(); ++it) {
        left -= float(last - it->first - 1) * RACK_GRID_WIDTH + it->second->box.size.x;
        it->second->box.pos = rack::math::Vec(left, 0);
        last = it->first;
    }
}

rack::engine::Module* PanelSession::module() {
    return module_;
}

rack::app::ModuleWidget* PanelSession::panel() {
    return panel_;
}

bool PanelSession::loadState(json_t* stateJ) {
    if (!json_is_object(stateJ)) return false;
    if (json_object_get(stateJ, "params") || json_object_get(stateJ, "data"))
        harness_->loadState(*module(), stateJ);
    else
        harness_->inContext([&] { module()->dataFromJson(stateJ); });
    return true;
}

bool PanelSession::loadStateFile(const std::string& path, std::string* error) {
    json_error_t jerror;
    json_t* rootJ = json_load_file(path.c_str(), 0, &jerror);
    if (!rootJ) {
        if (error) *error = path + ": " + jerror.text;
        return false;
    }
    bool ok = loadState(rootJ);
    json_decref(rootJ);
    if (!ok && error) *error = path + ": not a JSON object";
    return ok;
}

void PanelSession::runSamples(int samples) {
    harness_->step(samples);
}

void PanelSession::stepUI(int frames) {
    ContextScope scope(&context());
    for (int i = 0; i < frames; i++) {
        zazivi::tasks::waitUntilIdle(taskWait_);
        jobsBeforeLastFrame_ = zazivi::tasks::jobsFinished();
        window_.advanceFrame(kFrameSeconds);
        zazivi::clock::advance(kFrameSeconds);
        scene_->step();
    }
}

int PanelSession::settle(int maxFrames, int samplesPerFrame) {
    int frames = 0;
    for (; frames < maxFrames; ++frames) {
        zazivi::tasks::waitUntilIdle();
        // Nothing finished since the last frame began: no widget has a result left to collect.
        if (zazivi::tasks::jobsFinished() == jobsBeforeLastFrame_) break;
        if (samplesPerFrame > 0) runSamples(samplesPerFrame);
        stepUI(1);
    }
    return frames;
}

std::unique_ptr<Canvas> PanelSession::render(float zoom, DrawingLog* log) {
    ContextScope scope(&context());
    rack::app::ModuleWidget* mw = panel();
    rack::math::Vec size = mw->box.size;
    auto canvas = std::make_unique<Canvas>(static_cast<int>(std::ceil(size.x * zoom)),
                                           static_cast<int>(std::ceil(size.y * zoom)));
    canvas->setDrawingLog(log);
    NVGcontext* vg = canvas->vg();
    window_.vg = vg;
    nvgBeginFrame(vg, size.x * zoom, size.y * zoom, 1.f);
    nvgScale(vg, zoom, zoom);
    rack::widget::Widget::DrawArgs args;
    args.vg = vg;
    args.clipBox = mw->box.zeroPos();
    mw->drawLayer(args, -1);
    mw->draw(args);
    mw->drawLayer(args, 1);
    nvgEndFrame(vg);
    window_.vg = nullptr;
    canvas->setDrawingLog(nullptr);
    return canvas;
}

std::unique_ptr<Canvas> PanelSession::renderWidget(rack::widget::Widget* widget, float zoom) {
    ContextScope scope(&context());
    rack::math::Vec size = widget->box.size;
    auto canvas = std::make_unique<Canvas>(static_cast<int>(std::ceil(size.x * zoom)),
                                           static_cast<int>(std::ceil(size.y * zoom)));
    NVGcontext* vg = canvas->vg();
    window_.vg = vg;
    nvgBeginFrame(vg, size.x * zoom, size.y * zoom, 1.f);
    nvgScale(vg, zoom, zoom);
    rack::widget::Widget::DrawArgs args;
    args.vg = vg;
    args.clipBox = widget->box.zeroPos();
    widget->draw(args);
    widget->drawLayer(args, 1);
    nvgEndFrame(vg);
    window_.vg = nullptr;
    return canvas;
}

rack::ui::Menu* PanelSession::topMenu() {
    for (auto it = scene_->children.rbegin(); it != scene_->children.rend(); ++it) {
        auto* overlay = dynamic_cast<rack::ui::MenuOverlay*>(*it);
        if (!overlay || overlay->requestedDelete) continue;
        for (auto m = overlay->children.rbegin(); m != overlay->children.rend(); ++m)
            if (auto* menu = dynamic_cast<rack::ui::Menu*>(*m)) return menu;
    }
    return nullptr;
}

rack::ui::Menu* PanelSession::openContextMenu() {
    ContextScope scope(&context());
    rack::ui::Menu* before = topMenu();
    // Look for a spot where the panel itself (not one of its controls) is under the mouse.
    rack::app::ModuleWidget* mw = panel();
    rack::math::Vec spot(-1, -1);
    for (float y = 2.f; y < mw->box.size.y && spot.x < 0; y += 4.f) {
        for (float x = 2.f; x < mw->box.size.x; x += 4.f) {
            rack::widget::EventContext c;
            rack::widget::Widget::HoverEvent e;
            e.context = &c;
            e.pos = rack::math::Vec(x, y);
            mw->onHover(e);
            if (c.target == mw) {
                spot = rack::math::Vec(x, y).plus(mw->getAbsoluteOffset(rack::math::Vec()));
                break;
            }
        }
    }
    rack::ui::Menu* menu = nullptr;
    if (spot.x >= 0) {
        events_.handleHover(spot, rack::math::Vec());
        events_.handleButton(spot, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        events_.handleButton(spot, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
        rack::ui::Menu* after = topMenu();
        if (after != before) menu = after;
    } else {
        menu = mw->createContextMenu();
    }
    if (menu) {
        window_.advanceFrame(kFrameSeconds);
        zazivi::clock::advance(kFrameSeconds);
        scene_->step();
    }
    return menu;
}

namespace {

void printMenu(std::ostringstream& out, rack::ui::Menu* menu, int depth, int maxDepth) {
    menu->step();
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    for (rack::widget::Widget* child : menu->children) {
        if (!child->visible) continue;
        if (auto* sep = dynamic_cast<rack::ui::MenuSeparator*>(child)) {
            (void)sep;
            out << indent << "----\n";
        } else if (auto* label = dynamic_cast<rack::ui::MenuLabel*>(child)) {
            out << indent << label->text << "\n";
        } else if (auto* item = dynamic_cast<rack::ui::MenuItem*>(child)) {
            out << indent << item->text;
            if (!item->rightText.empty()) out << " [" << item->rightText << "]";
            if (item->disabled) out << " (disabled)";
            out << "\n";
            if (!item->disabled && depth < maxDepth) {
                if (rack::ui::Menu* sub = item->createChildMenu()) {
                    printMenu(out, sub, depth + 1, maxDepth);
                    delete sub;
                }
            }
        } else if (auto* field = dynamic_cast<rack::ui::TextField*>(child)) {
            out << indent << "<field: " << field->text << ">\n";
        } else if (auto* slider = dynamic_cast<rack::ui::Slider*>(child)) {
            out << indent << "<slider: " << (slider->quantity ? slider->quantity->getString() : "") << ">\n";
        } else {
            out << indent << "<widget>\n";
        }
    }
}

}  // namespace

std::string menuTree(rack::ui::Menu* menu, int maxDepth) {
    if (!menu) return "";
    std::ostringstream out;
    printMenu(out, menu, 0, maxDepth);
    return out.str();
}

std::unique_ptr<PanelSession> openPanel(rack::plugin::Model* model, const PanelPictureOptions& options,
                                        std::string* error) {
    std::unique_ptr<PanelSession> session;
    try {
        session = std::make_unique<PanelSession>(model, options.sampleRate);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    if (!options.statePath.empty() && !session->loadStateFile(options.statePath, error)) return nullptr;
    if (options.samples > 0) session->runSamples(options.samples);
    const int samplesPerFrame =
        std::max(1, static_cast<int>(std::lround(options.sampleRate * kFrameSeconds)));
    for (int i = 0; i < std::max(options.steps, 1); ++i) {
        session->runSamples(samplesPerFrame);
        session->stepUI(1);
    }
    session->settle(kSettleFrames, samplesPerFrame);
    return session;
}

bool writePanelPicture(rack::plugin::Model* model, const std::string& outPath,
                       const PanelPictureOptions& options, std::string* error) {
    auto session = openPanel(model, options, error);
    if (!session) return false;
    float zoom = options.zoom > 0.f ? options.zoom : 1.f;
    auto canvas = session->render(zoom);
    if (!canvas->writePng(outPath)) {
        if (error) *error = "cannot write " + outPath;
        return false;
    }
    return true;
}

std::string panelMenuTree(rack::plugin::Model* model, const PanelPictureOptions& options,
                          std::string* error) {
    auto session = openPanel(model, options, error);
    if (!session) return "";
    rack::ui::Menu* menu = session->openContextMenu();
    std::string tree = session->harness().inContext([&] { return menuTree(menu); });
    if (!menu && error) *error = "the panel opened no menu";
    return tree;
}

}  // namespace zazivi::ui
