#pragma once
// Texts for the recorders' screens and their status lines.
#include "common/SharedPath.hpp"

#include <rack.hpp>

#include <atomic>
#include <cmath>
#include <string>

namespace recorders {

/** The screen form of a UTF-8 text: continuation bytes dropped, every other byte one character,
 * '?' outside 32..126, letters upper case, at most `maxChars` characters. */
inline std::string screenText(const std::string& text, size_t maxChars) {
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= maxChars) break;
        if (c >= 0x80 && c <= 0xBF) continue;
        if (c < 32 || c > 126)
            c = '?';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        out.push_back(static_cast<char>(c));
    }
    return out;
}

/** A status line shown for 3 s. The worker and the interface thread both post to it, so the text
 * goes through a sequence-counted slot (a reader never sees two texts mixed); the last writer wins. */
template <size_t N>
class StatusLine {
  public:
    static constexpr double kShowSeconds = 3.0;

    void show(const std::string& text) {
        double now = rack::system::getTime();
        text_.set(screenText(text, N));
        until_.store(now + kShowSeconds);
    }
    /** Empty and already expired. */
    void clear() {
        text_.set("");
        until_.store(-INFINITY);
    }
    std::string text() const { return text_.get(); }
    double until() const { return until_.load(); }
    bool showing(double now) const { return now < until_.load(); }

  private:
    copperlad::SharedPath<N> text_;
    std::atomic<double> until_{-INFINITY};
};

}  // namespace recorders
