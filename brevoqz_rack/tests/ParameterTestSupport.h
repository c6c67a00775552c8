#pragma once
// Helpers of the parameter tests: parameters of a control type and an engine storage whose user
// defaults the test sets in memory.

#include <memory>
#include <string>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "Parameter.h"
#include "UserDefaults.h"

namespace paramtest {
inline Parameter typed(int ctype, float v = 0.f) {
    Parameter p;
    p.set_type(ctype);
    if (p.valtype == valtype_float)
        p.value.f = v;
    else
        p.value.i = static_cast<int>(v);
    return p;
}

// A storage without data files; its patch is complete.
inline std::unique_ptr<BrevoStorage> makeStorage() {
    BrevoStorageConfig config;
    config.dataPath = BrevoStorage::skipPatchLoadDataPathSentinel;
    return std::make_unique<BrevoStorage>(config);
}

inline void setUserDefault(BrevoStorage& s, Brevo::Storage::DefaultKey key, int v) {
    using Value = Brevo::Storage::UserDefaultsProvider::UserDefaultValue;
    Value value;
    value.type = Value::ud_int;
    value.keystring = Brevo::Storage::defaultKeyToString(key);
    value.key = key;
    value.value = std::to_string(v);
    s.userDefaultsProvider->values[key] = value;
}
}  // namespace paramtest
