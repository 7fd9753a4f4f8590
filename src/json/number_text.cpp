#include "json/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vyr::json {

namespace {


constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Shortest round-trip digits of a finite nonzero magnitude: digits without dot, and p such that
// value = 0.digits * 10^p.
template <class F>
int shortest_digits(F value, char* digits, int& p) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* s = buf;
  const char* end = res.ptr;
  int n = 0;
  const char* e = static_cast<const char*>(std::memchr(s, 'e', static_cast<std::size_t>(end - s)));
  for (const char* c = s; c < e; ++c) {
    if (*c != '.') digits[n++] = *c;
  }
  int exp = 0;
  std::from_chars(e + 1 + (e[1] == '+'), end, exp);
  while (n > 1 && digits[n - 1] == '0') --n;
  p = exp + 1;
  return n;
}

// Coordinates and charges mostly come from fixed-decimal files (three decimals in PDB, four in
// SDF). Where a float's spacing is finer than 10^-D (below 8192 for three decimals, below 1024
// for four), the nearest multiple of 10^-D, when it lies inside the float's rounding interval, is
// the only one there, and its digits are the shortest ones. Such a value is written straight
// away in its plain layout; nullptr when the value is not one of them.
template <int D>
char* write_decimals(char* out, float value) {
  constexpr std::uint64_t kScale = D == 3 ? 1000 : 10000;
  constexpr float kLimit = D == 3 ? 8192.0f : 1024.0f;
  constexpr float kSmallest = D == 3 ? 0.001f : 0.0001f;
  if (!(value >= kSmallest && value < kLimit)) return nullptr;
  double scaled = static_cast<double>(value) * static_cast<double>(kScale);
  auto n = static_cast<std::uint64_t>(scaled + 0.5);
  // The spacing below a positive float is never wider than the one above it.
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  --bits;
  float previous;
  std::memcpy(&previous, &bits, 4);
  double below = static_cast<double>(value) - static_cast<double>(previous);
  if (std::fabs(static_cast<double>(n) / static_cast<double>(kScale) - static_cast<double>(value)) >=
      below * 0.499) {
    return nullptr;
  }
  out = write_u64(out, n / kScale);
  *out++ = '.';
  auto fraction = static_cast<unsigned>(n % kScale);
  if (fraction == 0) {
    *out++ = '0';
    return out;
  }
  int count = D;
  for (int i = D - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  while (out[count - 1] == '0') --count;
  return out + count;
}

template <class F>
char* write_float(char* out, F value, int plain_max, int zeros_min) {
  if (std::signbit(value)) {
    *out++ = '-';
    value = -value;
  }
  if (value == 0) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  if constexpr (std::is_same_v<F, float>) {
    if (char* end = write_decimals<3>(out, value)) return end;
    if (char* end = write_decimals<4>(out, value)) return end;
  }
  char d[40];
  int p = 0;
  int n = shortest_digits(value, d, p);
  if (p >= n && p <= plain_max) {
    std::memcpy(out, d, n);
    out += n;
    std::memset(out, '0', p - n);
    out += p - n;
    std::memcpy(out, ".0", 2);
    return out + 2;
  }
  if (p > 0 && p <= plain_max) {
    std::memcpy(out, d, p);
    out += p;
    *out++ = '.';
    std::memcpy(out, d + p, n - p);
    return out + (n - p);
  }
  if (p <= 0 && p >= zeros_min) {
    std::memcpy(out, "0.", 2);
    out += 2;
    std::memset(out, '0', -p);
    out += -p;
    std::memcpy(out, d, n);
    return out + n;
  }
  *out++ = d[0];
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, d + 1, n - 1);
    out += n - 1;
  }
  *out++ = 'e';
  return write_i64(out, p - 1);
}

}  // namespace

char* write_u64(char* out, std::uint64_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  // Count the digits first so that the pairs go straight to their places.
  int digits = 2;
  for (std::uint64_t bound = 100; digits < 20 && value >= bound; bound *= 10) ++digits;
  char* end = out + digits;
  char* p = end;
  while (value >= 100) {
    std::uint64_t q = value / 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (value - q * 100), 2);
    value = q;
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * value, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return end;
}

char* write_i64(char* out, std::int64_t value) {
  if (value < 0) {
    *out++ = '-';
    return write_u64(out, 0 - static_cast<std::uint64_t>(value));
  }
  return write_u64(out, static_cast<std::uint64_t>(value));
}

char* write_f32(char* out, float value) { return write_float(out, value, 13, -5); }

std::string f64_text(double value) {
  char buf[kMaxNumberText];
  char* end = write_float(buf, value, 16, -4);
  return std::string(buf, end);
}


}  // namespace vyr::json
