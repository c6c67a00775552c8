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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trace-count INFO [TOP] < trace\n");
        return 2;
    }
    const size_t top = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    Info info;
    bool ready = false;
    std::unordered_map<uint64_t, Block> blocks;
    std::unordered_map<uint64_t, uint64_t> hot;  // block address -> instructions run in counted frames

    // The block being read from in_asm.
    bool reading = false;
    uint64_t readingAt = 0;
    Block building;
    auto finishBlock = [&] {
        if (reading && building.insns) blocks[readingAt] = building;
        reading = false;
    };

    bool inStep = false;
    uint64_t stepReturn = 0;
    long frame = 0;  // steps begun since ready
    bool counting = false;
    int current = -1;  // the module whose process runs, or -1
    uint64_t moduleReturn = 0;
    size_t cursor = 0;  // the next module in the engine's order
    uint64_t callEnd = 0;
    Tally step, engine;
    std::unordered_map<uint64_t, bool> isEntry;

    static char line[1 << 16];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "IN:", 3) == 0) {
            finishBlock();
            reading = true;
            building = Block{};
            readingAt = 0;
            continue;
        }
        if (reading) {
            uint64_t address;
            unsigned bytes;
            const char* mnemonic;
            if (parseInstruction(line, address, bytes, mnemonic)) {
                if (!building.insns) readingAt = address;
                ++building.insns;
                building.end = address + bytes;
                building.call = isCall(mnemonic);
                if (std::strncmp(mnemonic, "vdiv", 4) == 0) ++building.vdiv;
                if (std::strncmp(mnemonic, "vsqrt", 5) == 0) ++building.vsqrt;
                continue;
            }
            finishBlock();
        }
        if (std::strncmp(line, "Trace ", 6) != 0) continue;
        char* p = line + 6;
        const long cpu = std::strtol(p, &p, 10);
        if (cpu != 0) continue;
        const char* open = std::strchr(p, '[');
        const char* slash = open ? std::strchr(open, '/') : nullptr;
        if (!slash) continue;
        const uint64_t pc = std::strtoull(slash + 1, nullptr, 16);
        if (!ready) {
            if (std::strstr(p, " zazivi_cost_ready")) {
                if (!readInfo(argv[1], info)) {
                    std::fprintf(stderr, "trace-count: cannot read %s\n", argv[1]);
                    return 1;
                }
                for (const auto& m : info.modules) isEntry[m.entry] = true;
                ready = true;
            }
            continue;
        }
        auto found = blocks.find(pc);
        if (found == blocks.end()) {
            std::fprintf(stderr, "trace-count: a block at 0x%llx ran untranslated\n", (unsigned long long)pc);
            return 1;
        }
        const Block& b = found->second;
        if (!inStep) {
            if (pc == info.step) {
                inStep = true;
                stepReturn = callEnd;
                ++frame;
                counting = frame > info.warmup && frame <= info.warmup + info.frames;
                current = -1;
                cursor = 0;
            }
        } else if (pc == stepReturn) {
            inStep = false;
            if (frame == info.warmup + info.frames) {
                // Drained to the end, so that qemu can finish writing.
                while (std::fread(line, 1, sizeof line, stdin) > 0) {
                }
                break;
            }
        } else if (current < 0 && isEntry.count(pc)) {
            for (size_t i = cursor; i < info.modules.size(); ++i) {
                if (info.modules[i].entry == pc) {
                    current = int(i);
                    cursor = i + 1;
                    moduleReturn = callEnd;
                    break;
                }
            }
        } else if (current >= 0 && pc == moduleReturn) {
            current = -1;
        }
        if (inStep && counting) {
            step.add(b);
            if (current >= 0)
                info.modules[size_t(current)].tally.add(b);
            else
                engine.add(b);
            if (top) hot[pc] += b.insns;
        }
        if (b.call) callEnd = b.end;
    }
    if (!ready || frame < info.warmup + info.frames) {
        std::fprintf(stderr, "trace-count: the trace ended after %ld of %ld frames\n", frame,
                     info.warmup + info.frames);
        return 1;
    }

    const double n = double(info.frames);
    auto print = [&](const std::string& label, const Tally& t) {
        std::printf("%s\t%.1f\t%.2f\t%.2f\n", label.c_str(), t.insns / n, t.vdiv / n, t.vsqrt / n);
    };
    for (const auto& m : info.modules) print(m.label, m.tally);
    print("engine", engine);
    print("step", step);

    if (top) {
        std::vector<std::pair<uint64_t, uint64_t>> order(hot.begin(), hot.end());
        std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second > b.second; });
        if (order.size() > top) order.resize(top);
        for (const auto& [pc, insns] : order) {
            // The object loaded highest below the address holds it.
            const Object* at = nullptr;
            for (const auto& o : info.objects)
                if (o.base <= pc && (!at || o.base > at->base)) at = &o;
            std::printf("hot\t%.1f\t%s\t0x%llx\t%u\n", insns / n, at ? at->path.c_str() : "?",
                        (unsigned long long)(at ? pc - at->base : pc), blocks[pc].insns);
        }
    }
    return 0;
}
