#pragma once
// The recipe library: eighteen parametric one-cycle shapes. A recipe index, a variation position, a
// drift amount and a seed (the cycle number) make a RecipeInstance: parameters, precomputed tables
// and a normalisation gain, after which evaluation is cheap and stateless. Plain values only: no
// heap memory, so an instance can be copied byte for byte.
#include <array>
#include <cstdint>

namespace shapes {

inline constexpr int kRecipeCount = 18;

/** The integer finaliser the recipes and the shape generators hash their draws with. */
constexpr uint32_t mixBits(uint32_t h) {
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

struct RecipeInstance {
    int32_t recipe = 0;
    std::array<double, 8> params{};
    double gain = 1.0;
    // One layout per recipe; the largest is the chirp's phase integral (1025 values and its scale).
    std::array<double, 1026> tables{};

    /** The unnormalised value at phase x in [0, 1); a non-finite x counts as 0. */
    double raw(double x) const;
    /** raw(x) x gain, or 0 when that is not finite. */
    double eval(double x) const;
};

const char* recipeName(int index);
/** The eight parameter values of a recipe at a variation, drift and seed (unused slots 0). */
void recipeVals(int index, double variation, double drift, int64_t seed, double out[8]);
/** Parameters and tables; of the chirp's phase table only the start (see recipeTableStep). */
void buildRecipeTables(RecipeInstance& r, int index, double variation, double drift, int64_t seed);
/** How many deferred table steps the instance needs: 1024 for the chirp, else 0. */
int recipeTableSteps(const RecipeInstance& r);
/** Deferred table step i (0..1023), in increasing order after buildRecipeTables. */
void recipeTableStep(RecipeInstance& r, int i);
/** The tables, every deferred step and the gain, at once. */
void buildRecipe(RecipeInstance& r, int index, double variation, double drift, int64_t seed);

}  // namespace shapes
