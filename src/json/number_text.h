// Number texts shared by the JSON writers and the reader's messages.
#pragma once

#include <cstdint>
#include <string>

namespace vyr::json {

// Room enough for any text written by the functions below.
inline constexpr int kMaxNumberText = 32;

// Plain decimal; returns the end of the written text.
char* write_u64(char* out, std::uint64_t value);
char* write_i64(char* out, std::int64_t value);

// A finite 32-bit float as its shortest round-trip digits, laid out as in the documents:
// "1.0", "0.001", "1e-7", "4294967300.0", "1e13", "-0.0". The caller writes null for non-finite.
char* write_f32(char* out, float value);

// A 64-bit float in the same layout with the wider plain range (up to 1e16, down to 1e-5), as the
// reader's messages show found values.
std::string f64_text(double value);

// The 64-bit float nearest to 10^e, for 0 <= e <= 308.
double pow10_f64(int e);

}  // namespace vyr::json
