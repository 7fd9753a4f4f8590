// Numbers in fixed-column text fields, by the grammar that both the PDB and the SDF readers use:
// digits with an optional sign, and floats with an optional exponent or the words inf, infinity
// and nan in any case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vyr {

// Digits with an optional leading "+", at most max.
inline bool parse_unsigned(std::string_view s, std::uint64_t max, std::uint64_t& out) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '+') ++i;
  if (i == s.size()) return false;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    auto d = static_cast<unsigned>(s[i] - '0');
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// Digits with an optional sign, within the signed 32-bit range.
inline bool parse_i32(std::string_view s, std::int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  std::int64_t v = 0;
  const std::int64_t limit = neg ? 2147483648LL : 2147483647LL;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > limit) return false;
  }
  out = static_cast<std::int32_t>(neg ? -v : v);
  return true;
}
// The nearest value, ties to even; an infinity beyond the range, zero below it.
bool parse_f32(std::string_view s, float& out);
bool parse_f64(std::string_view s, double& out);

inline bool parse_unsigned(std::string_view s, std::uint64_t& out) {
  return parse_unsigned(s, UINT64_MAX, out);
}

inline bool parse_u32(std::string_view s, std::uint32_t& out) {
  std::uint64_t v;
  if (!parse_unsigned(s, 0xFFFFFFFFu, v)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace vyr
