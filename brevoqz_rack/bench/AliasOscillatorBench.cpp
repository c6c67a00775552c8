// Cost of the Alias oscillator per host sample (one block is 16 samples at twice the rate, 8 host
// samples) for every wave, plain, crushed and with FM, at 1, 4 and 16 voices, mono and stereo; the
// additive table's rebuild alone; the object's size. Beside it, faust's oscillators of each wave's
// kind as many voices at twice the rate, panned and summed; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "OscillatorBenchSupport.h"
#include "dsp/AliasOscillator.h"
#include "dsp/OscillatorChoiceNames.h"

#if BREVOQZ_FAUST_PEERS
#include "FaustAlias_lf_pulsetrain_1.h"
#include "FaustAlias_lf_pulsetrain_16.h"
#include "FaustAlias_lf_pulsetrain_4.h"
#include "FaustAlias_lf_saw_1.h"
#include "FaustAlias_lf_saw_16.h"
#include "FaustAlias_lf_saw_4.h"
#include "FaustAlias_noise_1.h"
#include "FaustAlias_noise_16.h"
#include "FaustAlias_noise_4.h"
#include "FaustAlias_osc_1.h"
#include "FaustAlias_osc_16.h"
#include "FaustAlias_osc_4.h"
#endif

namespace {

using oscbench::perHostSample;
constexpr int kVoices[] = {1, 4, 16};

enum class Mode { Plain, Crush, FM };
const char* modeName(Mode m) {
    return m == Mode::Plain ? "plain" : m == Mode::Crush ? "crush" : "fm";
}

// One Alias slot driven as a VCO channel drives it, with audio in for the Audio In wave.
oscbench::VoiceRig<AliasOscillator> aliasRig(int wave, int voices, Mode mode) {
    return oscbench::VoiceRig<AliasOscillator>(ot_alias, [=](OscillatorStorage& slot, BrevoStorage& storage) {
        slot.param[AliasOscillator::ao_wave].value.i = wave;
        slot.param[AliasOscillator::ao_wrap].value.f = 0.2f;
        slot.param[AliasOscillator::ao_mask].value.f = 0.1f;
        slot.param[AliasOscillator::ao_bit_depth].value.f = mode == Mode::Crush ? 4.5f : 8.f;
        slot.param[AliasOscillator::ao_unison_voices].value.i = voices;
        for (int k = 0; k < 16; ++k) {
            storage.audioIn[0][k] = 0.2f * std::sin(0.3f * static_cast<float>(k));
            storage.audioIn[1][k] = -storage.audioIn[0][k];
        }
    });
}

void aliasBlocks(benchmark::State& state, int wave, int voices, Mode mode, bool stereo) {
    auto rig = aliasRig(wave, voices, mode);
    for (auto _ : state) {
        rig.osc->process_block(60.f, 0.1f, stereo, mode == Mode::FM, 0.1f);
        benchmark::DoNotOptimize(rig.osc->outputLeft[15]);
    }
    perHostSample(state);
}

void additiveRebuild(benchmark::State& state) {
    auto rig = aliasRig(AliasOscillator::aow_additive, 1, Mode::Plain);
    for (auto _ : state) {
        rig.osc->rebuildAdditiveTable();
        benchmark::DoNotOptimize(rig.osc->dynamicTable[37]);
    }
}

// Wave names without spaces, for benchmark filters.
std::string waveName(int wave) {
    std::string n = alias_wave_name[wave];
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
}
std::string aliasName(int wave, Mode mode, int voices, bool stereo) {
    return "Alias/" + waveName(wave) + "/" + modeName(mode) + "/voices:" + std::to_string(voices) +
           (stereo ? "/stereo" : "/mono");
}
// The faust peer of a wave: the table oscillator for the table waves.
const char* peerKind(int wave) {
    switch (wave) {
        case AliasOscillator::aow_ramp:
            return "os.lf_saw";
        case AliasOscillator::aow_pulse:
            return "os.lf_pulsetrain";
        case AliasOscillator::aow_noise:
            return "no.noise";
        default:
            return "os.osc";
    }
}
std::string faustName(const char* kind, int voices) {
    return std::string("Faust/") + kind + "/voices:" + std::to_string(voices);
}

void registerAll() {
    for (int wave = 0; wave < AliasOscillator::ao_n_waves; ++wave)
        for (Mode mode : {Mode::Plain, Mode::Crush, Mode::FM})
            for (int voices : kVoices)
                for (bool stereo : {false, true})
                    benchmark::RegisterBenchmark(
                        aliasName(wave, mode, voices, stereo).c_str(),
                        [=](benchmark::State& s) { aliasBlocks(s, wave, voices, mode, stereo); })
                        ->MinTime(0.05);
    benchmark::RegisterBenchmark("Alias/additive_rebuild", additiveRebuild)->MinTime(0.05);
#if BREVOQZ_FAUST_PEERS
    const auto peer = [](const char* kind, int voices, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(faustName(kind, voices).c_str(), fn)->MinTime(0.05);
    };
    peer("os.osc", 1, oscbench::faustBlocks<FaustAlias_osc_1>);
    peer("os.osc", 4, oscbench::faustBlocks<FaustAlias_osc_4>);
    peer("os.osc", 16, oscbench::faustBlocks<FaustAlias_osc_16>);
    peer("os.lf_saw", 1, oscbench::faustBlocks<FaustAlias_lf_saw_1>);
    peer("os.lf_saw", 4, oscbench::faustBlocks<FaustAlias_lf_saw_4>);
    peer("os.lf_saw", 16, oscbench::faustBlocks<FaustAlias_lf_saw_16>);
    peer("os.lf_pulsetrain", 1, oscbench::faustBlocks<FaustAlias_lf_pulsetrain_1>);
    peer("os.lf_pulsetrain", 4, oscbench::faustBlocks<FaustAlias_lf_pulsetrain_4>);
    peer("os.lf_pulsetrain", 16, oscbench::faustBlocks<FaustAlias_lf_pulsetrain_16>);
    peer("no.noise", 1, oscbench::faustBlocks<FaustAlias_noise_1>);
    peer("no.noise", 4, oscbench::faustBlocks<FaustAlias_noise_4>);
    peer("no.noise", 16, oscbench::faustBlocks<FaustAlias_noise_16>);
#endif
}

// Prints the runs as usual, then the ratios to the peers and the waves that miss.
class RatioReporter : public oscbench::CpuTimeReporter {
  public:
    void printRatios() const {
        std::printf(
            "\nAlias / faust peer of the same voices, processor time per host sample (goal: 1.0 or less)\n");
        std::map<std::string, int> misses;
        int compared = 0;
        for (int wave = 0; wave < AliasOscillator::ao_n_waves; ++wave)
            for (int voices : kVoices) {
                const auto f = seconds.find(faustName(peerKind(wave), voices));
                if (f == seconds.end()) continue;
                for (Mode mode : {Mode::Plain, Mode::Crush, Mode::FM})
                    for (bool stereo : {false, true}) {
                        const auto s = seconds.find(aliasName(wave, mode, voices, stereo));
                        if (s == seconds.end()) continue;
                        const double ratio = s->second / f->second;
                        ++compared;
                        std::printf("%-44s vs %-18s %6.2f%s\n", s->first.c_str(), peerKind(wave), ratio,
                                    ratio > 1.0 ? "  (miss)" : "");
                        if (ratio > 1.0) ++misses[waveName(wave)];
                    }
            }
        if (const auto r = seconds.find("Alias/additive_rebuild"); r != seconds.end())
            std::printf("additive table rebuild: %.0f ns (once every 21 blocks)\n", r->second * 1e9);
        std::printf("sizeof(AliasOscillator) = %zu bytes of %zu\n", sizeof(AliasOscillator),
                    oscillator_buffer_size);
        if (compared == 0)
            std::printf("no peer ran: no ratios\n");
        else if (misses.empty())
            std::printf("every wave within its peer's cost\n");
        else
            for (const auto& [wave, n] : misses)
                std::printf("misses: %s (%d of 18 settings)\n", wave.c_str(), n);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
