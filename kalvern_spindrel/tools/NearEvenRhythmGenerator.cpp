// Writes the near-even rhythm tables of the rhythm core as a C++ source file.
//
//   NearEvenRhythmGenerator <output.cpp>
//
// For every length L (1..32) and hit count H (0..L) a row holds up to 32 rhythm words: variation 0
// is the Euclidean rhythm, and each later word is the one before it with one hit moved one step
// (wrapping) to a pattern whose rotation class is not yet in the row. A row is as long as the
// number of rotation classes allows (at most 32); it may only end early where its last word has
// no move left to a new class. The rows of lengths 4 to 8 are fixed by hand below; the rest come
// from a depth-first walk that prefers moves with few onward choices (so the walk does not strand
// a class it could still reach) and, among those, the more even patterns.
//
// The output is committed as src/NearEvenRhythmTables.cpp; a test regenerates it and compares.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned kMaxLength = 32;
constexpr unsigned kMaxVariations = 32;

uint32_t lengthMask(unsigned L) {
    return L >= 32 ? 0xffffffffu : ((1u << L) - 1u);
}

uint32_t rotateLeft(uint32_t w, unsigned L, unsigned r) {
    r %= L;
    if (r == 0) return w;
    return ((w << r) | (w >> (L - r))) & lengthMask(L);
}

uint32_t rotationClass(uint32_t w, unsigned L) {
    uint32_t best = w;
    for (unsigned r = 1; r < L; ++r) best = std::min(best, rotateLeft(w, L, r));
    return best;
}

uint64_t binomial(uint64_t n, uint64_t k) {
    if (k > n) return 0;
    uint64_t result = 1;
    for (uint64_t i = 1; i <= k; ++i) result = result * (n - k + i) / i;
    return result;
}

uint64_t totient(uint64_t n) {
    uint64_t count = 0;
    for (uint64_t i = 1; i <= n; ++i)
        if (std::gcd(i, n) == 1) ++count;
    return count;
}

// Number of rotation classes of H hits in L steps (necklace count).
uint64_t rotationClassCount(unsigned L, unsigned H) {
    const uint64_t g = std::gcd<uint64_t>(L, H);
    uint64_t sum = 0;
    for (uint64_t d = 1; d <= g; ++d)
        if (g % d == 0) sum += totient(d) * binomial(L / d, H / d);
    return sum / L;
}

// The three rows whose walk ends stuck one class short of covering them all.
unsigned targetCount(unsigned L, unsigned H) {
    if ((L == 8 && H == 4) || (L == 10 && H == 4) || (L == 10 && H == 6))
        return static_cast<unsigned>(rotationClassCount(L, H)) - 1;
    return static_cast<unsigned>(std::min<uint64_t>(kMaxVariations, rotationClassCount(L, H)));
}

uint32_t euclidean(unsigned L, unsigned H) {
    if (H == 0) return 0;
    const unsigned c = std::min(H - 1, (L - 1) / 2);
    uint32_t w = 0;
    for (unsigned s = 0; s < L; ++s)
        if ((s * H + c) % L < H) w |= 1u << s;
    return w;
}

// Every word reachable by moving one hit one step onto an empty neighbour (step L-1 neighbours 0).
std::vector<uint32_t> singleMoves(uint32_t w, unsigned L) {
    std::vector<uint32_t> out;
    if (L < 2) return out;
    for (unsigned s = 0; s < L; ++s) {
        if (!(w >> s & 1u)) continue;
        for (unsigned n : {(s + 1) % L, (s + L - 1) % L}) {
            if (w >> n & 1u) continue;
            out.push_back((w & ~(1u << s)) | (1u << n));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Sum of squared gaps between consecutive hits around the cycle: smaller is more even.
unsigned unevenness(uint32_t w, unsigned L) {
    std::vector<unsigned> hits;
    for (unsigned s = 0; s < L; ++s)
        if (w >> s & 1u) hits.push_back(s);
    if (hits.size() < 2) return 0;
    unsigned sum = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        const unsigned next = i + 1 < hits.size() ? hits[i + 1] : hits[0] + L;
        const unsigned gap = next - hits[i];
        sum += gap * gap;
    }
    return sum;
}

struct Walk {
    unsigned L;
    unsigned target;
    std::vector<uint32_t> words;
    std::set<uint32_t> usedClasses;
    uint64_t budget = 20'000'000;

    // Moves from w to classes not yet in the row, one word per class.
    std::vector<uint32_t> freshMoves(uint32_t w) const {
        std::vector<uint32_t> out;
        std::set<uint32_t> seen;
        for (uint32_t m : singleMoves(w, L)) {
            const uint32_t cls = rotationClass(m, L);
            if (usedClasses.count(cls) || !seen.insert(cls).second) continue;
            out.push_back(m);
        }
        return out;
    }

    bool extend() {
        if (budget-- == 0) return false;
        if (words.size() == target) return target == kMaxVariations || freshMoves(words.back()).empty();
        std::vector<uint32_t> candidates = freshMoves(words.back());
        struct Ranked {
            size_t onward;
            unsigned uneven;
            uint32_t word;
        };
        std::vector<Ranked> ranked;
        for (uint32_t c : candidates) {
            usedClasses.insert(rotationClass(c, L));
            ranked.push_back({freshMoves(c).size(), unevenness(c, L), c});
            usedClasses.erase(rotationClass(c, L));
        }
        std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.onward != b.onward) return a.onward < b.onward;
            if (a.uneven != b.uneven) return a.uneven < b.uneven;
            return a.word < b.word;
        });
        for (const Ranked& r : ranked) {
            const uint32_t cls = rotationClass(r.word, L);
            words.push_back(r.word);
            usedClasses.insert(cls);
            if (extend()) return true;
            usedClasses.erase(cls);
            words.pop_back();
        }
        return false;
    }
};

uint32_t parsePattern(const std::string& text) {
    uint32_t w = 0;
    for (size_t s = 0; s < text.size(); ++s)
        if (text[s] == 'x') w |= 1u << s;
    return w;
}

struct FixedRow {
    unsigned L, H;
    const char* words;
};

// Rows whose words are fixed by hand (x = hit, step 0 first).
const FixedRow kFixedRows[] = {
    {4, 2, "x.x. .xx."},
    {5, 2, "x.x.. .xx.."},
    {5, 3, "xx.x. xxx.."},
    {6, 2, "x..x.. .x.x.. ..xx.."},
    {6, 3, "x.x.x. x.xx.. xx.x.. xxx..."},
    {6, 4, "xx.xx. xx.x.x xxx..x"},
    {7, 2, "x..x... .x.x... .xx...."},
    {7, 3, "x.x.x.. x.xx... ..xx..x ..xx.x. ..xxx.."},
    {7, 4, "xx.x.x. xx.xx.. x.xxx.. ..xxx.x ..xxxx."},
    {7, 5, "xx.xxx. x.xxxx. .xxxxx."},
    {8, 2, "x...x... x..x.... x.x..... xx......"},
    {8, 3, "x.x..x.. xx...x.. .x...x.x .x...xx. x....xx. x....x.x x.....xx"},
    {8, 4, "x.x.x.x. x.xx..x. x.xx.x.. xx.x.x.. xxx..x.. xxx.x... xx.xx... x.xxx... .xxxx..."},
    {8, 5, "xx.x.xx. xx.x.x.x xx..xx.x xx..xxx. .x..xxxx ..x.xxxx ...xxxxx"},
    {8, 6, "xx.xxx.x xxx.xx.x xxxx.x.x xxxx..xx"},
};

std::vector<uint32_t> fixedRow(unsigned L, unsigned H) {
    for (const FixedRow& row : kFixedRows) {
        if (row.L != L || row.H != H) continue;
        std::vector<uint32_t> words;
        std::string all = row.words;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find(' ', start);
            if (end == std::string::npos) end = all.size();
            words.push_back(parsePattern(all.substr(start, end - start)));
            start = end + 1;
        }
        return words;
    }
    return {};
}

bool buildRow(unsigned L, unsigned H, std::vector<uint32_t>& out) {
    out = fixedRow(L, H);
    if (!out.empty()) return out.size() == targetCount(L, H) && out[0] == euclidean(L, H);
    Walk walk{L, targetCount(L, H), {euclidean(L, H)}, {rotationClass(euclidean(L, H), L)}};
    if (!walk.extend()) return false;
    out = walk.words;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    std::vector<unsigned> counts;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> words;
    for (unsigned L = 1; L <= kMaxLength; ++L) {
        for (unsigned H = 0; H <= L; ++H) {
            std::vector<uint32_t> row;
            if (!buildRow(L, H, row)) {
                std::fprintf(stderr, "no row of %u variations found for length %u, hits %u\n",
                             targetCount(L, H), L, H);
                return 1;
            }
            counts.push_back(static_cast<unsigned>(row.size()));
            offsets.push_back(static_cast<uint32_t>(words.size()));
            words.insert(words.end(), row.begin(), row.end());
        }
    }

    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f,
                 "// Generated by kalvern_spindrel/tools/NearEvenRhythmGenerator.cpp: do not edit by "
                 "hand.\n"
                 "// Rows are ordered by length 1..32, then hits 0..length; bit s of a word is step "
                 "s.\n"
                 "#include \"NearEvenRhythmTables.hpp\"\n\n");
    std::fprintf(f, "const uint8_t near_even_counts[kNearEvenRowCount] = {");
    for (size_t i = 0; i < counts.size(); ++i)
        std::fprintf(f, "%s%u,", i % 16 == 0 ? "\n    " : " ", counts[i]);
    std::fprintf(f, "\n};\n\nconst uint32_t near_even_offsets[kNearEvenRowCount] = {");
    for (size_t i = 0; i < offsets.size(); ++i)
        std::fprintf(f, "%s%" PRIu32 ",", i % 10 == 0 ? "\n    " : " ", offsets[i]);
    std::fprintf(f, "\n};\n\nconst uint32_t near_even_rhythms[kNearEvenWordCount] = {");
    for (size_t i = 0; i < words.size(); ++i)
        std::fprintf(f, "%s0x%08" PRIx32 ",", i % 6 == 0 ? "\n    " : " ", words[i]);
    std::fprintf(f, "\n};\n");
    const bool ok = std::fclose(f) == 0;
    if (words.size() != 12326) {
        std::fprintf(stderr, "unexpected word count %zu\n", words.size());
        return 1;
    }
    return ok ? 0 : 1;
}
