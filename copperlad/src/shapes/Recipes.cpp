#include "shapes/Recipes.hpp"

#include "common/Finite.hpp"
#include "common/Random.hpp"
#include "common/TableIndex.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace shapes {

using copperlad::finiteOr0;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kTwoTo32 = 4294967296.0;

struct RecipeParamSpec {
    double low, high;
    uint8_t rounded, stepper, linear;
};

struct RecipeSpec {
    const char* name;
    const char* group;
    int32_t salt;
    double variationLow, variationHigh;
    int32_t paramCount;
    RecipeParamSpec params[8];
};

enum Recipe {
    BOUNCE,
    SPRING,
    RATCHET,
    FLAM,
    BOWED,
    STUTTER,
    HEARTBEAT,
    HARMONICS,
    FOLDED_SINE,
    FM,
    CHIRP,
    BEATING,
    ARPEGGIO,
    RINGING_STEPS,
    STAIRCASE,
    RANDOM_NODES,
    FRACTAL_LINE,
    GLITCH,
};

// clang-format off
constexpr RecipeSpec kRecipes[kRecipeCount] = {
    {"Bounce", "Gestures", 140, 0, 1, 3, {{0.35, 0.85, 0, 0, 0}, {3, 12, 1, 0, 0}, {0, 0.6, 0, 0, 0}}},
    {"Spring", "Gestures", 134, 0.075, 1, 3, {{1.5, 14, 0, 0, 0}, {1, 10, 0, 0, 0}, {0, 1, 0, 0, 0}}},
    {"Ratchet", "Gestures", 144, 0, 1, 4,
     {{3, 16, 1, 0, 0}, {-0.8, 0.8, 0, 0, 0}, {0.35, 1, 0, 0, 0}, {1.5, 8, 0, 0, 0}}},
    {"Flam", "Gestures", 147, 0, 1, 4,
     {{0.02, 0.25, 0, 0, 0}, {1, 3, 1, 0, 0}, {0.3, 0.9, 0, 0, 0}, {2, 10, 0, 0, 0}}},
    {"Bowed", "Gestures", 51, 0.05, 1, 4,
     {{0.1, 0.5, 0, 0, 0}, {4, 20, 1, 0, 0}, {0.15, 0.4, 0, 0, 0}, {0.7, 0.95, 0, 0, 0}}},
    {"Stutter", "Gestures", 60, 0, 1, 3, {{4, 24, 1, 0, 0}, {0.2, 0.8, 0, 0, 0}, {1, 6, 0, 0, 0}}},
    {"Heartbeat", "Gestures", 60, 0, 1, 8,
     {{0.05, 0.3, 0, 0, 0}, {0.006, 0.018, 0, 0, 0}, {0.15, 0.7, 0, 0, 0}, {-0.35, 0.5, 0, 0, 0},
      {0.2, 0.45, 0, 0, 0}, {1, 4, 1, 1, 0}, {0, 0.4, 0, 0, 0}, {0, 0.6, 0, 0, 0}}},
    {"Harmonics", "Cycles", 11, 0, 0.75, 6,
     {{4, 24, 1, 0, 0}, {2, 18, 0, 0, 0}, {0.5, 4, 0, 0, 0}, {-1, 1, 0, 0, 0}, {-1, 1, 0, 0, 0},
      {0, 1, 0, 0, 0}}},
    {"Folded sine", "Cycles", 0, 0, 1, 7,
     {{3.5, 8, 0, 0, 0}, {2, 5, 1, 0, 0}, {0.2, 0.8, 0, 0, 0}, {0.6, 1, 0, 0, 0}, {2, 4, 1, 0, 0},
      {-1, 1, 0, 0, 0}, {-0.5, 0.5, 0, 0, 0}}},
    {"FM", "Cycles", 72, 0.1, 1, 5,
     {{1, 4, 1, 0, 0}, {1, 3.5, 0, 0, 0}, {-1, 1, 0, 0, 0}, {1, 9, 1, 0, 0}, {0, 1.5, 0, 0, 0}}},
    {"Chirp", "Cycles", 34, 0, 1, 5,
     {{1, 4, 0, 0, 0}, {8, 24, 0, 0, 0}, {0, 1, 0, 0, 1}, {-1, 1, 0, 0, 0}, {0.6, 1, 0, 0, 0}}},
    {"Beating", "Cycles", 116, 0, 1, 6,
     {{14, 40, 1, 0, 0}, {1, 3, 1, 0, 0}, {2, 5, 1, 0, 0}, {0.5, 1, 0, 0, 0}, {0.5, 1, 0, 0, 0},
      {1.5, 4, 0, 0, 0}}},
    {"Arpeggio", "Steps", 17, 0, 1, 4,
     {{3, 12, 1, 0, 0}, {0.4, 1, 0, 0, 0}, {0, 2, 1, 1, 0}, {0, 0.5, 0, 0, 0}}},
    {"Ringing steps", "Steps", 118, 0, 1, 3, {{2, 6, 1, 0, 0}, {2, 8, 0, 0, 0}, {3, 10, 0, 0, 0}}},
    {"Devil's staircase", "Steps", 60, 0, 1, 3, {{0.1, 0.6, 0, 0, 0}, {2, 6, 1, 0, 0}, {0.3, 0.7, 0, 0, 0}}},
    {"Random nodes", "Chaos", 127, 0, 0.8, 3, {{3, 24, 1, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}},
    {"Fractal line", "Chaos", 35, 0, 1, 2, {{0.45, 0.85, 0, 0, 0}, {4, 8, 1, 0, 0}}},
    {"Glitch", "Chaos", 114, 0, 1, 3, {{6, 24, 1, 0, 0}, {0.1, 0.6, 0, 0, 0}, {4, 16, 1, 0, 0}}},
};
// clang-format on

struct Draws {
    uint32_t g;
    uint32_t next() { return copperlad::mulberry32(g); }
    double unit() { return next() / kTwoTo32; }
    double signedUnit() { return next() * 0x1p-31 - 1.0; }
};

constexpr uint32_t saltBase(int32_t salt) {
    return (static_cast<uint32_t>(salt) + 1u) * 0x9E3779B1u;
}
constexpr uint32_t tableStart(int32_t salt) {
    return saltBase(salt) ^ 0x4DD6F2FCu;
}

double smooth(double t) {
    if (t < 0.0) return 0.0;
    if (t > 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}
double gauss(double z) {
    return std::exp(-z * z / 2.0);
}
double frac(double v) {
    return v - std::floor(v);
}
/** trunc() of a parameter, as an int (parameters are bounded; anything else counts as 0). */
int truncInt(double v) {
    return std::isfinite(v) && std::abs(v) < 1e9 ? static_cast<int>(std::trunc(v)) : 0;
}
int floorMod(int a, int n) {
    int m = a % n;
    return m < 0 ? m + n : m;
}

double heartBeat(double t, double P, double w, double Sd, double T, double Td) {
    double wT = 0.045 + 0.1 * Td;
    if (t < Td + 0.2) wT *= 1.4;
    return gauss((t - 0.2) / w) + P * gauss((t - 0.07) * 45.45454545454546) +
           T * gauss((t - (Td + 0.2)) / wT) - Sd * gauss((t - (0.2 + 2.4 * w)) / (1.2 * w)) -
           (Sd / 4.0) * gauss((t - (0.2 - 2.2 * w)) / w);
}

// Table layouts inside RecipeInstance::tables.
namespace bounce {
constexpr int kCount = 0, kStart = 1, kLength = 17, kHeight = 33, kTotal = 49;
}
namespace nodes {
constexpr int kCount = 0, kTime = 1, kValue = 29, kSlope = 57;
}
namespace glitch {
constexpr int kBound = 0, kLevel = 25, kHold = 49, kKey = 73;
}
constexpr int kChirpScale = 1025;

void randomNodeTables(RecipeInstance& r, Draws& d) {
    const auto& p = r.params;
    auto& tb = r.tables;
    double time[24], value[24];
    for (int k = 0; k < 24; ++k) {
        time[k] = d.unit();
        value[k] = d.signedUnit();
    }
    int n = std::min(truncInt(p[0]), 24);
    if (n < 1) return;
    if (truncInt(p[0]) > 1)
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && time[j - 1] > time[j]; --j) {
                std::swap(time[j - 1], time[j]);
                std::swap(value[j - 1], value[j]);
            }
    for (int k = 0; k < n; ++k) time[k] += p[1] * ((k + 0.5) / n - time[k]);
    int count = n + 4;
    double* t = &tb[nodes::kTime];
    double* v = &tb[nodes::kValue];
    double* s = &tb[nodes::kSlope];
    for (int i = 0; i < count; ++i) {
        int j = i - 2;
        int m = floorMod(j, n);
        t[i] = time[m] + std::floor(static_cast<double>(j) / n);
        v[i] = value[m];
    }
    for (int i = 0; i <= n + 2; ++i) {
        int a = std::max(i - 1, 0), b = std::min(i + 1, n + 3);
        double dt = t[b] - t[a];
        s[i] = dt > 1e-9 ? (v[b] - v[a]) / dt : 0.0;
    }
    tb[nodes::kCount] = count;
}

void fractalLineTables(RecipeInstance& r, Draws& d) {
    const auto& p = r.params;
    auto& tb = r.tables;
    double rnd[256];
    for (double& v : rnd) v = d.signedUnit();
    float f[257] = {};
    int detail = truncInt(p[1]);
    for (int level = 0; level <= 7; ++level) {
        int step = 256 >> level, half = step / 2;
        for (int mid = half; mid <= 255; mid += step) {
            double v = (static_cast<double>(f[mid - half]) + f[mid + half]) / 2.0;
            if (level < detail) v += std::pow(p[0], level) * rnd[mid];
            f[mid] = static_cast<float>(v);
        }
    }
    for (int i = 0; i < 256; ++i) tb[i] = f[i];
}

void glitchTables(RecipeInstance& r, Draws& d, const RecipeSpec& def) {
    const auto& p = r.params;
    auto& tb = r.tables;
    double weight[24];
    for (int j = 0; j < 24; ++j) {
        weight[j] = 0.3 + 0.7 * d.unit();
        tb[glitch::kLevel + j] = d.signedUnit();
        tb[glitch::kHold + j] = d.unit();
    }
    uint32_t u = copperlad::mulberry32Mix(tableStart(def.salt) + 0x2165C6DDu);
    tb[glitch::kKey] = std::trunc(u * 0.23283064365386963);
    int n = std::min(truncInt(p[0]), 24);
    if (n < 1) return;
    double total = 0.0;
    for (int j = 0; j < n; ++j) total += weight[j];
    double sum = 0.0;
    tb[glitch::kBound] = 0.0;
    for (int j = 0; j < n; ++j) {
        sum += weight[j];
        tb[glitch::kBound + j + 1] = sum / total;
    }
}

void buildTables(RecipeInstance& r) {
    const RecipeSpec& def = kRecipes[r.recipe];
    Draws d{tableStart(def.salt)};
    const auto& p = r.params;
    auto& tb = r.tables;
    switch (r.recipe) {
        case BOUNCE: {
            int n = std::min(truncInt(p[1]), 15);
            if (truncInt(p[1]) < 0) break;
            double start = 0.0;
            for (int k = 0; k <= n; ++k) {
                tb[bounce::kLength + k] = 2.0 * std::pow(p[0], k);
                tb[bounce::kHeight + k] = std::pow(p[0], 2 * k);
                tb[bounce::kStart + k] = start;
                start += tb[bounce::kLength + k];
            }
            tb[bounce::kTotal] = start;
            tb[bounce::kCount] = n + 1;
            break;
        }
        case RATCHET: {
            int n = std::min(truncInt(p[0]), 16);
            if (n < 1) break;
            double q = std::exp(1.1090354888959124 * p[1]);
            for (int k = 0; k <= n; ++k) tb[k] = std::pow(static_cast<double>(k) / n, q);
            break;
        }
        case HARMONICS:
            for (int h = 1; h <= 24; ++h) {
                double balance = 1.0;
                if (h % 2 == 1 && p[4] > 0.0) balance = 1.0 - p[4];
                if (h % 2 == 0 && p[4] < 0.0) balance = 1.0 + p[4];
                double z = (h - p[1]) / p[2];
                double weight = h == 1 ? 1.0 : (0.15 / h + 0.6 * std::exp(-z * z / 2.0)) * balance;
                tb[h - 1] = weight * (1.0 + d.next() / kTwoTo32) / 2.0;
                tb[24 + h - 1] = d.next() * kTwoPi / kTwoTo32;
            }
            break;
        case BEATING:
            tb[0] = d.next() * kTwoPi / kTwoTo32;
            tb[1] = d.next() * kTwoPi / kTwoTo32;
            break;
        case ARPEGGIO: {
            int n = std::min(truncInt(p[0]), 12);
            if (n < 1) break;
            int pattern = truncInt(p[2]);
            double last = n > 1 ? n - 1.0 : 1.0;
            for (int k = 0; k < n; ++k) {
                if (pattern == 0)
                    tb[k] = 0.5 + p[1] * (k / last - 0.5);
                else if (pattern == 1)
                    tb[k] = 0.5 + p[1] * (0.5 - std::abs(2.0 * k / n - 1.0));
                else
                    tb[k] = 0.5 + p[1] * (0.5 - k / last);
            }
            break;
        }
        case RINGING_STEPS:
            for (int j = 0; j < 6; ++j) tb[j] = 0.8 * d.signedUnit();
            break;
        case RANDOM_NODES:
            randomNodeTables(r, d);
            break;
        case FRACTAL_LINE:
            fractalLineTables(r, d);
            break;
        case GLITCH:
            glitchTables(r, d, def);
            break;
        default:
            break;
    }
}

}  // namespace

const char* recipeName(int index) {
    return kRecipes[index >= 0 && index < kRecipeCount ? index : 0].name;
}

void recipeVals(int index, double variation, double drift, int64_t seed, double out[8]) {
    const RecipeSpec& def = kRecipes[index >= 0 && index < kRecipeCount ? index : 0];
    for (int i = 0; i < 8; ++i) out[i] = 0.0;
    double v = variation > 0.0 ? std::min(variation, 1.0) : 0.0;  // NaN gives 0
    double l = def.variationLow + v * (def.variationHigh - def.variationLow);
    double m = drift > 0.0 ? std::min(drift, 1.0) : 0.0;

    double o = l;
    for (int i = 0; i < def.paramCount; ++i) {
        const RecipeParamSpec& ps = def.params[i];
        if (!ps.stepper) continue;
        double span = ps.high - ps.low;
        double s = l * (span + 1.0);
        o = s - std::min(span, std::floor(s));
    }

    Draws path{0xF2050967u ^ saltBase(def.salt)};
    const uint32_t seedPart = static_cast<uint32_t>(static_cast<uint64_t>(seed)) * 0x9E3779B1u + 0xD5A8B785u;
    const uint32_t saltPart = static_cast<uint32_t>(10 + 31 * def.salt) * 0x27D4EB2Du;
    for (int i = 0; i < def.paramCount; ++i) {
        const RecipeParamSpec& ps = def.params[i];
        double span = ps.high - ps.low;
        double a = 1.0, b = 0.5;
        if (def.salt != 0) {
            b = path.next() / kTwoTo32;
            double sign = path.next() >= 0x80000000u ? 1.0 : -1.0;
            double width = 0.5 + path.next() / 8589934592.0;
            a = sign * width;
        }
        double value;
        if (ps.stepper) {
            value = std::min(ps.high, ps.low + std::floor((span + 1.0) * l));
        } else if (ps.linear) {
            value = ps.low + span * l;
        } else {
            double half = std::abs(a) / 2.0;
            double f = std::clamp(b, half, 1.0 - half);
            double g = f + (o - 0.5) * a;
            if (m > 0.0) {
                uint32_t h = seedPart ^ (0x00F52FD2u + static_cast<uint32_t>(i) * 0x165667B1u) ^ saltPart;
                g += 0.6 * m * (mixBits(h) / kTwoTo32 - 0.5);
                g = std::clamp(g, 0.0, 1.0);
            }
            value = ps.low + g * span;
            if (ps.rounded) {
                double fl = std::floor(value);
                value = value - fl >= 0.5 ? fl + 1.0 : fl;
            }
        }
        out[i] = value;
    }
}

void buildRecipeTables(RecipeInstance& r, int index, double variation, double drift, int64_t seed) {
    r.recipe = index >= 0 && index < kRecipeCount ? index : 0;
    r.gain = 1.0;
    recipeVals(r.recipe, variation, drift, seed, r.params.data());
    r.tables.fill(0.0);
    buildTables(r);
}

int recipeTableSteps(const RecipeInstance& r) {
    return r.recipe == CHIRP ? 1024 : 0;
}

void recipeTableStep(RecipeInstance& r, int i) {
    if (r.recipe != CHIRP || i < 0 || i > 1023) return;
    const auto& p = r.params;
    auto& T = r.tables;
    double k = std::exp(1.0986122886681098 * p[3]);
    double t = (i + 0.5) / 1024.0;
    double a = std::pow(1.0 - std::abs(2.0 * t - 1.0), k);
    double b = std::pow(t, k);
    double c = p[2] < 0.5 ? b + 2.0 * p[2] * (a - b) : a + (2.0 * p[2] - 1.0) * (1.0 - a - b);
    double rate = p[0] + (p[1] - p[0]) * c;
    T[i + 1] = T[i] + rate / 1024.0;
    if (i == 1023) {
        double total = T[1024];
        double whole = std::max(1.0, std::floor(total + 0.5));
        T[kChirpScale] = total > 0.0 ? whole / total : 1.0;
    }
}

void buildRecipe(RecipeInstance& r, int index, double variation, double drift, int64_t seed) {
    buildRecipeTables(r, index, variation, drift, seed);
    for (int i = 0; i < recipeTableSteps(r); ++i) recipeTableStep(r, i);
    double peak = 0.0;
    for (int i = 0; i < 512; ++i) peak = std::max(peak, std::abs(r.raw(i / 512.0)));
    r.gain = peak > 0.001 ? 1.0 / peak : 1.0;
}

double RecipeInstance::eval(double x) const {
    double v = raw(x) * gain;
    return finiteOr0(v);
}

namespace {

double bounceAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int count = static_cast<int>(tb[bounce::kCount]);
    if (count < 1) return -1.0;
    double t = x * tb[bounce::kTotal];
    for (int k = 0; k < count; ++k) {
        double start = tb[bounce::kStart + k], length = tb[bounce::kLength + k];
        if (t < start + length) {
            double u = (t - start) / length;
            double w = (2.0 * u - 1.0) * (2.0 * u - 1.0);
            double base = w >= 1.0 ? 0.0 : 1.0 - w;
            return 2.0 * tb[bounce::kHeight + k] * std::pow(base, 1.0 - p[2]) - 1.0;
        }
    }
    return -1.0;
}

double springAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    double c = std::cos(kTwoPi * p[0] * x), s = std::sin(kTwoPi * p[0] * x);
    return std::exp(-p[1] * x) * (c + p[2] * (s - c));
}

double ratchetAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int n = truncInt(p[0]);
    if (n < 1) return -1.0;
    int last = std::min(n, 16);
    for (int k = 0; k < last; ++k) {
        if (x < tb[k + 1]) {
            double u = (x - tb[k]) / (tb[k + 1] - tb[k]);
            double level = last > 1 ? std::pow(p[2], static_cast<double>(k) / (last - 1)) : 1.0;
            double attack = u < 0.03 ? 33.333333333333336 * u : 1.0;
            return 2.0 * level * attack * std::exp(-p[3] * u) - 1.0;
        }
    }
    return -1.0;
}

double flamAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    int g = truncInt(p[1]);
    if (g < 0) return -1.0;
    double most = 0.0;
    for (int i = 0; i <= g; ++i) {
        double t = i * p[0];
        if (x < t) continue;
        double d = x - t;
        double attack = d < 0.004 ? 250.0 * d : 1.0;
        double e = i < g ? attack * p[2] * std::exp(-4.0 * p[3] * d) : attack * std::exp(-p[3] * d);
        most = std::max(most, e);
    }
    return 2.0 * most - 1.0;
}

double bowedAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    double a = smooth(x / p[0]);
    double rel = x > p[3] ? 1.0 - smooth((x - p[3]) / (1.0 - p[3])) : 1.0;
    double depth = p[2] * smooth((x - p[0]) / (p[3] - p[0]));
    double v = a * rel * (1.0 + depth * (std::sin(kTwoPi * p[1] * x) - 1.0));
    if (v < 0.0) return -1.0;
    if (v > 1.0) return 1.0;
    return 2.0 * v - 1.0;
}

double stutterAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    return p[1] <= frac(x * p[0]) ? -1.0 : 2.0 * std::exp(-p[2] * x) - 1.0;
}

double heartbeatAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    int n = truncInt(p[5]);
    if (n < 1) return 0.0;
    double w = std::max(p[1], 0.004 * n);
    auto beat = [&](double t) {
        return t >= -0.15 && t <= 1.3 ? heartBeat(t, p[0], w, p[2], p[3], p[4]) : 0.0;
    };
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        bool odd = i % 2 == 1;
        double start = odd ? (i - p[6]) / n : static_cast<double>(i) / n;
        double weight = odd ? 1.0 - p[7] : 1.0;
        double L = frac(x - start) * n;
        sum += weight * (beat(L) + beat(L - n));
    }
    return sum;
}

double harmonicsAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int n = truncInt(p[0]);
    if (n < 1) return 0.0;
    int m = std::min(n, 24);
    double s = std::sin(std::numbers::pi * x);
    s *= s;
    if (p[3] < 0.0) s = 1.0 - s;
    double V = 1.0 + (n + 1) * s;
    double sum = 0.0, B = 1.0;
    for (int k = 1; k <= m; ++k) {
        sum += tb[k - 1] * B * std::sin(kTwoPi * k * x + p[5] * tb[24 + k - 1]);
        double f = 0.5 + 0.5 * (V - (k + 1));
        double H = f < 0.0 ? -1.0 : f > 1.0 ? 0.0 : f * f * (3.0 - 2.0 * f) - 1.0;
        B = 1.0 + std::abs(p[3]) * H;
    }
    return sum;
}

double foldedSineAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    double f = frac(x * p[4]);
    double k = 0.5 + 0.35 * p[5];
    double u = f < k ? 0.5 * f / k : 0.5 + 0.5 * (f - k) / (1.0 - k);
    double su = std::sin(std::numbers::pi * u);
    double env = 1.0 + p[3] * (su * su - 1.0);
    return env * std::sin(env * p[0] * (std::numbers::pi / 2.0) *
                          (std::sin(kTwoPi * x) + p[6] + p[2] * std::sin(kTwoPi * p[1] * x)));
}

double fmAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    double c = 0.5 + 0.5 * std::abs(p[2]);
    if (p[2] < 0.0) c = -c;
    double env = c >= 0.0 ? 1.0 - c * (1.0 - x) : 1.0 + c * x;
    return (0.3 + 0.7 * env) *
           std::sin(kTwoPi * x +
                    p[1] * env * std::sin(kTwoPi * p[0] * x + p[4] * std::sin(kTwoPi * p[3] * x)));
}

double chirpAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    double pos = 1024.0 * x;
    double fl = std::floor(pos);
    int j;
    double r;
    if (fl < 0.0) {
        j = 0;
        r = pos;
    } else {
        j = copperlad::tableIndex(fl, 1023);
        r = pos - j;
    }
    double phi = tb[j] + r * (tb[j + 1] - tb[j]);
    return std::sin(kTwoPi * tb[kChirpScale] * phi) * (1.0 + p[4] * (std::sin(std::numbers::pi * x) - 1.0));
}

double beatingAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    double h = std::sin(kTwoPi * p[0] * x);
    double o = std::sin(kTwoPi * (p[0] + p[1]) * x + tb[0]);
    double w = std::sin(kTwoPi * (p[0] + p[1] * p[2]) * x + tb[1]);
    double bv = (h + p[3] * (o + w)) / (1.0 + 2.0 * p[3]);
    return bv + p[4] * (2.0 * std::pow(std::abs(bv), p[5]) - 1.0 - bv);
}

double arpeggioAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int n = std::min(truncInt(p[0]), 12);
    if (n < 1) return 0.0;
    double pos = x * n;
    int i = floorMod(static_cast<int>(std::floor(pos)), n);
    double v = tb[i];
    double fp = frac(pos);
    if (p[3] > 0.0 && fp > 1.0 - p[3]) v += smooth((fp + p[3] - 1.0) / p[3]) * (tb[(i + 1) % n] - v);
    return 2.0 * v - 1.0;
}

double ringingStepsAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int n = std::min(truncInt(p[0]), 6);
    if (n < 1) return 0.0;
    double pos = x * n;
    double r = frac(pos);
    int i = floorMod(static_cast<int>(std::floor(pos)), n);
    int prev = (i + n - 1) % n;
    return tb[i] + std::exp(-p[2] * r) * std::cos(kTwoPi * p[1] * r) * (tb[prev] - tb[i]);
}

double staircaseAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    double a = (1.0 - p[0]) / 2.0;
    int n = truncInt(p[1]);
    if (n == 0) return 2.0 * x - 1.0;
    double acc = 0.0, scale = 1.0, y = x;
    for (int i = 0; i < n; ++i) {
        if (y < a) {
            y = y / a;
            scale *= p[2];
        } else {
            acc += scale * p[2];
            if (y < 1.0 - a) return 2.0 * acc - 1.0;
            y = (y - (1.0 - a)) / a;
            scale *= 1.0 - p[2];
        }
    }
    return 2.0 * (acc + y * scale) - 1.0;
}

double randomNodesAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int c = static_cast<int>(tb[nodes::kCount]);
    const double* t = &tb[nodes::kTime];
    const double* v = &tb[nodes::kValue];
    const double* s = &tb[nodes::kSlope];
    if (c < 1) return 0.0;
    if (c == 1) return v[0];
    int k = c - 2;
    for (int i = 0; i <= c - 2; ++i)
        if (x < t[i + 1]) {
            k = i;
            break;
        }
    double dt = t[k + 1] - t[k];
    if (dt <= 1e-9) return v[k + 1];
    double f = std::clamp((x - t[k]) / dt, 0.0, 1.0);
    double lin = v[k] + f * (v[k + 1] - v[k]);
    if (p[2] < 0.5) return v[k] + 2.0 * p[2] * f * (v[k + 1] - v[k]);
    double f2 = f * f, f3 = f2 * f;
    double hc = (2 * f3 - 3 * f2 + 1) * v[k] + (3 * f2 - 2 * f3) * v[k + 1] +
                dt * ((f3 - 2 * f2 + f) * s[k] + (f3 - f2) * s[k + 1]);
    return lin + (2.0 * p[2] - 1.0) * (hc - lin);
}

double fractalLineAt(const RecipeInstance& shape, double x) {
    const auto& tb = shape.tables;
    double pos = 256.0 * x;
    int j = floorMod(static_cast<int>(std::floor(pos)), 256);
    return tb[j] + frac(pos) * (tb[(j + 1) % 256] - tb[j]);
}

double glitchAt(const RecipeInstance& shape, double x) {
    const auto& p = shape.params;
    const auto& tb = shape.tables;
    int n = std::min(truncInt(p[0]), 24);
    if (n < 1) return 0.0;
    const double* bound = &tb[glitch::kBound];
    int j = -1;
    for (int i = 0; i < n; ++i)
        if (x < bound[i + 1]) {
            j = i;
            break;
        }
    if (j < 0) return tb[glitch::kLevel + n - 1];
    if (tb[glitch::kHold + j] >= p[1]) return tb[glitch::kLevel + j];
    double cell = std::floor(p[2] * (x - bound[j]) / (bound[j + 1] - bound[j]));
    uint32_t key = static_cast<uint32_t>(static_cast<int64_t>(tb[glitch::kKey]));
    uint32_t cellBits =
        std::isfinite(cell) ? static_cast<uint32_t>(static_cast<int64_t>(std::clamp(cell, -1e9, 1e9))) : 0u;
    uint32_t h = (key * 0x27D4EB2Du) ^ (0x00F52FD2u + static_cast<uint32_t>(j) * 0x165667B1u) ^
                 (0xD5A8B785u + cellBits * 0x9E3779B1u);
    return mixBits(h) * 0x1p-31 - 1.0;
}

using RawShape = double (*)(const RecipeInstance&, double);
// One evaluator per recipe, in the order of the Recipe enumeration.
constexpr RawShape kRawShapes[kRecipeCount] = {
    bounceAt,    springAt,       ratchetAt,    flamAt,        bowedAt,       stutterAt,
    heartbeatAt, harmonicsAt,    foldedSineAt, fmAt,          chirpAt,       beatingAt,
    arpeggioAt,  ringingStepsAt, staircaseAt,  randomNodesAt, fractalLineAt, glitchAt};

}  // namespace

double RecipeInstance::raw(double x) const {
    x = finiteOr0(x);
    if (recipe < 0 || recipe >= kRecipeCount) return 0.0;
    return kRawShapes[recipe](*this, x);
}

}  // namespace shapes
