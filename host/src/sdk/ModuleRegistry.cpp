#include <DevaZazivi/ModuleRegistry.hpp>

#include <rack/logger.hpp>

#include <mutex>

namespace DevaZazivi {

namespace {

// Plug-ins register from their init, on the host's main thread; the lock only guards against a
// plug-in that does so from elsewhere.
std::mutex registryMutex;

std::vector<NativeModuleRecord>& records() {
    static std::vector<NativeModuleRecord> list;
    return list;
}

}  // namespace

bool register_module(std::string_view brand, std::string_view slug, ModuleFactory factory,
                     ModuleInfoView info, std::string_view faceplate) {
    std::string brandText(brand);
    std::string slugText(slug);
    if (brand.empty() || slug.empty() || !factory || info.indices.size() != info.elements.size()) {
        WARN("Refused native module \"%s/%s\": incomplete registration", brandText.c_str(), slugText.c_str());
        return false;
    }
    std::lock_guard lock(registryMutex);
    for (const auto& r : records()) {
        if (r.brand == brand && r.slug == slug) {
            WARN("Refused native module \"%s/%s\": registered twice", brandText.c_str(), slugText.c_str());
            return false;
        }
    }
    NativeModuleRecord record;
    record.brand = std::move(brandText);
    record.slug = std::move(slugText);
    record.factory = std::move(factory);
    record.description = std::string(info.description);
    record.width_hp = info.width_hp;
    record.elements.assign(info.elements.begin(), info.elements.end());
    record.indices.assign(info.indices.begin(), info.indices.end());
    record.bypass_routes.assign(info.bypass_routes.begin(), info.bypass_routes.end());
    record.faceplate = std::string(faceplate);
    for (const auto& e : record.elements) {
        auto c = ElementCount::count(e);
        record.counts.num_params = uint8_t(record.counts.num_params + c.num_params);
        record.counts.num_lights = uint8_t(record.counts.num_lights + c.num_lights);
        record.counts.num_inputs = uint8_t(record.counts.num_inputs + c.num_inputs);
        record.counts.num_outputs = uint8_t(record.counts.num_outputs + c.num_outputs);
    }
    records().push_back(std::move(record));
    return true;
}

namespace NativeModules {

const std::vector<NativeModuleRecord>& all() {
    return records();
}

const NativeModuleRecord* find(std::string_view brand, std::string_view slug) {
    std::lock_guard lock(registryMutex);
    for (const auto& r : records())
        if (r.brand == brand && r.slug == slug) return &r;
    return nullptr;
}

void truncate(size_t count) {
    std::lock_guard lock(registryMutex);
    if (records().size() > count) records().resize(count);
}

}  // namespace NativeModules

}  // namespace DevaZazivi
