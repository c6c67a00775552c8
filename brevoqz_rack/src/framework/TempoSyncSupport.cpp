#include "framework/TempoSyncSupport.h"

#include <cmath>
#include <string>
#include <utility>

#include "Parameter.h"

namespace vlk::brevoqz_rack::temposync_support {

float roundTemposync(float x) {
    float i = std::trunc(x);
    float f = x - i;
    if (f < 0.f) {
        f += 1.f;
        i -= 1.f;
    }
    const float b = std::pow(2.f, f);
    if (b > 1.41f) return i + 0.5849625f;    // log2(3/2): dotted
    if (b > 1.167f) return i + 0.41503754f;  // log2(4/3): triplet
    return i;
}

std::string temposyncLabel(float x, bool negate) {
    const float y = roundTemposync(x);
    Parameter p;
    return p.tempoSyncNotationValue(negate ? -y : y);
}

std::string abbreviateBrevoTemposyncLabel(std::string label) {
    // In order, each on the first occurrence only: "whole note" must go before "note".
    static const std::pair<const char*, const char*> substitutions[] = {
        {"whole note", "W"}, {"note", ""},     {" dotted", "D"}, {" triplet", "T"},
        {"whole", "W"},      {"double", "2x"}, {"triple", "3x"}};
    for (const auto& [pattern, replacement] : substitutions) {
        const auto at = label.find(pattern);
        if (at != std::string::npos) label.replace(at, std::char_traits<char>::length(pattern), replacement);
    }
    return label;
}

}  // namespace vlk::brevoqz_rack::temposync_support
