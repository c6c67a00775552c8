#pragma once
// A native module (a CoreProcessor registered with DevaZazivi::register_module) seen as a Rack
// module, so that the engine runs it and cables reach it like any other. Knobs keep the fraction of
// their travel; stepped controls and menu settings keep their position, and the core is given
// position / (positions - 1), as the hardware does.
#include <DevaZazivi/ModuleRegistry.hpp>
#include <rack/engine/Module.hpp>
#include <rack/plugin/Model.hpp>

#include <memory>
#include <vector>

namespace zazivi::runner {

struct NativeDisplay {
    int id = 0;  // the display element's light index
    float widthMm = 0.f;
    float heightMm = 0.f;
};

class NativeModule : public rack::engine::Module {
  public:
    // Runs the registered factory; its exceptions reach the caller.
    explicit NativeModule(const DevaZazivi::NativeModuleRecord& record);
    ~NativeModule() override;

    void process(const ProcessArgs& args) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;

    CoreProcessor& core() { return *core_; }
    const std::vector<NativeDisplay>& displays() const { return displays_; }

  private:
    void configureElements();
    void sendChangedParams();

    const DevaZazivi::NativeModuleRecord& record_;
    std::unique_ptr<CoreProcessor> core_;
    std::vector<float> paramScale_;    // multiplies the stored value into what the core gets
    std::vector<float> paramSent_;     // what the core last got for each parameter
    std::vector<uint32_t> paramRead_;  // the bits of each stored value when it was last read
    std::vector<uint8_t> inputPatched_;
    std::vector<uint8_t> outputPatched_;
    std::vector<NativeDisplay> displays_;
};

// The model through which the host creates a native module.
class NativeModel : public rack::plugin::Model {
  public:
    explicit NativeModel(const DevaZazivi::NativeModuleRecord& record);
    rack::engine::Module* createModule() override;
    // The panel is built from the element table; images resolve beside the plug-in's folder.
    rack::app::ModuleWidget* createModuleWidget(rack::engine::Module* module) override;
    void destroyModuleWidget(rack::app::ModuleWidget* widget) override;

  private:
    const DevaZazivi::NativeModuleRecord& record_;
};

}  // namespace zazivi::runner
