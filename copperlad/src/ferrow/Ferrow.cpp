#include "ferrow/Ferrow.hpp"

#include "granular/RivorModule.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

const uint32_t ferrowDefaultScheme[2] = {0, 0};
const char* const kSchemeKeys[2] = {"mottlyColorScheme", "revvanColorScheme"};

namespace {
void fence() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

RivorModule* granularNeighbour(rack::engine::Module* m) {
    return dynamic_cast<RivorModule*>(m);
}
}  // namespace

Ferrow::Ferrow() {
    config(0, 0, 0, 0);
    scheme[0].store(ferrowDefaultScheme[0]);
    scheme[1].store(ferrowDefaultScheme[1]);
}

Ferrow::~Ferrow() = default;

RivorModule* Ferrow::source() const {
    if (RivorModule* left = granularNeighbour(leftExpander.module)) return left;
    return granularNeighbour(rightExpander.module);
}

json_t* Ferrow::dataToJson() {
    json_t* root = json_object();
    for (int k = 0; k < 2; ++k) {
        uint32_t index = scheme[k].load();
        json_object_set_new(root, kSchemeKeys[k], json_string(ferrow::kSchemes[index < 7 ? index : 0].id));
    }
    return root;
}

void Ferrow::dataFromJson(json_t* root) {
    for (int k = 0; k < 2; ++k) {
        json_t* value = json_object_get(root, kSchemeKeys[k]);
        uint32_t index = 0;
        if (json_is_string(value)) {
            for (uint32_t i = 0; i < ferrow::kSchemeCount; ++i)
                if (std::strcmp(json_string_value(value), ferrow::kSchemes[i].id) == 0) index = i;
        }
        scheme[k].store(index);
    }
}

FerrowDisplay::FerrowDisplay() {
    for (auto& e : events) e = {0, 0, 0, 0.0f, 0.0f, 0.5f};
    frame.length = 1;
    frame.tapControl[0] = 1.0f;
}

ferrow::GrainLayout::Input FerrowDisplay::demoInput(float dt) {
    overviewLo[0] = overviewHi[0] = 0;
    for (int i = 1; i < 256; ++i) {
        float s =
            std::fabs(std::sin(0.35f * static_cast<float>(i))) * (1.0f - static_cast<float>(i) / 256.0f);
        overviewHi[i] = static_cast<int8_t>(110.0f * s);
        overviewLo[i] = static_cast<int8_t>(-static_cast<int>(100.0f * s));
    }
    frame = {};
    frame.head = 30000;
    frame.length = 384000;
    frame.tapControl[0] = 1.0f;
    const int32_t positions[6] = {48000, 92000, 136000, 204000, 251000, 322000};
    for (int g = 0; g < 6; ++g) frame.grains[g] = {1, positions[g], 0.9f, 0, 12000.0f};
    int count = 0;
    if (!demoSeeded) {
        demoSeeded = true;
        const struct {
            int32_t start;
            float rate, pan;
        } seeds[6] = {{60000, 1.0f, 0.5f},   {110000, 1.5f, 0.15f},  {160000, 2.0f, 0.8f},
                      {210000, 0.5f, 0.35f}, {260000, 0.75f, 0.95f}, {310000, -1.0f, 0.6f}};
        for (int g = 0; g < 6; ++g) events[g] = {1, g, seeds[g].start, seeds[g].rate, 24000.0f, seeds[g].pan};
        count = 6;
    }
    return {0, overviewLo, overviewHi, &frame, events, count, dt};
}

// The reader side of the capture record: never waits, retries or goes without.
bool FerrowDisplay::readRecord(RivorModule* source, float dt) {
    const copperlad_rivor::GrainCaptureShared& r = source->captureShared;
    if (&r != lastRecord) {
        // Another module's record: start from its present.
        lastRecord = &r;
        lastEvent = r.eventCount.load();
        fence();
        revvanChanges = source->controlsGeneration.load();
        scopeLayout.clear();
        scopeValid = false;
    }
    for (int i = 0; i < 256; ++i) {
        uint16_t pair = r.overview[i].load(std::memory_order_relaxed);
        overviewLo[i] = copperlad_rivor::PeakLow(pair);
        overviewHi[i] = copperlad_rivor::PeakHigh(pair);
    }
    const uint32_t before = lastEvent;
    int n = readEvents(r);
    const bool snapshot = readFrame(r);
    if (!snapshot) {
        // The events are taken again with the next frame.
        lastEvent = before;
        n = 0;
    }
    eventsTaken_ = n;
    if (snapshot && frame.tapMode) {
        grainLayout.clear();
        layoutScope(source, r, dt);
        return true;
    }
    scopeLayout.clear();
    scopeValid = false;
    uint32_t generation = r.overviewGeneration.load();
    fence();
    grainLayout.update(
        {generation, overviewLo, overviewHi, snapshot ? &frame : nullptr, events, eventsTaken_, dt});
    return false;
}

int FerrowDisplay::readEvents(const copperlad_rivor::GrainCaptureShared& r) {
    // The ring holds 128 events; any the writer overtook during the copy are dropped.
    uint32_t j = r.eventCount.load();
    fence();
    uint32_t k = lastEvent;
    if (j - k > 127) k = j - 127;
    int n = 0;
    for (uint32_t e = k; e != j && n < 128; ++e) events[n++] = r.events[e % 128].Load();
    fence();
    uint32_t again = r.eventCount.load();
    int drop = static_cast<int>(again - k) > 127 ? static_cast<int>(again - k) - 127 : 0;
    drop = std::min(drop, n);
    if (drop > 0) {
        std::memmove(events, events + drop, sizeof(events[0]) * static_cast<size_t>(n - drop));
        n -= drop;
    }
    lastEvent = k + static_cast<uint32_t>(n + drop);
    return n;
}

bool FerrowDisplay::readFrame(const copperlad_rivor::GrainCaptureShared& r) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        uint32_t s = r.snapshotSeq.load();
        fence();
        if (s == 0) return false;
        if (s & 1) continue;
        copperlad_rivor::GrainLiveFrame copy = r.frame.Load();
        fence();
        if (r.snapshotSeq.load() == s) {
            frame = copy;
            return true;
        }
    }
    return false;
}

ferrow::ScopeLayout::Input FerrowDisplay::tapInput(RivorModule* source, float dt, float& farthest) const {
    ferrow::ScopeLayout::Input in{};
    int32_t L = std::max(frame.length, 1);
    in.length = L;
    in.tapCount = 8;
    farthest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const auto& t = frame.taps[i];
        auto distance = [L](int32_t a, int32_t b) { return static_cast<float>(((a - b) % L + L) % L); };
        in.taps[i] = {
            distance(t.position, frame.head),  t.gain,   i, t.sliced != 0, distance(t.sliceEnd, frame.head),
            static_cast<float>(t.sliceLength), t.control};
        farthest = std::max({farthest, in.taps[i].distance, in.taps[i].sliceDistance});
    }
    in.frozen = frame.frozen != 0;
    in.moving = source->revvanDisplayFlag.load(std::memory_order_relaxed) != 0;
    in.tuning = ferrow::ZoomTuning{};
    in.tapControl[0] = frame.tapControl[0];
    in.tapControl[1] = frame.tapControl[1];
    in.dt = dt;
    return in;
}

void FerrowDisplay::layoutScope(RivorModule* source, const copperlad_rivor::GrainCaptureShared& r, float dt) {
    float farthest = 0.0f;
    ferrow::ScopeLayout::Input in = tapInput(source, dt, farthest);
    uint32_t g = 0, c = 0, span = 1;
    float rate = 0.0f;
    for (int attempt = 0; attempt < 4; ++attempt) {
        g = r.scopeGeneration.load();
        fence();
        c = r.scopeCount.load();
        fence();
        span = r.scopeSpan.load();
        rate = r.scopeRate.load();
        fence();
        if (r.scopeGeneration.load() == g) break;
    }
    in.generation = g;
    in.span = static_cast<int32_t>(std::max<uint32_t>(span, 1));
    in.rate = rate > 0.0f ? rate : 48000.0f;
    // Only as many of the newest entries as the view needs, when the last ones are still valid.
    int h = 8191;
    if (scopeValid && g == scopeGeneration)
        h = std::min(8191, ferrow::ScopeLayout::entriesToRead(
                               scopeLayout.span, farthest, in.moving || in.frozen, in.span, 8192, in.tuning));
    h = c == 0 ? 0 : static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(h), c));
    for (int e = 0; e < h; ++e) {
        uint16_t pair = r.scope[(c - 1 - static_cast<uint32_t>(e)) % 8192].load(std::memory_order_relaxed);
        scopeLo[e] = copperlad_rivor::PeakLow(pair);
        scopeHi[e] = copperlad_rivor::PeakHigh(pair);
    }
    fence();
    uint32_t c2 = r.scopeCount.load();
    int valid = c2 < c ? 0 : std::max(0, std::min(h, 8191 - static_cast<int>(c2 - c)));
    bool same = false;
    for (int attempt = 0; attempt < 4 && !same; ++attempt) {
        fence();
        same = r.scopeGeneration.load() == g;
    }
    if (!same) valid = 0;
    scopeValid = valid > 0;
    scopeGeneration = g;
    uint32_t changes = source->controlsGeneration.load();
    in.changed = changes != revvanChanges;
    revvanChanges = changes;
    in.lo = scopeLo;
    in.hi = scopeHi;
    in.count = valid;
    scopeLayout.update(in);
}

void FerrowDisplay::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 1) {
        double now = rack::system::getTime();
        double dt = lastTime < 0.0 ? 0.0 : now - lastTime;
        if (dt < 0.0) dt = 0.0;
        dt = std::min(dt, 0.5);
        lastTime = now;
        RivorModule* source = module ? module->source() : nullptr;
        uint32_t index = 0;
        if (module) index = module->scheme[source && source->isRevvan ? 1 : 0].load();
        if (index > 6) index = 0;
        scheme = ferrow::kSchemes[index];
        const float W = box.size.x, H = box.size.y;
        grainLayout.scheme = scopeLayout.scheme = &scheme;
        grainLayout.background = scopeLayout.background = scheme.colors[0];
        grainLayout.overviewColor = scopeLayout.waveColor = scheme.colors[1];
        grainLayout.setSize(W, H);
        scopeLayout.setSize(W, H);
        const char* hint = nullptr;
        if (source && module->isBypassed()) {
            grainLayout.clear();
            scopeLayout.clear();
            lastRecord = nullptr;
            scopeValid = false;
            picture = Picture::NONE;
        } else if (source) {
            picture = readRecord(source, static_cast<float>(dt)) ? Picture::SCOPE : Picture::GRAINS;
        } else if (module) {
            grainLayout.clear();
            scopeLayout.clear();
            lastRecord = nullptr;
            scopeValid = false;
            hint = "Add from the Expanders menu\nof Mottly or Revvan";
            picture = Picture::HINT;
        } else {
            scopeLayout.clear();
            grainLayout.update(demoInput(static_cast<float>(dt)));
            picture = Picture::GRAINS;
        }
        draw(args, hint);
    }
    Widget::drawLayer(args, layer);
}

void FerrowDisplay::draw(const DrawArgs& args, const char* hint) {
    NVGcontext* vg = args.vg;
    const float W = box.size.x, H = box.size.y;
    auto fill = [vg](const ferrow::Rect& r) {
        nvgBeginPath(vg);
        nvgRect(vg, r.x, r.y, r.w, r.h);
        nvgFillColor(vg, ferrow::toNvg(r.color));
        nvgFill(vg);
    };
    auto fillPath = [vg](const std::vector<ferrow::Rect>& rects, ferrow::Rgb color) {
        nvgBeginPath(vg);
        for (const ferrow::Rect& r : rects) nvgRect(vg, r.x, r.y, r.w, r.h);
        nvgFillColor(vg, ferrow::toNvg(color));
        nvgFill(vg);
    };
    nvgSave(vg);
    nvgScissor(vg, 0.0f, 0.0f, W, H);
    fill({0.0f, 0.0f, W, H, scheme.colors[0]});
    if (picture == Picture::GRAINS) {
        fillPath(grainLayout.overviewRects, grainLayout.overviewColor);
        for (const ferrow::Rect& r : grainLayout.rects) fill(r);
    } else if (picture == Picture::SCOPE) {
        for (const ferrow::Rect& r : scopeLayout.sliceRects) fill(r);
        fillPath(scopeLayout.waveRects, scopeLayout.waveColor);
        for (const ferrow::Rect& r : scopeLayout.rects) fill(r);
    }
    if (hint && APP && APP->window) {
        std::shared_ptr<rack::window::Font> font =
            APP->window->loadFont(rack::asset::system("res/fonts/ShareTechMono-Regular.ttf"));
        if (font && font->handle >= 0) {
            float size = W < 240.0f ? 0.05f * W * 2.0f / 3.0f : 0.05f * W;
            float lineHeight = 1.4f * 0.05f * W;
            nvgFontFaceId(vg, font->handle);
            nvgFontSize(vg, size);
            nvgFillColor(vg, ferrow::toNvg(scheme.colors[10]));
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
            std::string text = hint;
            int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
            float y = (H - lineHeight * static_cast<float>(lines - 1)) / 2.0f;
            size_t begin = 0;
            while (true) {
                size_t end = text.find('\n', begin);
                std::string line =
                    text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
                nvgText(vg, W / 2.0f, y, line.c_str(), nullptr);
                if (end == std::string::npos) break;
                begin = end + 1;
                y += lineHeight;
            }
        }
    }
    nvgRestore(vg);
}

namespace {

struct FerrowWidget : rack::app::ModuleWidget {
    FerrowDisplay* display = nullptr;

    explicit FerrowWidget(Ferrow* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Ferrow.svg")));
        float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 365.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 365.0f)));
        display = createWidget<FerrowDisplay>(mm2px(Vec(3.48f, 14.0f)));
        display->box.size = mm2px(Vec(54.0f, 40.5f));
        display->module = module;
        addChild(display);
    }

    static rack::ui::MenuItem* schemeMenu(Ferrow* m, const std::string& label, int which) {
        return rack::createSubmenuItem(label, "", [m, which](rack::ui::Menu* menu) {
            for (uint32_t i = 0; i < ferrow::kSchemeCount; ++i) {
                menu->addChild(rack::createCheckMenuItem(
                    ferrow::kSchemes[i].label, "", [m, which, i] { return m->scheme[which].load() == i; },
                    [m, which, i] { m->scheme[which].store(i); }));
            }
        });
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Ferrow*>(module);
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        if (RivorModule* source = m->source()) {
            menu->addChild(schemeMenu(m, "Color scheme", source->isRevvan ? 1 : 0));
        } else {
            menu->addChild(schemeMenu(m, "Mottly color scheme", 0));
            menu->addChild(schemeMenu(m, "Revvan color scheme", 1));
        }
    }
};

}  // namespace

rack::plugin::Model* modelFerrow = rack::createModel<Ferrow, FerrowWidget>("Ferrow");
