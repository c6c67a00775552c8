// Counts the instructions of the engine's per-sample step in a qemu-arm trace
// (`-d in_asm,exec,nochain`): every block qemu translates is logged once with its instructions, and
// every time a block runs it is logged again by address, so a block's run adds its instruction
// count. Built for the machine that runs qemu (scripts/arm-cost.sh compiles it), not for the device.
//
//   trace-count INFO [TOP] < trace
//
// INFO is the file zazivi_step_cost writes before it calls zazivi_cost_ready(): the frames to skip
// and count, the entry of Engine::stepFrame, each module's process entry in the engine's order and
// where each object was loaded. Only the main thread (qemu's cpu 0) is counted. A step starts at
// the block at stepFrame's entry and ends when the block its call returns to runs (the address
// after the last bl or blx that ran: a call may pass through a PLT stub); within it, a module's
// share starts at its process entry and ends likewise. Prints one line per module, "engine" (the
// step's own work: bypass, cables, expanders) and "step" (the whole step), each with instructions,
// vdiv and vsqrt a frame; then the TOP hottest blocks as object and offset.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Block {
    uint32_t insns = 0, vdiv = 0, vsqrt = 0;
    uint64_t end = 0;   // the address after its last instruction
    bool call = false;  // it ends in a call (bl, blx), so `end` is where the callee returns
};

// bl and blx, with or without a condition; not the conditional branches blt, ble and bls.
bool isCall(const char* mnemonic) {
    size_t n = 0;
    while (mnemonic[n] && mnemonic[n] != ' ' && mnemonic[n] != '\t' && mnemonic[n] != '\n') ++n;
    if (n < 2 || mnemonic[0] != 'b' || mnemonic[1] != 'l') return false;
    return n == 2 || mnemonic[2] == 'x' || n == 4;
}

struct Tally {
    uint64_t insns = 0, vdiv = 0, vsqrt = 0;
    void add(const Block& b) {
        insns += b.insns;
        vdiv += b.vdiv;
        vsqrt += b.vsqrt;
    }
};

struct Module {
    uint64_t entry = 0;
    std::string label;
    Tally tally;
};

struct Object {
    uint64_t base = 0;
    std::string path;
};

struct Info {
    long warmup = 0, frames = 0;
    uint64_t step = 0;
    std::vector<Module> modules;
    std::vector<Object> objects;
};

bool readInfo(const char* path, Info& info) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "frames") {
            s >> info.warmup >> info.frames;
        } else if (key == "step") {
            s >> std::hex >> info.step;
        } else if (key == "module") {
            Module m;
            s >> std::hex >> m.entry >> std::ws;
            std::getline(s, m.label);
            info.modules.push_back(m);
        } else if (key == "object") {
            Object o;
            s >> std::hex >> o.base >> std::ws;
            std::getline(s, o.path);
            info.objects.push_back(o);
        }
    }
    return info.step != 0 && info.frames > 0;
}

// "0x00010380:  e3a0b000  mov fp, #0" or, in Thumb, "0x40000478:  f000 f88a  bl #0x40000590".
bool parseInstruction(const char* line, uint64_t& address, unsigned& bytes, const char*& mnemonic) {
    if (line[0] != '0' || line[1] != 'x') return false;
    char* p = nullptr;
    address = std::strtoull(line + 2, &p, 16);
    if (*p != ':') return false;
    ++p;
    while (*p == ' ') ++p;
    bytes = 0;
    // The encoding: one or two groups of hex digits, then two spaces before the mnemonic.
    while (std::isxdigit(static_cast<unsigned char>(*p))) {
        while (std::isxdigit(static_cast<unsigned char>(*p))) {
            ++bytes;
            ++p;
        }
        if (p[0] == ' ' && std::isxdigit(static_cast<unsigned char>(p[1]))) ++p;
    }
    bytes /= 2;
    while (*p == ' ') ++p;
    mnemonic = p;
    return bytes > 0;
}

// The blocks qemu translated, from its in_asm listing: "IN:", then a block's instructions.
class BlockReader {
  public:
    /** Takes a line of the log; true when it belonged to a listing. */
    bool take(const char* line) {
        if (std::strncmp(line, "IN:", 3) == 0) {
            finish();
            reading_ = true;
            building_ = Block{};
            at_ = 0;
            return true;
        }
        if (!reading_) return false;
        uint64_t address;
        unsigned bytes;
        const char* mnemonic;
        if (!parseInstruction(line, address, bytes, mnemonic)) {
            finish();
            return false;
        }
        if (!building_.insns) at_ = address;
        ++building_.insns;
        building_.end = address + bytes;
        building_.call = isCall(mnemonic);
        if (std::strncmp(mnemonic, "vdiv", 4) == 0) ++building_.vdiv;
        if (std::strncmp(mnemonic, "vsqrt", 5) == 0) ++building_.vsqrt;
        return true;
    }
    std::unordered_map<uint64_t, Block>& blocks() { return blocks_; }

  private:
    void finish() {
        if (reading_ && building_.insns) blocks_[at_] = building_;
        reading_ = false;
    }

    std::unordered_map<uint64_t, Block> blocks_;
    bool reading_ = false;
    uint64_t at_ = 0;
    Block building_;
};

// A block run on the main thread (qemu's cpu 0): "Trace 0: 0x... [.../0x00010380/...]". The text
// after "Trace " in `rest`.
bool mainThreadRun(char* line, uint64_t& pc, const char*& rest) {
    if (std::strncmp(line, "Trace ", 6) != 0) return false;
    char* p = line + 6;
    if (std::strtol(p, &p, 10) != 0) return false;
    const char* open = std::strchr(p, '[');
    const char* slash = open ? std::strchr(open, '/') : nullptr;
    if (!slash) return false;
    pc = std::strtoull(slash + 1, nullptr, 16);
    rest = p;
    return true;
}

// Follows the blocks that run once zazivi_step_cost is ready: the steps, and within each the module
// whose process runs, adding up the counted frames.
struct StepCount {
    Info info;
    long frame = 0;  // steps begun since ready
    Tally step, engine;
    std::unordered_map<uint64_t, uint64_t> hot;  // block address -> instructions run in counted frames
    bool keepHot = false;

    bool start(const char* infoPath) {
        if (!readInfo(infoPath, info)) return false;
        for (const auto& m : info.modules) isEntry_[m.entry] = true;
        return true;
    }
    bool complete() const { return frame >= info.warmup + info.frames; }

    /** One block run; true once the last counted frame's step has returned. */
    bool ran(uint64_t pc, const Block& b) {
        if (!inStep_) {
            if (pc == info.step) {
                inStep_ = true;
                stepReturn_ = callEnd_;
                ++frame;
                counting_ = frame > info.warmup && frame <= info.warmup + info.frames;
                current_ = -1;
                cursor_ = 0;
            }
        } else if (pc == stepReturn_) {
            inStep_ = false;
            if (frame == info.warmup + info.frames) return true;
        } else if (current_ < 0 && isEntry_.count(pc)) {
            for (size_t i = cursor_; i < info.modules.size(); ++i) {
                if (info.modules[i].entry == pc) {
                    current_ = int(i);
                    cursor_ = i + 1;
                    moduleReturn_ = callEnd_;
                    break;
                }
            }
        } else if (current_ >= 0 && pc == moduleReturn_) {
            current_ = -1;
        }
        if (inStep_ && counting_) {
            step.add(b);
            if (current_ >= 0)
                info.modules[size_t(current_)].tally.add(b);
            else
                engine.add(b);
            if (keepHot) hot[pc] += b.insns;
        }
        if (b.call) callEnd_ = b.end;
        return false;
    }

  private:
    bool inStep_ = false;
    uint64_t stepReturn_ = 0;
    bool counting_ = false;
    int current_ = -1;  // the module whose process runs, or -1
    uint64_t moduleReturn_ = 0;
    size_t cursor_ = 0;  // the next module in the engine's order
    uint64_t callEnd_ = 0;
    std::unordered_map<uint64_t, bool> isEntry_;
};

void printCounts(StepCount& count, std::unordered_map<uint64_t, Block>& blocks, size_t top) {
    const double n = double(count.info.frames);
    auto print = [&](const std::string& label, const Tally& t) {
        std::printf("%s\t%.1f\t%.2f\t%.2f\n", label.c_str(), t.insns / n, t.vdiv / n, t.vsqrt / n);
    };
    for (const auto& m : count.info.modules) print(m.label, m.tally);
    print("engine", count.engine);
    print("step", count.step);
    if (!top) return;
    std::vector<std::pair<uint64_t, uint64_t>> order(count.hot.begin(), count.hot.end());
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second > b.second; });
    if (order.size() > top) order.resize(top);
    for (const auto& [pc, insns] : order) {
        // The object loaded highest below the address holds it.
        const Object* at = nullptr;
        for (const auto& o : count.info.objects)
            if (o.base <= pc && (!at || o.base > at->base)) at = &o;
        std::printf("hot\t%.1f\t%s\t0x%llx\t%u\n", insns / n, at ? at->path.c_str() : "?",
                    (unsigned long long)(at ? pc - at->base : pc), blocks[pc].insns);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trace-count INFO [TOP] < trace\n");
        return 2;
    }
    const size_t top = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    BlockReader reader;
    StepCount count;
    count.keepHot = top > 0;
    bool ready = false;
    static char line[1 << 16];
    while (std::fgets(line, sizeof line, stdin)) {
        if (reader.take(line)) continue;
        uint64_t pc;
        const char* rest;
        if (!mainThreadRun(line, pc, rest)) continue;
        if (!ready) {
            if (std::strstr(rest, " zazivi_cost_ready")) {
                if (!count.start(argv[1])) {
                    std::fprintf(stderr, "trace-count: cannot read %s\n", argv[1]);
                    return 1;
                }
                ready = true;
            }
            continue;
        }
        auto found = reader.blocks().find(pc);
        if (found == reader.blocks().end()) {
            std::fprintf(stderr, "trace-count: a block at 0x%llx ran untranslated\n", (unsigned long long)pc);
            return 1;
        }
        if (count.ran(pc, found->second)) {
            // Drained to the end, so that qemu can finish writing.
            while (std::fread(line, 1, sizeof line, stdin) > 0) {
            }
            break;
        }
    }
    if (!ready || !count.complete()) {
        std::fprintf(stderr, "trace-count: the trace ended after %ld of %ld frames\n", count.frame,
                     count.info.warmup + count.info.frames);
        return 1;
    }
    printCounts(count, reader.blocks(), top);
    return 0;
}
