#include "framework/QZModule.h"

#include <cmath>
#include <filesystem>
#include <new>

#include <DevaZazivi/Patch.hpp>

#include "framework/BrevoBuildInfo.h"
#include "BrevoPatch.h"
#include "framework/CalculatedName.h"

namespace vlk::brevoqz_rack::modules {

std::atomic<uint8_t> QZModule::qzBrevoCreateMutex{0};

void QZModule::takeCreateLock() {
    while (qzBrevoCreateMutex.exchange(1, std::memory_order_acquire) != 0) {
    }
}

void QZModule::releaseCreateLock() {
    std::atomic_thread_fence(std::memory_order_release);
    qzBrevoCreateMutex.store(0, std::memory_order_relaxed);
}

namespace {
// The storage's tables are read four lanes at a time; the 32-bit target's allocator only promises
// 8 bytes, so the storage is placed on a 16-byte boundary explicitly.
constexpr std::align_val_t storageAlignment{16};

BrevoStorage* createStorage(const BrevoStorageConfig& config) {
    void* memory = ::operator new(sizeof(BrevoStorage), storageAlignment);
    try {
        return new (memory) BrevoStorage(config);
    } catch (...) {
        ::operator delete(memory, storageAlignment);
        throw;
    }
}

void destroyStorage(BrevoStorage* storage, BrevoStorage::ErrorListener* listener) {
    if (!storage) return;
    storage->errorListeners.erase(listener);
    storage->~BrevoStorage();
    ::operator delete(storage, storageAlignment);
}
}  // namespace

QZModule::~QZModule() {
    destroyStorage(storage, this);
}

void QZModule::onBrevoError(const std::string& message, const std::string& title,
                            const BrevoStorage::ErrorType& type) {
    (void)type;
    WARN("Brevo Reported an Error");
    WARN("%s", title.c_str());
    WARN("%s", message.c_str());
}

void QZModule::config(int nParams, int nInputs, int nOutputs, int nLights) {
    numParams = nParams;
    Module::config(nParams + 4, nInputs, nOutputs, nLights);
    for (int k = 1; k <= 4; ++k)
        configSwitch(nParams + k - 1, 0.f, 1.f, 0.f, "Show Mod " + std::to_string(k), {"Off", "On"});
}

std::vector<ghc::filesystem::path> QZModule::host_userdirs(const std::string& sub) {
    const bool usbFirst = DevaZazivi::Patch::get_volume() == "usb:/";
    const std::string first = usbFirst ? "usb:/" : "sdc:/";
    const std::string second = usbFirst ? "sdc:/" : "usb:/";
    return {ghc::filesystem::path(first + sub), ghc::filesystem::path(second + sub)};
}

void QZModule::guaranteeRackUserWavetablesDir() {
    const std::string volume(DevaZazivi::Patch::get_volume());
    std::string root;
    if ((volume == "sdc:/" || volume == "usb:/") && ghc::filesystem::exists(volume))
        root = volume;
    else
        root = ghc::filesystem::exists("sdc:/") ? "sdc:/" : "usb:/";
    const std::string folder = root + "BrevoQZRack/UserWavetables";

    std::error_code existsError;
    if (ghc::filesystem::exists(folder, existsError)) return;
    // The creation's own error is the one worth logging: the existence test's only says that the
    // folder was not there.
    std::error_code createError;
    std::filesystem::create_directories(std::filesystem::u8path(folder), createError);
    if (createError) INFO("Failed to create FS Dir: %s: %s", folder.c_str(), createError.message().c_str());
}

void QZModule::setupBrevoCommon(bool loadWavetables, bool loadFxData) {
    BrevoStorageConfig config;
    config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
    config.createUserDirectories = false;
    config.scanWavetablesAndPatches = true;
    if (loadWavetables || loadFxData) {
        config.dataPath = rack::asset::plugin(pluginInstance, "build/brevo-data/");
        config.extraContentPaths = host_userdirs("BrevoQZRack/BrevoQZRack_ExtraContent");
        guaranteeRackUserWavetablesDir();
        config.extraUserWavetablePaths = host_userdirs("BrevoQZRack/UserWavetables");
        config.scanWavetablesAndPatches = loadWavetables;
    }

    INFO("[BrevoQZRack] Instance: Module=%s BuildInfo=%s", getName().c_str(), getBuildInfo().c_str());

    BrevoStorage* fresh = createStorage(config);
    destroyStorage(storage, this);
    storage = fresh;
    storage->errorListeners.insert(this);

    // Errors the storage met while it had no listener, in the order it met them.
    storage->errorQueueLock.lock();
    for (const auto& [message, title, type] : storage->errorQueue) onBrevoError(message, title, type);
    storage->errorQueue.clear();
    storage->errorQueueLock.unlock();

    BrevoPatch& patch = storage->getPatch();
    patch.init_default_values();
    patch.copy_globaldata(patch.value_block + value_block_global_offset);
    patch.copy_scenedata(patch.value_block, 0);
    patch.copy_scenedata(patch.value_block + n_scene_params, 1);

    onSampleRateChange();
}

void QZModule::snapCalculatedNames() {
    for (rack::engine::ParamQuantity* q : paramQuantities)
        if (auto* named = dynamic_cast<CalculatedName*>(q)) q->name = named->getCalculatedName();
}

void QZModule::copyScenedataSubset(int scene, int from, int to) {
    BrevoPatch& patch = storage->getPatch();
    pdata* out = patch.value_block + scene * n_scene_params;
    const int first = patch.scene_first_id[scene];
    for (int i = from; i < to; ++i) out[i - first] = patch.parameter_list[i]->value;
}

void QZModule::copyGlobaldataSubset(int from, int to) {
    BrevoPatch& patch = storage->getPatch();
    pdata* out = patch.value_block + value_block_global_offset;
    for (int i = from; i < to; ++i) out[i] = patch.parameter_list[i]->value;
}

json_t* QZModule::dataToJson() {
    json_t* shared = json_object();
    json_object_set_new(shared, "streamingVersion", json_integer(1));
    json_object_set_new(shared, "buildInfo", json_string(getBuildInfo().c_str()));
    json_object_set_new(shared, "isCoupledToGlobalStyle", json_boolean(isCoupledToGlobalStyle));
    json_object_set_new(shared, "localStyle", json_integer(localStyle));
    json_object_set_new(shared, "localDisplayRegionColor", json_integer(localDisplayRegionColor));
    json_object_set_new(shared, "localModulationColor", json_integer(localModulationColor));
    json_object_set_new(shared, "localControlValueColor", json_integer(localControlValueColor));
    json_object_set_new(shared, "localPowerButtonColor", json_integer(localPowerButtonColor));

    json_t* specific = makeModuleSpecificJson();
    json_t* root = json_object();
    json_object_set_new(root, "qzshared", shared);
    if (specific) json_object_set_new(root, "modulespecific", specific);
    return root;
}

void QZModule::dataFromJson(json_t* rootJ) {
    if (json_t* shared = json_object_get(rootJ, "qzshared")) {
        auto colour = [&](const char* key, QZStyle::LightColor& field) {
            if (json_t* v = json_object_get(shared, key))
                field = static_cast<QZStyle::LightColor>(static_cast<uint32_t>(json_integer_value(v)));
        };
        if (json_t* v = json_object_get(shared, "isCoupledToGlobalStyle"))
            isCoupledToGlobalStyle = json_is_true(v);
        if (json_t* v = json_object_get(shared, "localStyle"))
            localStyle = static_cast<QZStyle::Style>(static_cast<uint16_t>(json_integer_value(v)));
        colour("localDisplayRegionColor", localDisplayRegionColor);
        colour("localModulationColor", localModulationColor);
        colour("localControlValueColor", localControlValueColor);
        colour("localPowerButtonColor", localPowerButtonColor);
    }
    if (json_t* specific = json_object_get(rootJ, "modulespecific")) readModuleSpecificJson(specific);
}

std::string QZModule::getBuildInfo() {
    char text[1023];
    std::snprintf(text, sizeof(text), "os:%s brevo:%s buildtime=%s %s", "unknown", Brevo::Build::GitHash,
                  __DATE__, __TIME__);
    return text;
}

void QZModule::onSampleRateChange() {
    applySampleRate(APP->engine ? APP->engine->getSampleRate() : 48000.f);
}

void QZModule::onSampleRateChange(const SampleRateChangeEvent& e) {
    applySampleRate(e.sampleRate);
}

void QZModule::applySampleRate(float sr) {
    if (!storage) return;
    storage->setSamplerate(sr);
    storage->init_tables();
    tempoPhaseIncrement = std::pow(2.f, tempoCV) * storage->sampleRateInv;
    tempoBPM = 60.f / ((1.f / tempoPhaseIncrement) / sr);
    tempoBPM = std::max(std::min(tempoBPM, 1024.f), 1.f);
    const float ratio = tempoBPM / 120.f;
    storage->setTempoSyncRatios(ratio, 1.f / ratio);
    moduleSpecificSampleRateChange();
}

}  // namespace vlk::brevoqz_rack::modules
