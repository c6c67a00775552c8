#pragma once
// Ferrow: an expander display for the granular modules. Beside a Mottly it shows the grain cloud
// over the delay memory, beside a Revvan the delay-tap scope. It does no work per sample.
#include "ferrow/FerrowColors.hpp"
#include "ferrow/GrainLayout.hpp"
#include "ferrow/ScopeLayout.hpp"
#include "plugin.hpp"

#include <atomic>
#include <cstdint>

class RivorModule;

class Ferrow : public rack::engine::Module {
  public:
    Ferrow();
    ~Ferrow() override;

    // The left neighbour when it is a granular module, else the right one, else none.
    RivorModule* source() const;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;

    // Scheme indices into ferrow::kSchemes: 0 for a Mottly source (and none), 1 for a Revvan.
    std::atomic<uint32_t> scheme[2];
};

// The pair of scheme indices every new Ferrow starts with.
extern const uint32_t ferrowDefaultScheme[2];
extern const char* const kSchemeKeys[2];

// The 54 x 40.5 mm screen of the panel.
struct FerrowDisplay : rack::widget::Widget {
    Ferrow* module = nullptr;
    ferrow::GrainLayout grainLayout;
    ferrow::ScopeLayout scopeLayout;
    const copperlad_rivor::GrainCaptureShared* lastRecord = nullptr;
    uint32_t lastEvent = 0;
    bool scopeValid = false;
    uint32_t scopeGeneration = 0;
    uint32_t revvanChanges = 0;
    double lastTime = -1.0;
    int8_t overviewLo[256] = {};
    int8_t overviewHi[256] = {};
    int8_t scopeLo[8192] = {};
    int8_t scopeHi[8192] = {};
    copperlad_rivor::GrainStartEvent events[128];
    copperlad_rivor::GrainLiveFrame frame{};
    bool demoSeeded = false;
    ferrow::ColorScheme scheme = ferrow::kSchemes[0];
    // What the last frame drew, for tests and the panel picture.
    enum class Picture { NONE, GRAINS, SCOPE, HINT } picture = Picture::NONE;

    FerrowDisplay();
    void drawLayer(const DrawArgs& args, int layer) override;
    ferrow::GrainLayout::Input demoInput(float dt);

  private:
    bool readRecord(RivorModule* source, float dt);
    /** The grain events written since the last read; returns how many were taken. */
    int readEvents(const copperlad_rivor::GrainCaptureShared& r);
    /** A consistent copy of the live frame; false when none could be made. */
    bool readFrame(const copperlad_rivor::GrainCaptureShared& r);
    ferrow::ScopeLayout::Input tapInput(RivorModule* source, float dt, float& farthest) const;
    void layoutScope(RivorModule* source, const copperlad_rivor::GrainCaptureShared& r, float dt);
    void draw(const DrawArgs& args, const char* hint);
    int eventsTaken_ = 0;
};

extern rack::plugin::Model* modelFerrow;
