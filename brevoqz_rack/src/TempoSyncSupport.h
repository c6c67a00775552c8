#pragma once
// Tempo-synced durations (log2 of beats: whole note 2, quarter 0) rounded to plain, dotted or
// triplet values, and their names.
#include <string>

namespace vlk::brevoqz_rack::temposync_support {

float roundTemposync(float x);
std::string temposyncLabel(float x, bool negate);

}  // namespace vlk::brevoqz_rack::temposync_support
