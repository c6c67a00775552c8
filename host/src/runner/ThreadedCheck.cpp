#include "ThreadedCheck.hpp"

#include "CheckNoise.hpp"
#include "PanelPicture.hpp"
#include "ProcessWatchdog.hpp"

#include <rack/app/ModuleWidget.hpp>
#include <rack/app/ParamWidget.hpp>
#include <rack/plugin/Plugin.hpp>
#include <rack/ui/Menu.hpp>
#include <rack/ui/MenuOverlay.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace zazivi::runner {

namespace {

constexpr float kRunRate = 48000.f;
constexpr int kInputChannels = 2;

// Every parameter widget of the panel, depth first.
std::vector<rack::app::ParamWidget*> paramWidgets(rack::widget::Widget& root) {
    std::vector<rack::app::ParamWidget*> found;
    std::function<void(rack::widget::Widget*)> visit = [&](rack::widget::Widget* w) {
        for (rack::widget::Widget* child : w->children) {
            if (auto* p = dynamic_cast<rack::app::ParamWidget*>(child)) found.push_back(p);
            visit(child);
        }
    };
    visit(&root);
    return found;
}

// The audio side: process with inputs that move (a slow sine under noise), until told to stop.
class AudioSide {
  public:
    AudioSide(RackHarness& harness, rack::engine::Module& module, ProcessWatchdog& watchdog, uint64_t seed)
        : harness_(harness), module_(module), watchdog_(watchdog), noise_(seed) {}
    void start() {
        thread_ = std::thread([this] { loop(); });
    }
    int64_t stop() {
        stopping_.store(true);
        thread_.join();
        return frames_;
    }
    const std::string& error() const { return error_; }

  private:
    void loop() {
        try {
            while (!stopping_.load(std::memory_order_relaxed)) {
                const float slow = 5.f * std::sin(float(frames_ % 48000) * (2.f * float(M_PI) / 48000.f));
                for (int i = 0; i < module_.getNumInputs(); ++i)
                    for (int c = 0; c < kInputChannels; ++c)
                        module_.inputs[size_t(i)].voltages[c] = slow + 4.f * (noise_.unit() - 0.5f);
                harness_.step();
                watchdog_.tick();
                ++frames_;
            }
        } catch (const std::exception& e) {
            error_ = e.what();
        } catch (...) {
            error_ = "an exception";
        }
    }

    RackHarness& harness_;
    rack::engine::Module& module_;
    ProcessWatchdog& watchdog_;
    CheckNoise noise_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int64_t frames_ = 0;  // read after join
    std::string error_;
};

// The panel side: one round turns every knob, steps and draws the panel and opens its menus.
class PanelSide {
  public:
    PanelSide(ui::PanelSession& session, uint64_t seed) : session_(session), random_(seed + 1) {}
    void round(bool withParamMenus) {
        turnKnobs();
        session_.stepUI(1);
        session_.render(1.f);
        if (rack::ui::Menu* menu = session_.openContextMenu()) {
            session_.harness().inContext([&] { ui::menuTree(menu); });
            closeMenus();
        }
        if (withParamMenus) openParamMenus();
    }

  private:
    void turnKnobs() {
        session_.harness().inContext([&] {
            for (auto* widget : paramWidgets(*session_.panel())) {
                if (auto* q = widget->getParamQuantity())
                    q->setValue(q->getMinValue() + random_.unit() * (q->getMaxValue() - q->getMinValue()));
            }
        });
    }
    void openParamMenus() {
        for (auto* widget : paramWidgets(*session_.panel())) {
            session_.harness().inContext([&] { widget->createContextMenu(); });
            if (rack::ui::Menu* menu = session_.topMenu())
                session_.harness().inContext([&] { ui::menuTree(menu); });
            closeMenus();
        }
    }
    void closeMenus() {
        while (rack::ui::Menu* menu = session_.topMenu()) {
            auto* overlay = menu->getAncestorOfType<rack::ui::MenuOverlay>();
            if (!overlay) break;
            overlay->requestDelete();
        }
        session_.stepUI(1);
    }

    ui::PanelSession& session_;
    CheckNoise random_;
};

}  // namespace

CheckResult ThreadedChecker::check(rack::plugin::Model& model) const {
    CheckResult result;
    result.name = (model.plugin ? model.plugin->slug : std::string()) + "/" + model.slug;
    std::unique_ptr<ui::PanelSession> session;
    try {
        session = std::make_unique<ui::PanelSession>(&model, kRunRate);
    } catch (const ui::NoPanelError&) {
        result.notes.push_back("no panel: nothing runs beside process");
        return result;
    } catch (const std::exception& e) {
        result.failures.push_back(std::string("making the module and its panel threw: ") + e.what());
        return result;
    }
    session->stepUI(1);
    // From here the audio thread runs and may keep the module's task busy for good: a frame waits
    // for the task a moment, not the usual five seconds.
    session->setTaskWait(std::chrono::milliseconds(20));
    RackHarness& harness = session->harness();
    rack::engine::Module& module = *session->module();
    for (int o = 0; o < module.getNumOutputs(); ++o) harness.holdOutput(module, o);
    for (int i = 0; i < module.getNumInputs(); ++i) harness.feedInput(module, i, kInputChannels);

    ProcessWatchdog watchdog(options_.watchdogSeconds);
    watchdog.arm(result.name, "while the panel was stepped, drawn, its menus opened and its knobs turned");
    AudioSide audio(harness, module, watchdog, options_.seed);
    PanelSide panel(*session, options_.seed);
    audio.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.seconds);
    int rounds = 0;
    do {
        panel.round(rounds == 0);
        ++rounds;
    } while (std::chrono::steady_clock::now() < until);
    const int64_t frames = audio.stop();
    watchdog.disarm();
    if (!audio.error().empty()) result.failures.push_back("process threw: " + audio.error());
    result.cases = rounds;
    result.notes.push_back(std::to_string(frames) + " samples processed while the panel made " +
                           std::to_string(rounds) + " rounds");
    return result;
}

}  // namespace zazivi::runner
