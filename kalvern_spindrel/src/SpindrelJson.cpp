#include "SpindrelJson.hpp"

#include <cstdint>
#include <limits>

void json_load_real(json_t* object, const char* key, float* out) {
    json_t* member = json_object_get(object, key);
    if (!json_is_number(member)) return;
    constexpr double kMax = std::numeric_limits<float>::max();
    double v = json_number_value(member);
    if (v > kMax) v = kMax;
    if (v < -kMax) v = -kMax;
    *out = static_cast<float>(v);
}

void json_load_bool(json_t* object, const char* key, bool* out) {
    json_t* member = json_object_get(object, key);
    if (!member) return;
    *out = json_is_true(member);
}

void json_load_unsigned_int(json_t* object, const char* key, unsigned* out) {
    json_t* member = json_object_get(object, key);
    if (!member) return;
    *out = static_cast<unsigned>(static_cast<uint32_t>(json_integer_value(member)));
}
