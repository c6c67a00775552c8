#pragma once
// Tempo-synced durations (log2 of beats: whole note 2, quarter 0) rounded to plain, dotted or
// triplet values, and their names.
#include <string>

namespace vlk::brevoqz_rack::temposync_support {

float roundTemposync(float x);
std::string temposyncLabel(float x, bool negate);
/** A tempo-sync label shortened for small displays ("1/8 dotted" to "1/8D", "whole note" to "W"). */
std::string abbreviateBrevoTemposyncLabel(std::string label);

}  // namespace vlk::brevoqz_rack::temposync_support
