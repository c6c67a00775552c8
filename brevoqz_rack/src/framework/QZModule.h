#pragma once
// The base of every BrevoQZRack module: its own engine storage set up one fixed way, the storage's
// errors reported to the host log, the four "Show Mod " switches after the module's parameters,
// the module's local style, tempo values, and the shared JSON state ("qzshared" and
// "modulespecific").
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoQZ.h"
#include "BrevoStorage.h"
#include "Parameter.h"
#include "framework/QZStyle.h"

namespace vlk::brevoqz_rack::modules {

class QZModule : public rack::engine::Module, public BrevoStorage::ErrorListener {
  public:
    using QZStyle = style::QZStyle;

    QZModule() = default;
    ~QZModule() override;

    int numParams = -1;
    bool showModWasOn[4]{false, false, false, false};
    float tempoBPM = -1.f;
    float tempoCV = -100.f;  // log2 of beats per second; nothing changes it
    float tempoPhaseIncrement = 0.f;
    BrevoStorage* storage = nullptr;  // owned
    bool isCoupledToGlobalStyle = true;
    QZStyle::Style localStyle = QZStyle::LIGHT;
    QZStyle::LightColor localDisplayRegionColor = QZStyle::ORANGE;
    QZStyle::LightColor localModulationColor = QZStyle::BLUE;
    QZStyle::LightColor localControlValueColor = QZStyle::ORANGE;
    QZStyle::LightColor localPowerButtonColor = QZStyle::GREEN;
    // The engine parameter ids [first, last) the module binds; copyScenedataSubset's usual range.
    int firstEngineParamId = 0;
    int lastEngineParamId = 0;

    /** Serialises storage creation (and some modules' whole set-up) across constructors. One
     * byte: taken by exchanging 1 until the old value was 0, released by a fence and 0. */
    static std::atomic<uint8_t> qzBrevoCreateMutex;
    static void takeCreateLock();
    static void releaseCreateLock();
    /** Holds the create lock for its lifetime or until release. */
    class CreateLockGuard {
      public:
        CreateLockGuard() { takeCreateLock(); }
        ~CreateLockGuard() { release(); }
        CreateLockGuard(const CreateLockGuard&) = delete;
        CreateLockGuard& operator=(const CreateLockGuard&) = delete;
        void release() {
            if (held) releaseCreateLock();
            held = false;
        }

      private:
        bool held = true;
    };

    // Hooks of the module classes
    virtual std::string getName() = 0;
    virtual void moduleSpecificSampleRateChange() {}
    virtual bool isBipolar(int paramId) {
        (void)paramId;
        return false;
    }
    virtual float modulationDisplayValue(int paramId) {
        (void)paramId;
        return 0.f;
    }
    virtual Parameter* brevoDisplayParameterForParamId(int paramId) {
        (void)paramId;
        return nullptr;
    }
    virtual Parameter* brevoDisplayParameterForModulatorParamId(int paramId) {
        (void)paramId;
        return nullptr;
    }
    virtual json_t* makeModuleSpecificJson() { return nullptr; }
    virtual void readModuleSpecificJson(json_t* modJ) { (void)modJ; }
    void onBrevoError(const std::string& message, const std::string& title,
                      const BrevoStorage::ErrorType& type) override;

    /** The module's parameters, ports and lights, then the four "Show Mod " switches. */
    void config(int nParams, int nInputs, int nOutputs, int nLights);
    /** Builds the module's storage: data files only when a flag asks for them. */
    void setupBrevoCommon(bool loadWavetables, bool loadFxData);
    /** The two candidate user folders for sub: the patch's volume first when it is "usb:/". */
    static std::vector<ghc::filesystem::path> host_userdirs(const std::string& sub);
    static void guaranteeRackUserWavetablesDir();

    template <class T = rack::engine::SwitchQuantity>
    T* configOnOff(int paramId, float defaultValue, const std::string& name) {
        return configSwitch<T>(paramId, 0.f, 1.f, defaultValue, name, {"Off", "On"});
    }
    template <class T = rack::engine::SwitchQuantity>
    T* configOnOffNoRand(int paramId, float defaultValue, const std::string& name) {
        T* q = configOnOff<T>(paramId, defaultValue, name);
        if (q) q->randomizeEnabled = false;
        return q;
    }
    template <class T = rack::engine::ParamQuantity, class... Args>
    T* configParamNoRand(Args&&... args) {
        T* q = configParam<T>(std::forward<Args>(args)...);
        if (q) q->randomizeEnabled = false;
        return q;
    }

    /** Copies the computed names of the module's quantities into their names. */
    void snapCalculatedNames();
    /** Engine ids [from, to) of a scene into that scene's value array (audio thread). */
    void copyScenedataSubset(int scene, int from, int to);
    /** Engine ids [from, to) into the global value array (audio thread). */
    void copyGlobaldataSubset(int from, int to);

    // Shared state, sample rate
    json_t* dataToJson() override;
    void dataFromJson(json_t* rootJ) override;
    static std::string getBuildInfo();
    void onSampleRateChange() override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;

  private:
    void applySampleRate(float sampleRate);
};

}  // namespace vlk::brevoqz_rack::modules
