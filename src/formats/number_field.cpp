/*
 * Parses a decimal float in one of two ways. A short input with no exponent, whose integer
 * significand and digit count after the point the type holds exactly, is divided once by an exact
 * power of ten. Anything else goes to std::from_chars. With no digits at all, the whole text after
 * the sign must be inf, infinity or nan in any case. When from_chars reports out of range,
 * is_overflow estimates the magnitude from digit position and exponent to pick an infinity or a
 * zero; the sign is stripped first and applied last.
 */
#include "formats/number_field.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vyr {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds only ASCII capitals in s, so lower must already be lower case.
bool equals_lower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
}

// For a number the library reports out of range: true when it is too large (an infinity),
// false when too small (a zero). mantissa holds digits and at most one point, exponent the
// text after "e" (maybe empty).
bool is_overflow(std::string_view mantissa, std::string_view exponent) {
  // Decimal position of the first non-zero digit: value ~ 0.d... x 10^mag.
  long mag = 0;
  bool seen_point = false, seen_nonzero = false;
  // Leading zeros before the point add nothing, zeros after it lower mag, and digits before the
  // point raise it: "12.5" gives 2 (0.125 x 10^2), "0.004" gives -2 (0.4 x 10^-2).
  for (char c : mantissa) {
    if (c == '.') {
      seen_point = true;
    } else if (!seen_nonzero) {
      if (c != '0') {
        seen_nonzero = true;
        if (!seen_point) ++mag;
      } else if (seen_point) {
        --mag;
      }
    } else if (!seen_point) {
      ++mag;
    }
  }
  long e = 0;
  bool neg = false;
  std::size_t i = 0;
  if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) neg = exponent[i++] == '-';
  for (; i < exponent.size(); ++i) {
    // Stops growing past eight digits, so a long exponent cannot overflow e; the total stays far
    // beyond any float range either way.
    if (e < 100000000) e = e * 10 + (exponent[i] - '0');
  }
  // Example for float, "1e-50": mag 1 plus exponent -50 is -49, so the result is zero.
  return mag + (neg ? -e : e) > 0;
}

template <class F>
struct Exact;
// Significands and powers of ten that the type holds exactly: one division then rounds
// correctly.
template <>
struct Exact<float> {
  // Powers of ten up to these are exact because their factor 5^k fits the significand: 5^10 < 2^24
  // and 5^22 < 2^53.
  static constexpr std::uint64_t max_significand = 1u << 24;
  static constexpr int max_fraction = 10;
  static constexpr float pow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
template <>
struct Exact<double> {
  static constexpr std::uint64_t max_significand = 1ull << 53;
  static constexpr int max_fraction = 22;
  static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

template <class F>
bool parse_float(std::string_view s, F& out) {
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  const char* p = begin;
  bool neg = false;
  if (p != end && (*p == '+' || *p == '-')) neg = *p++ == '-';
  const char* const body = p;
  std::uint64_t m = 0;
  int digits = 0, frac = 0;
  bool point = false, wide = false;
  for (; p != end; ++p) {
    if (is_digit(*p)) {
      ++digits;
      if (point) ++frac;
      // Past this bound further digits are counted but not added, and wide sends the number to
      // from_chars.
      if (m < 100000000000000000ull) {
        m = m * 10 + static_cast<unsigned>(*p - '0');
      } else {
        wide = true;
      }
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) {
    // A point alone, as in "." or "-.", is no number.
    if (point) return false;
    std::string_view word(body, static_cast<std::size_t>(end - body));
    F v;
    if (equals_lower(word, "inf") || equals_lower(word, "infinity")) {
      v = std::numeric_limits<F>::infinity();
    } else if (equals_lower(word, "nan")) {
      v = std::numeric_limits<F>::quiet_NaN();
    } else {
      return false;
    }
    out = neg ? -v : v;
    return true;
  }
  const char* const mantissa_end = p;
  bool has_exponent = false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    has_exponent = true;
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    // An "e" needs at least one digit after its optional sign: "1e" and "1e-" fail.
    if (p == end) return false;
    for (; p != end; ++p) {
      if (!is_digit(*p)) return false;
    }
  }
  if (p != end) return false;
  // Example: "-12.345" gives m 12345 and frac 3, so 12345 / 1000, negated.
  if (!has_exponent && !wide && m <= Exact<F>::max_significand && frac <= Exact<F>::max_fraction) {
    F v = static_cast<F>(m) / Exact<F>::pow10[frac];
    out = neg ? -v : v;
    return true;
  }
  F v = 0;
  auto r = std::from_chars(body, end, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    std::string_view mantissa(body, static_cast<std::size_t>(mantissa_end - body));
    std::string_view exponent;
    if (has_exponent) {
      exponent = std::string_view(mantissa_end + 1, static_cast<std::size_t>(end - mantissa_end - 1));
    }
    v = is_overflow(mantissa, exponent) ? std::numeric_limits<F>::infinity() : F(0);
  } else if (r.ec != std::errc() || r.ptr != end) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

}  // namespace

bool parse_f32(std::string_view s, float& out) { return parse_float(s, out); }
bool parse_f64(std::string_view s, double& out) { return parse_float(s, out); }

}  // namespace vyr
