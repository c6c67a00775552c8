#pragma once
// MimoranChick: eight more edit channels for a Mimoran to its left (directly, or through other
// expanders, up to eight in a chain). It keeps knobs and flags; Mimoran reads them and edits.
#include <rack.hpp>

#include <array>
#include <atomic>
#include <cstdint>

namespace recorders {

struct MimoranChick : rack::engine::Module {
    static constexpr int kChannels = 8;
    enum ParamIds {
        EDIT_PARAM = 0,
        SELECT_PARAM = 8,
        RESET_SELECTS_PARAM = 16,
        SELECTS_DOWN_PARAM = 17,
        SELECTS_UP_PARAM = 18,
        CHANNEL_PARAM = 19,
        AMOUNT_PARAM = 27,
        NUM_PARAMS = 35
    };
    enum InputIds { EDIT_INPUT = 0, NUM_INPUTS = 8 };
    enum LightIds { NUM_LIGHTS = 24 };
    static constexpr float kNoTypedValue = 1.0e9f;

    struct SelectQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
    };
    struct EditQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
        void reset() override;
    };

    // Written by the serving Mimoran's audio thread.
    std::atomic<int32_t> chainIndex{-1};
    std::atomic<int32_t> sequenceLength{0};
    std::atomic<int32_t> playStepPlusOne{0};
    std::atomic<int32_t> heartbeat{0};
    std::array<std::atomic<bool>, kChannels> touched{};
    std::array<std::atomic<float>, kChannels> typedVolts{};
    std::atomic<int32_t> editRange{0};
    std::atomic<bool> linked{false};

    MimoranChick();
    void process(const ProcessArgs& args) override;
    void fromJson(json_t* root) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset(const ResetEvent& e) override;

    void touchAll();
    /** The Mimoran this expander belongs to, following left neighbours through expanders. */
    rack::engine::Module* findMimoran();
    double span() const;
    static int channelOf(int paramId);

  private:
    bool buttonEdge(int param, uint8_t& state);

    int32_t heartbeatSeen_ = 0;
    int32_t idleSamples_ = 0;
    std::array<uint8_t, 3> buttonState_{2, 2, 2};
    int32_t lightCounter_ = 0;
};

}  // namespace recorders

extern rack::plugin::Model* modelMimoranChick;
