#pragma once
// A wavetable: frames (single cycles) of equal length, each held as floats and as 16-bit integers at
// the full length and at successive half-length mip levels, so a player picks the level that suits
// its pitch. `wt_header` is the one definition of the 12-byte header shared by ".wt" files, the WAV
// reader and the VCO module's saved state.
#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct wt_header {
    char tag[4];        // "dorx" in a ".wt" file, zero elsewhere; the builder ignores it
    int32_t n_samples;  // samples per frame
    int16_t n_tables;   // frames
    uint16_t flags;     // wtflags
};
#pragma pack(pop)
static_assert(sizeof(wt_header) == 12, "the header is stored data");

enum wtflags : uint16_t {
    wtf_is_sample = 1,    // frames are one continuous sample: mip levels filter across frame edges
    wtf_int16 = 4,        // 16-bit signed data (else 32-bit float)
    wtf_int16_is_16 = 8,  // with wtf_int16: full scale 32768 (else 16384)
};

constexpr int max_mipmap_levels = 16;
constexpr int max_subtables = 512;
constexpr int max_wtable_samples = 4096;
constexpr int min_F32_tables = 3;
// 16-bit frames carry four guard samples on each side for an 8-point interpolator.
constexpr int FIRipol_N = 8;
constexpr int FIRoffsetI16 = FIRipol_N >> 1;

class Wavetable {
  public:
    Wavetable();
    ~Wavetable();
    Wavetable(const Wavetable&) = delete;
    Wavetable& operator=(const Wavetable&) = delete;

    /** Builds the tables from data laid out as in a ".wt" file; false (and nothing changed, unless
        the blocks had to grow and could not) when the header is outside the limits. */
    bool BuildWT(void* data, wt_header& header, bool append_silence);
    /** Recomputes mip levels 1 and up from level 0. */
    void MipMapWT();

    /** Elements each of the two sample blocks needs for `frames` frames of `n_samples` samples. */
    static size_t requiredElements(int n_samples, int frames);

    bool has_been_built{false};
    int n_samples{0};
    int n_tables{0};
    int n_samples_log2{0};
    int flags{0};
    float inv_n_samples{0.f};
    float* float_tables[max_mipmap_levels][max_subtables]{};
    int16_t* int16_tables[max_mipmap_levels][max_subtables]{};
    size_t allocated_elements{0};
    float* float_data{nullptr};
    int16_t* int16_data{nullptr};
    int current_index{-1};
    int queued_index{-1};
    bool display_needs_refresh{true};
    std::string queued_path;
    std::string current_path;
    int untagged_frame_size{-1};

  private:
    void releaseBlocks();
    // Start of level l in the float block and in the 16-bit block, for `tables` frames.
    size_t floatLevelStart(int level, int tables) const;
    size_t int16LevelStart(int level, int tables) const;
};
