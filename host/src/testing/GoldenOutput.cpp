#include "zazivi/testing/GoldenOutput.hpp"

#include "PatchDocument.hpp"
#include "PluginCatalog.hpp"
#include "RunningPatch.hpp"

#include <rack/random.hpp>
#include <zazivi/Xorshift32.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PinnedValue.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace zazivi::testing {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

inline uint64_t fold(uint64_t hash, uint32_t word) {
    return (hash ^ word) * kFnvPrime;
}

inline uint32_t bitsOf(float v) {
    uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

std::string hex(uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

// "<name> <hash> <hash> ..." per line; '#' starts a comment line.
std::map<std::string, std::vector<std::string>> parseDigest(const std::string& text) {
    std::map<std::string, std::vector<std::string>> streams;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream hashes(line.substr(colon + 1));
        std::vector<std::string>& blocks = streams[line.substr(0, colon)];
        for (std::string h; hashes >> h;) blocks.push_back(h);
    }
    return streams;
}

}  // namespace

void OutputDigest::watch(const rack::engine::Module& module, const std::string& label) {
    for (int i = 0; i < module.getNumOutputs(); ++i)
        streams_.push_back({label + " output " + std::to_string(i), &module, i, kFnvOffset, {}});
    if (module.getNumLights() > 0) streams_.push_back({label + " lights", &module, -1, kFnvOffset, {}});
}

void OutputDigest::sample() {
    ++frames_;
    const bool lightFrame = frames_ % kLightFrames == 0;
    for (Stream& s : streams_) {
        if (s.output >= 0) {
            const rack::engine::Output& out = s.module->outputs[size_t(s.output)];
            const int channels = out.getChannels();
            s.hash = fold(s.hash, uint32_t(channels));
            for (int c = 0; c < channels; ++c) s.hash = fold(s.hash, bitsOf(out.voltages[c]));
        } else if (lightFrame) {
            for (const rack::engine::Light& light : s.module->lights)
                s.hash = fold(s.hash, bitsOf(light.getBrightness()));
        }
        if (frames_ % kBlockFrames == 0) {
            s.blocks.push_back(s.hash);
            s.hash = kFnvOffset;
        }
    }
}

std::string OutputDigest::text() const {
    std::ostringstream out;
    out << "# frames " << frames_ << ", one hash per " << kBlockFrames << " samples, lights read every "
        << kLightFrames << "\n";
    for (const Stream& s : streams_) {
        out << s.name << ":";
        for (uint64_t b : s.blocks) out << " " << hex(b);
        if (frames_ % kBlockFrames != 0) out << " " << hex(s.hash);
        out << "\n";
    }
    return out.str();
}

std::string OutputDigest::matchFile(const std::string& path) const {
    if (recordingGolden()) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text();
        return "";
    }
    std::ifstream file(path);
    if (!file) return "no golden file " + path + " (record it with ZAZIVI_RECORD_GOLDEN=1)";
    std::stringstream contents;
    contents << file.rdbuf();
    const auto want = parseDigest(contents.str());
    const auto got = parseDigest(text());
    std::string problems;
    for (const auto& [name, blocks] : got) {
        auto it = want.find(name);
        if (it == want.end()) {
            problems += name + ": not in the golden file\n";
            continue;
        }
        const size_t n = std::max(blocks.size(), it->second.size());
        for (size_t b = 0; b < n; ++b) {
            if (b >= blocks.size() || b >= it->second.size() || blocks[b] != it->second[b]) {
                problems +=
                    name + ": differs from sample " + std::to_string(int64_t(b) * kBlockFrames) + " on\n";
                break;
            }
        }
    }
    for (const auto& [name, blocks] : want)
        if (!got.count(name)) problems += name + ": in the golden file, not in this run\n";
    return problems;
}

namespace {

// The test patch's own generator: integer only, so every target draws the same values.
using Draw = Xorshift32;

// What one input carries for a segment. Waves are built from arithmetic alone (no library sine),
// so the voltages are the same bits on every target.
struct InputSignal {
    enum Kind { UNPATCHED, STEADY, GATE, TRIANGLE, RAMP, NOISE, KINDS };
    Kind kind = UNPATCHED;
    int channels = 1;
    float level = 0.f;
    int period = 1;
    int high = 1;

    float at(int64_t t, int channel, Draw& noise) const {
        const float offset = 0.37f * float(channel);
        switch (kind) {
            case STEADY:
                return level + offset;
            case GATE:
                return (t + channel) % period < high ? 10.f : 0.f;
            case TRIANGLE: {
                float p = float((t + channel * 7) % period) / float(period);
                return 20.f * (p < 0.5f ? p : 1.f - p) - 5.f + offset;
            }
            case RAMP:
                return -5.f + 10.f * float(t % period) / float(period) + offset;
            case NOISE:
                return 20.f * noise.unit() - 10.f;
            default:
                return 0.f;
        }
    }
};

InputSignal drawSignal(Draw& d, int segmentFrames) {
    InputSignal s;
    s.kind = InputSignal::Kind(d.below(InputSignal::KINDS));
    s.channels = d.below(4) == 0 ? 2 + d.below(3) : 1;
    s.level = 20.f * d.unit() - 10.f;
    switch (s.kind) {
        case InputSignal::GATE:
            s.period = 8 + d.below(4800);
            s.high = 1 + d.below(s.period - 1);
            break;
        case InputSignal::TRIANGLE:
            s.period = 20 + d.below(2000);
            break;
        case InputSignal::RAMP:
            s.period = segmentFrames;
            break;
        default:
            break;
    }
    return s;
}

}  // namespace

OutputDigest runTestPatch(rack::plugin::Model& model, const TestPatch& patch) {
    rack::random::seed(1);
    ModuleFixture fixture(&model);
    rack::engine::Module& module = fixture.module();
    OutputDigest digest;
    digest.watch(module, model.slug);

    Draw draw{0x2545f491u};
    Draw noise{0x9e3779b9u};
    std::vector<InputSignal> signals(size_t(module.getNumInputs()));
    std::vector<bool> patched(size_t(module.getNumOutputs()), true);
    const int64_t segments = patch.frames / patch.segmentFrames;
    const size_t states = patch.dataStates.size();
    int64_t t = 0;
    for (int64_t segment = 0; segment < segments; ++segment) {
        for (size_t j = 0; j < states; ++j) {
            if (segment != int64_t(j + 1) * segments / int64_t(states + 1)) continue;
            json_error_t error;
            json_t* data = json_loads(patch.dataStates[j].c_str(), 0, &error);
            EXPECT_NE(data, nullptr) << "data state " << j << ": " << error.text;
            json_t* whole = fixture.toJson();
            json_object_set_new(whole, "data", data);
            fixture.fromJson(whole);
            json_decref(whole);
        }
        for (int p = 0; p < module.getNumParams(); ++p) {
            if (segment > 0 && draw.below(2) == 0) continue;
            rack::engine::ParamQuantity* q = module.paramQuantities[size_t(p)];
            const float lo = q ? q->getMinValue() : 0.f;
            const float hi = q ? q->getMaxValue() : 1.f;
            const int end = draw.below(4);
            fixture.setParam(p, end == 0 ? lo : end == 1 ? hi : lo + (hi - lo) * draw.unit());
        }
        for (size_t i = 0; i < signals.size(); ++i) {
            if (segment > 0 && draw.below(3) == 0) continue;
            InputSignal next = drawSignal(draw, patch.segmentFrames);
            const bool fed = signals[i].kind != InputSignal::UNPATCHED;
            if (fed && (next.kind == InputSignal::UNPATCHED || next.channels != signals[i].channels))
                fixture.disconnectInput(int(i));
            if (next.kind != InputSignal::UNPATCHED) fixture.setInput(int(i), 0.f, next.channels);
            signals[i] = next;
        }
        // Outputs come and go too: some modules leave an unpatched output's work undone, or mix only
        // what is not patched.
        for (size_t o = 0; o < patched.size(); ++o) {
            if (segment == 0 || draw.below(4) != 0) continue;
            patched[o] = !patched[o];
            if (patched[o])
                fixture.connectOutput(int(o));
            else
                fixture.disconnectOutput(int(o));
        }
        for (int n = 0; n < patch.segmentFrames; ++n, ++t) {
            for (size_t i = 0; i < signals.size(); ++i) {
                const InputSignal& s = signals[i];
                if (s.kind == InputSignal::UNPATCHED) continue;
                for (int c = 0; c < s.channels; ++c) module.inputs[i].voltages[c] = s.at(t, c, noise);
            }
            fixture.run(1);
            digest.sample();
        }
    }
    return digest;
}

struct BuiltPlugin::Catalog {
    zazivi::runner::PluginCatalog catalog;
};

BuiltPlugin::BuiltPlugin(const std::string& slug) : catalog_(std::make_unique<Catalog>()), slug_(slug) {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    EXPECT_NE(dir, nullptr) << "ZAZIVI_PLUGIN_DIR is not set";
    std::string error;
    EXPECT_TRUE(catalog_->catalog.loadPlugin((std::filesystem::path(dir ? dir : ".") / slug).string(), error))
        << error;
}

BuiltPlugin::~BuiltPlugin() = default;

rack::plugin::Model* BuiltPlugin::model(const std::string& slug) const {
    rack::plugin::Model* m = catalog_->catalog.findModel(slug_, slug);
    EXPECT_NE(m, nullptr) << "no model " << slug_ << "/" << slug;
    return m;
}

OutputDigest BuiltPlugin::runPatch(const std::string& patchPath, int64_t frames) const {
    OutputDigest digest;
    zazivi::runner::PatchDocument document;
    std::string error;
    if (!zazivi::runner::readPatchFile(patchPath, document, error)) {
        ADD_FAILURE() << error;
        return digest;
    }
    // Recordings land in a scratch folder, not beside the patch.
    const auto scratch = std::filesystem::temp_directory_path() /
                         ("zazivi-golden-" + std::to_string(::getpid()) + "-" + slug_);
    std::filesystem::create_directories(scratch);
    document.folder = scratch.string();

    rack::random::seed(1);
    {
        zazivi::runner::RunningPatch running(48000.f);
        if (!running.build(document, catalog_->catalog, error)) {
            ADD_FAILURE() << error;
        } else {
            std::vector<rack::engine::Module*> modules = running.modules();
            for (size_t i = 0; i < modules.size() && i < document.modules.size(); ++i) {
                const auto& entry = document.modules[i];
                digest.watch(*modules[i], std::to_string(entry.id) + " " + entry.plugin + "/" + entry.model);
            }
            for (int64_t f = 0; f < frames; ++f) {
                if (!running.run(1, error)) {
                    ADD_FAILURE() << error;
                    break;
                }
                digest.sample();
            }
            if (!running.finish(error)) ADD_FAILURE() << error;
        }
    }
    std::filesystem::remove_all(scratch);
    return digest;
}

std::string goldenCaseName(const GoldenCase& c) {
    std::string name = c.model;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

std::string matchGoldenCase(const BuiltPlugin& plugin, const GoldenCase& c, const std::string& goldenFile) {
    rack::plugin::Model* model = plugin.model(c.model);
    if (!model) return std::string("no model ") + c.model;
    TestPatch patch;
    patch.dataStates = c.dataStates;
    return runTestPatch(*model, patch).matchFile(goldenFile);
}

}  // namespace zazivi::testing
