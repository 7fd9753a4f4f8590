// Reading conformer documents from JSON text in one pass, straight into the records.
//
// The accepted forms and every message with its position are fixed: positions name either the
// last byte consumed ("fail") or the byte being looked at ("fail_peek"), and content errors
// raised after a record's closing bracket has been consumed name that bracket.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "json/enum_names.h"
#include "json/json_error.h"
#include "json/number_text.h"
#include "json/schema.h"
#include "json/value.h"
#include "model/debug_text.h"

namespace vyr::json {

namespace {

// Message texts; the reader passes them to fail or fail_peek, which add the line and column.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedCommaOrBracket = "expected `,` or `]`";
constexpr std::string_view kExpectedCommaOrBrace = "expected `,` or `}`";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kOutOfRange = "number out of range";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Would significand * 10 + digit exceed max?
template <class T>
constexpr bool overflows(T significand, T digit, T max) {
  // True when the next digit would pass max. For UINT64_MAX, max / 10 is 1844674407370955161 and
  // max % 10 is 5, so that significand takes a 5 but overflows with a 6.
  return significand >= max / 10 && (significand > max / 10 || digit > max % 10);
}

// 32-bit exponent arithmetic wraps, as the exponent of a number gigabytes long would.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  // The sum is taken in unsigned arithmetic, where wrapping is defined, and cast back; INT32_MAX
  // plus 1 gives INT32_MIN.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Adds in 64 bits and clamps, so an exponent near INT32_MAX stays at INT32_MAX, and from_parts
// then either refuses it as out of range or reaches zero.
constexpr std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  std::int64_t r = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
}

// A parsed number: kind says which of u, i or f holds the value; the other two stay zero.
struct Number {
  enum Kind { Unsigned, Signed, Float } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// Appends cp as UTF-8 in one to four bytes; for example U+00E9 becomes 0xC3 0xA9. Surrogate values
// never arrive here, since parse_escape refuses a lone one and combines a pair first.
void push_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The found-value part of a type message, as in "integer `-3`" or "floating point `1.5`".
std::string found_number(const Number& n) {
  char buf[kMaxNumberText];
  switch (n.kind) {
    case Number::Unsigned:
      return "integer `" + std::string(buf, write_u64(buf, n.u)) + "`";
    case Number::Signed:
      return "integer `" + std::string(buf, write_i64(buf, n.i)) + "`";
    case Number::Float:
      break;
  }
  return "floating point `" + f64_text(n.f) + "`";
}

// Reads one value from the text with a single cursor. read fills the target and finish must follow
// to refuse trailing bytes; every failure throws JsonError with a position computed from begin_.
class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  template <class T>
  void read(T& out) {
    read_value(out);
  }

  // Only whitespace may follow the document.
  void finish() {
    // ws returns -1 only at the end of the text, so any other byte left over is named as trailing
    // characters.
    if (ws() >= 0) fail_peek(kTrailingCharacters);
  }

 private:
  // ---- positions and failures ----

  [[noreturn]] void fail_at(std::size_t index, std::string_view message) {
    const char* stop = begin_ + index;
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < stop;) {
      const void* nl = std::memchr(q, '\n', static_cast<std::size_t>(stop - q));
      if (!nl) break;
      ++line;
      q = static_cast<const char*>(nl) + 1;
      line_start = q;
    }
    throw JsonError(std::string(message), line, static_cast<std::size_t>(stop - line_start));
  }
  // Names the last byte consumed.
  [[noreturn]] void fail(std::string_view message) { fail_at(index(), message); }
  // Names the next byte, or the end of the text.
  [[noreturn]] void fail_peek(std::string_view message) {
    // Names the byte at the cursor; at the end of the text the clamp to size names the last byte
    // instead, and an empty text gives column 0.
    fail_at(std::min(size(), index() + 1), message);
  }

  std::size_t index() const { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

  // ---- bytes ----

  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  void eat() { ++p_; }
  // Bytes are returned as unsigned char values, so a 0xFF byte stays apart from the -1 end marker.
  int next() { return p_ < end_ ? static_cast<unsigned char>(*p_++) : -1; }
  // Skips only space, newline, tab and carriage return, leaving the next byte unconsumed and
  // returning it, or -1 at the end.
  [[gnu::always_inline]] int ws() {
    while (p_ < end_) {
      char c = *p_;
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++p_;
    }
    return -1;
  }

  // Checks the rest of a literal after its first letter has been eaten; a mismatching byte is
  // consumed first, so the failure names it.
  void ident(std::string_view rest) {
    for (char expected : rest) {
      int c = next();
      if (c < 0) fail(kEofValue);
      if (c != static_cast<unsigned char>(expected)) fail(kExpectedIdent);
    }
  }

  void colon() {
    int c = ws();
    if (c == ':') {
      eat();
    } else if (c >= 0) {
      fail_peek(kExpectedColon);
    } else {
      fail_peek(kEofObject);
    }
  }

  // ---- numbers ----

  double from_parts(bool positive, std::uint64_t significand, std::int32_t exponent) {
    // Scales the significand by 10^exponent. A negative exponent divides by 10^magnitude, so 15
    // with -1 gives 15 / 10 = 1.5. Beyond 308 in magnitude, a negative exponent is brought closer
    // by dividing by 1e308 until it fits or the value reaches zero (1e-400 becomes 1e-308 / 1e92 =
    // 0); a positive one fails unless the significand is zero. The sign is applied last, so -0e5
    // gives -0.0.
    double f = static_cast<double>(significand);
    for (;;) {
      std::uint32_t magnitude = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                             : static_cast<std::uint32_t>(exponent);
      if (magnitude <= 308) {
        if (exponent >= 0) {
          f *= pow10_f64(static_cast<int>(magnitude));
          // A product past the double range, such as 2e308, is refused rather than kept as
          // infinity.
          if (std::isinf(f)) fail(kOutOfRange);
        } else {
          f /= pow10_f64(static_cast<int>(magnitude));
        }
        break;
      }
      if (f == 0) break;
      if (exponent >= 0) fail(kOutOfRange);
      f /= 1e308;
      exponent += 308;
    }
    return positive ? f : -f;
  }

  // Entered at the e or E. start is the exponent already implied by the significand's digits, so
  // "1.5e3" arrives as 15 with start -1 and ends as 15 * 10^2 = 1500.
  double parse_exponent(bool positive, std::uint64_t significand, std::int32_t start) {
    eat();
    bool positive_exp = true;
    int c = peek();
    if (c == '+') {
      eat();
    } else if (c == '-') {
      eat();
      positive_exp = false;
    }
    c = next();
    if (c < 0) fail(kEofValue);
    if (!is_digit(c)) fail(kInvalidNumber);
    std::int32_t exp = c - '0';
    while (is_digit(c = peek())) {
      eat();
      std::int32_t digit = c - '0';
      // An exponent past the 32-bit range leaves two outcomes: a nonzero significand with a
      // positive exponent is out of range, and anything else is a zero of the number's sign, with
      // the rest of the digits skipped.
      if (overflows<std::int32_t>(exp, digit, INT32_MAX)) {
        if (significand != 0 && positive_exp) fail(kOutOfRange);
        while (is_digit(peek())) eat();
        return positive ? 0.0 : -0.0;
      }
      exp = exp * 10 + digit;
    }
    return from_parts(positive, significand,
                      positive_exp ? saturating_add(start, exp) : saturating_add(start, -exp));
  }

  // Entered at the dot. Each fraction digit taken lowers the exponent by one through after; once
  // the significand is full, further fraction digits are dropped without changing it or the
  // exponent.
  double parse_decimal(bool positive, std::uint64_t significand, std::int32_t before) {
    eat();
    std::int32_t after = 0;
    int c;
    while (is_digit(c = peek())) {
      std::uint64_t digit = static_cast<unsigned>(c - '0');
      if (overflows<std::uint64_t>(significand, digit, UINT64_MAX)) {
        // Further digits cannot change the significand.
        while (is_digit(peek())) eat();
        if (peek() == 'e' || peek() == 'E') {
          return parse_exponent(positive, significand, wrapping_add(before, after));
        }
        return from_parts(positive, significand, wrapping_add(before, after));
      }
      eat();
      significand = significand * 10 + digit;
      after = wrapping_add(after, -1);
    }
    // At least one digit must follow the dot: "1.x" names the x as an invalid number, and "1." at
    // the end of the text reports EOF.
    if (after == 0) fail_peek(c >= 0 ? kInvalidNumber : kEofValue);
    std::int32_t exponent = wrapping_add(before, after);
    if (c == 'e' || c == 'E') return parse_exponent(positive, significand, exponent);
    return from_parts(positive, significand, exponent);
  }

  // After the optional "-".
  Number parse_integer(bool positive) {
    // Integers up to UINT64_MAX come back Unsigned, negative ones Signed when they fit in int64. A
    // leading zero may not be followed by a digit, so "01" is refused at the 1.
    int c = next();
    if (c < 0) fail(kEofValue);
    std::uint64_t significand;
    if (c == '0') {
      if (is_digit(peek())) fail_peek(kInvalidNumber);
      significand = 0;
    } else if (c >= '1' && c <= '9') {
      significand = static_cast<unsigned>(c - '0');
      while (is_digit(c = peek())) {
        std::uint64_t digit = static_cast<unsigned>(c - '0');
        // A digit that overflows turns the number into a float: 18446744073709551616 keeps
        // 1844674407370955161 and counts the one dropped digit as exponent 1, about
        // 1.8446744073709552e19.
        if (overflows<std::uint64_t>(significand, digit, UINT64_MAX)) {
          // Dropped integer digits only scale the value.
          std::int32_t exponent = 0;
          while (is_digit(c = peek())) {
            eat();
            exponent = wrapping_add(exponent, 1);
          }
          double f;
          if (c == '.') {
            f = parse_decimal(positive, significand, exponent);
          } else if (c == 'e' || c == 'E') {
            f = parse_exponent(positive, significand, exponent);
          } else {
            f = from_parts(positive, significand, exponent);
          }
          return {Number::Float, 0, 0, f};
        }
        eat();
        significand = significand * 10 + digit;
      }
    } else {
      fail(kInvalidNumber);
    }
    c = peek();
    if (c == '.') return {Number::Float, 0, 0, parse_decimal(positive, significand, 0)};
    if (c == 'e' || c == 'E') return {Number::Float, 0, 0, parse_exponent(positive, significand, 0)};
    if (positive) return {Number::Unsigned, significand, 0, 0};
    // 0 - significand wraps in unsigned arithmetic; a result that is not negative as int64 means
    // -0 or a magnitude past 2^63, while exactly 2^63 gives INT64_MIN and stays Signed.
    auto negated = static_cast<std::int64_t>(0 - significand);
    // -0 and magnitudes beyond the signed range are floats.
    if (negated >= 0) return {Number::Float, 0, 0, -static_cast<double>(significand)};
    return {Number::Signed, 0, negated, 0};
  }

  // ---- strings ----

  // After the opening quote. The result views the input, or scratch_ when it held escapes.
  std::string_view parse_str() {
    // The returned view points into the input or into scratch_, so it must be used or copied
    // before the next string is parsed. Plain runs are scanned and copied whole; only escapes
    // break them.
    scratch_.clear();
    const char* start = p_;
    for (;;) {
      while (p_ < end_) {
        auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\') break;
        ++p_;
      }
      if (p_ == end_) fail(kEofString);
      char c = *p_;
      if (c == '"') {
        // Every escape appends at least one byte, so an empty scratch_ means none was met and the
        // input itself can be viewed.
        if (scratch_.empty()) {
          std::string_view s(start, static_cast<std::size_t>(p_ - start));
          ++p_;
          return s;
        }
        scratch_.append(start, p_);
        ++p_;
        return scratch_;
      }
      if (c == '\\') {
        scratch_.append(start, p_);
        ++p_;
        parse_escape();
        start = p_;
      } else {
        // The control byte is consumed first so that the failure names it.
        ++p_;
        fail(kControlCharacter);
      }
    }
  }

  std::uint32_t hex_escape() {
    // With fewer than four bytes left, the cursor jumps to the end so the EOF failure names the
    // last byte.
    if (end_ - p_ < 4) {
      p_ = end_;
      fail(kEofString);
    }
    std::uint32_t n = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      char h = p_[k];
      n <<= 4;
      if (h >= '0' && h <= '9') {
        n |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        n |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        n |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        ok = false;
      }
    }
    // All four bytes are consumed before the check, so an invalid digit is reported at the fourth
    // byte of the escape.
    p_ += 4;
    if (!ok) fail(kInvalidEscape);
    return n;
  }

  void parse_escape() {
    int c = next();
    if (c < 0) fail(kEofString);
    switch (c) {
      case '"': scratch_.push_back('"'); return;
      case '\\': scratch_.push_back('\\'); return;
      case '/': scratch_.push_back('/'); return;
      case 'b': scratch_.push_back('\b'); return;
      case 'f': scratch_.push_back('\f'); return;
      case 'n': scratch_.push_back('\n'); return;
      case 'r': scratch_.push_back('\r'); return;
      case 't': scratch_.push_back('\t'); return;
      case 'u': break;
      default: fail(kInvalidEscape);
    }
    std::uint32_t n = hex_escape();
    if (n >= 0xDC00 && n <= 0xDFFF) fail(kLoneSurrogate);
    if (n < 0xD800 || n > 0xDBFF) {
      push_utf8(scratch_, n);
      return;
    }
    if (p_ == end_) fail(kEofString);
    if (*p_++ != '\\') fail(kUnexpectedEndOfHex);
    if (p_ == end_) fail(kEofString);
    if (*p_++ != 'u') fail(kUnexpectedEndOfHex);
    std::uint32_t n2 = hex_escape();
    if (n2 < 0xDC00 || n2 > 0xDFFF) fail(kLoneSurrogate);
    push_utf8(scratch_, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  }

  // ---- type errors ----

  // The value at the cursor is of the wrong kind: consume it and name it.
  [[noreturn]] void invalid_type(std::string_view expected) {
    // Scalars are parsed to their end so the message can quote them and its position names their
    // last byte; a bracket is left unconsumed, so the position names the byte before it. Parsing
    // the found value can fail first, for example as an invalid number.
    std::string found;
    switch (int c = peek()) {
      case 'n': eat(); ident("ull"); found = "null"; break;
      case 't': eat(); ident("rue"); found = "boolean `true`"; break;
      case 'f': eat(); ident("alse"); found = "boolean `false`"; break;
      case '-': eat(); found = found_number(parse_integer(false)); break;
      case '"': eat(); found = "string " + debug_quoted(parse_str()); break;
      case '[': found = "sequence"; break;
      case '{': found = "map"; break;
      default:
        if (!is_digit(c)) fail_peek(kExpectedValue);
        found = found_number(parse_integer(true));
    }
    fail("invalid type: " + found + ", expected " + std::string(expected));
  }

  // ---- generic values ----

  // Any JSON value as a tree. Arrays and objects nest at most 127 deep, which bounds this
  // recursion; the 128th opening bracket is refused.
  void read_value(JsonValue& out) {
    // Arrays and objects are read through next_element and next_key, which leave the closing
    // bracket for the eat that follows each loop; depth_ drops again once that bracket is
    // consumed.
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    switch (c) {
      case 'n': eat(); ident("ull"); out = JsonValue(); return;
      case 't': eat(); ident("rue"); out = JsonValue(true); return;
      case 'f': eat(); ident("alse"); out = JsonValue(false); return;
      case '"': eat(); out = JsonValue(std::string(parse_str())); return;
      case '-': eat(); out = number_value(parse_integer(false)); return;
      case '[': {
        enter_container();
        JsonValue::Array items;
        bool first = true;
        while (next_element(first)) read_value(items.emplace_back());
        eat();
        --depth_;
        out = JsonValue(std::move(items));
        return;
      }
      case '{': {
        enter_container();
        JsonValue::Object entries;
        bool first = true;
        while (next_key(first)) {
          JsonMember& entry = entries.emplace_back();
          entry.key = parse_str();
          colon();
          read_value(entry.value);
        }
        eat();
        --depth_;
        out = JsonValue(std::move(entries));
        return;
      }
      default:
        if (!is_digit(c)) fail_peek(kExpectedValue);
        out = number_value(parse_integer(true));
    }
  }

  // depth_ counts open containers; the 128th opening bracket fails before it is eaten, so the
  // position names that bracket.
  void enter_container() {
    if (++depth_ >= 128) fail_peek(kRecursionLimit);
    eat();
  }

  static JsonValue number_value(const Number& n) {
    switch (n.kind) {
      case Number::Unsigned: return JsonValue(n.u);
      case Number::Signed: return JsonValue(n.i);
      case Number::Float: break;
    }
    return JsonValue(n.f);
  }

  // ---- values ----

  Number read_number(std::string_view expected) {
    // Only a minus sign or a digit starts a number here; any other value is consumed and reported
    // as an invalid type against expected.
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c == '-') {
      eat();
      return parse_integer(false);
    }
    if (!is_digit(c)) invalid_type(expected);
    return parse_integer(true);
  }

  // Plain numbers of at most 19 digits cannot overflow the significand, so they take a short
  // road with the same result. Anything else returns false with nothing consumed.
  [[gnu::always_inline]] bool fast_unsigned(std::uint64_t& out) {
    // Takes one digit and up to 18 more, so 9999999999999999999 is the largest value built. A
    // leading 0 followed by a digit returns false and leaves the general road to report it.
    // Whitespace is not skipped here.
    const char* q = p_;
    if (q == end_ || *q < '0' || *q > '9') return false;
    std::uint64_t v = static_cast<unsigned>(*q++ - '0');
    if (v != 0) {
      const char* stop = end_ - q > 18 ? q + 18 : end_;
      while (q < stop && is_digit(*q)) v = v * 10 + static_cast<unsigned>(*q++ - '0');
    }
    if (q < end_ && (is_digit(*q) || *q == '.' || *q == 'e' || *q == 'E')) return false;
    out = v;
    p_ = q;
    return true;
  }

  // The unchecked road reads at most 23 bytes (sign, zero, dot, 19 digits and the byte after), so
  // 32 remaining bytes keep it inside the text.
  [[gnu::always_inline]] bool fast_float(float& out) {
    // Far from the end, no number of the short road can reach it: skip the bounds checks.
    return end_ - p_ >= 32 ? fast_float_at<false>(out) : fast_float_at<true>(out);
  }

  template <bool kChecked>
  [[gnu::always_inline]] bool fast_float_at(float& out) {
    // Declines exponents, a dot without fraction digits, and any number whose digits run past 19;
    // those return false for the general road.
    const char* q = p_;
    auto more = [&] { return !kChecked || q < end_; };
    auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    bool negative = more() && *q == '-';
    q += negative;
    if (!more() || !digit(*q)) return false;
    std::uint64_t v = 0;
    int digits = 0;
    if (*q == '0') {
      ++q;
    } else {
      while (more() && digit(*q) && digits < 19) {
        v = v * 10 + static_cast<unsigned>(*q++ - '0');
        ++digits;
      }
    }
    int fraction = 0;
    if (more() && *q == '.') {
      ++q;
      while (more() && digit(*q) && digits < 19) {
        v = v * 10 + static_cast<unsigned>(*q++ - '0');
        ++digits;
        ++fraction;
      }
      if (fraction == 0) return false;
    }
    if (more() && (digit(*q) || *q == '.' || *q == 'e' || *q == 'E')) return false;
    // A fraction is taken as the digits v over a power of ten with fraction places, so "-12.5"
    // becomes 125 / 10, negated.
    if (fraction > 0) {
      double f = static_cast<double>(v) / kPow10[fraction];
      out = static_cast<float>(negative ? -f : f);
    } else if (!negative) {
      out = static_cast<float>(v);
    } else if (auto negated = static_cast<std::int64_t>(0 - v); negated < 0) {
      out = static_cast<float>(negated);
    } else {
      // -0, and magnitudes beyond the signed range, are read as floats.
      out = static_cast<float>(-static_cast<double>(v));
    }
    p_ = q;
    return true;
  }

  // Tries the compact unsigned road first, rewinding when its value exceeds Int so the full parser
  // builds the message. For u8, 300 gives "invalid value: integer `300`, expected u8"; -1 into u32
  // is an invalid value; 3.0 is an invalid type, since any float kind is refused.
  template <class Int>
  void read_int(Int& out, std::string_view what) {
    std::uint64_t v;
    ws();
    const char* start = p_;
    if (fast_unsigned(v)) {
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        out = static_cast<Int>(v);
        return;
      }
      p_ = start;
    }
    Number n = read_number(what);
    char buf[kMaxNumberText];
    switch (n.kind) {
      case Number::Unsigned:
        if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
          out = static_cast<Int>(n.u);
          return;
        }
        fail("invalid value: integer `" + std::string(buf, write_u64(buf, n.u)) + "`, expected " +
             std::string(what));
      case Number::Signed:
        if (n.i >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
            n.i <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
          out = static_cast<Int>(n.i);
          return;
        }
        fail("invalid value: integer `" + std::string(buf, write_i64(buf, n.i)) + "`, expected " +
             std::string(what));
      case Number::Float:
        break;
    }
    fail("invalid type: floating point `" + f64_text(n.f) + "`, expected " + std::string(what));
  }

  void read_value(std::uint32_t& out) { read_int(out, "u32"); }
  void read_value(std::int32_t& out) { read_int(out, "i32"); }
  void read_value(std::uint8_t& out) { read_int(out, "u8"); }

  // The compact float road first; anything it declines goes through read_float_number.
  void read_value(float& out) {
    ws();
    if (fast_float(out)) return;
    read_float_number(out);
  }

  // Integers of 64 bits and the short road's numbers (19 digits, no exponent) stay far inside the
  // float range: only a float number can leave it. Kept out of line: inlined into read_value, the
  // range failure measurably slowed the reading of float lists.
  [[gnu::noinline]] void read_float_number(float& out) {
    Number n = read_number("f32");
    switch (n.kind) {
      case Number::Unsigned: out = static_cast<float>(n.u); break;
      case Number::Signed: out = static_cast<float>(n.i); break;
      case Number::Float:
        out = static_cast<float>(n.f);
        // Finite as a double is not enough: the writer could only give it back as null.
        if (!std::isfinite(out)) fail(kOutOfRange);
        break;
    }
  }

  // Only true and false are read; null and every other value are invalid types against "a
  // boolean".
  void read_value(bool& out) {
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c == 't') {
      eat();
      ident("rue");
      out = true;
    } else if (c == 'f') {
      eat();
      ident("alse");
      out = false;
    } else {
      invalid_type("a boolean");
    }
  }

  void read_value(std::string& out) {
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c != '"') invalid_type("a string");
    eat();
    // The view is copied at once, since it may point into scratch_, which the next string clears.
    out.assign(parse_str());
  }

  // A variant name: a string looked up among the names.
  template <class Lookup>
  auto read_variant_name(Lookup lookup, const std::string& names) {
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c != '"') invalid_type("variant identifier");
    eat();
    std::string_view s = parse_str();
    auto v = lookup(s);
    // The unknown variant failure names the name's closing quote, the last byte parse_str
    // consumed.
    if (!v) fail("unknown variant `" + std::string(s) + "`, expected " + names);
    return *v;
  }

  // An enumeration: a string, or an object with one key whose value is null.
  template <class Lookup>
  auto read_enum(Lookup lookup, const std::string& names) {
    // Accepts "H" or {"H":null}: the object form must hold exactly one key, then a null value,
    // then the closing brace; a value other than null is an invalid type against "unit".
    int c = ws();
    if (c == '"') return read_variant_name(lookup, names);
    if (c != '{') fail_peek(c >= 0 ? kExpectedValue : kEofValue);
    eat();
    auto v = read_variant_name(lookup, names);
    colon();
    c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c == 'n') {
      eat();
      ident("ull");
    } else {
      invalid_type("unit");
    }
    c = ws();
    if (c == '}') {
      eat();
    } else {
      fail(c >= 0 ? kExpectedValue : kEofObject);
    }
    return v;
  }

  void read_value(Element& out) {
    out = read_enum(element_from_spelling, element_names_text());
  }

  template <NamedEnum E>
  void read_value(E& out) {
    out = read_enum(enum_from_name<E>, enum_names_text<E>());
  }

  template <class T>
  void read_value(std::optional<T>& out) {
    // null leaves the optional empty; any other value, including none at the end of the text, goes
    // to T's reader, which reports it.
    if (ws() == 'n') {
      eat();
      ident("ull");
      out.reset();
      return;
    }
    read_value(out.emplace());
  }

  // Before each element of an array: false at its closing "]", which is left unconsumed.
  [[gnu::always_inline]] bool next_element(bool& first) {
    // The first element needs no comma, later ones need exactly one. "[1,]" fails as a trailing
    // comma at the ], "[1 2]" as expected `,` or `]` at the 2, and "[,1]" passes the comma on to
    // the element reader, which reports an expected value.
    int c = ws();
    if (c == ']') return false;
    if (c == ',' && !first) {
      eat();
      c = ws();
    } else if (c >= 0) {
      if (!first) fail_peek(kExpectedCommaOrBracket);
      first = false;
    } else {
      fail_peek(kEofList);
    }
    if (c == ']') fail_peek(kTrailingComma);
    if (c < 0) fail_peek(kEofValue);
    return true;
  }

  // Before each member of an object: false at its closing "}", which is left unconsumed;
  // otherwise the opening quote of the key has been consumed.
  [[gnu::always_inline]] bool next_key(bool& first) {
    // Same comma rule as next_element; a member must then start with a quote, so "{"a":1,}" fails
    // as a trailing comma at the }, and a bare key fails as "key must be a string".
    int c = ws();
    if (c == '}') return false;
    if (c == ',' && !first) {
      eat();
      c = ws();
    } else if (c >= 0) {
      if (!first) fail_peek(kExpectedCommaOrBrace);
      first = false;
    } else {
      fail_peek(kEofObject);
    }
    if (c != '"') {
      if (c == '}') fail_peek(kTrailingComma);
      fail_peek(c >= 0 ? kKeyMustBeString : kEofValue);
    }
    eat();
    return true;
  }

  // Closes an array-form record: a comma there means too many elements, reported as trailing
  // characters at the next element, or as a trailing comma when a ] follows.
  void end_seq() {
    int c = ws();
    if (c == ']') {
      eat();
      return;
    }
    if (c == ',') {
      eat();
      fail_peek(ws() == ']' ? kTrailingComma : kTrailingCharacters);
    }
    fail_peek(c >= 0 ? kTrailingCharacters : kEofList);
  }

  void end_map() {
    int c = ws();
    if (c == '}') {
      eat();
      return;
    }
    if (c == ',') fail_peek(kTrailingComma);
    fail_peek(c >= 0 ? kTrailingCharacters : kEofObject);
  }

  // The number of commas before the first "]": the length of a flat array that starts at the
  // cursor, so that large lists are allocated once. Only a hint: texts may hold either byte.
  std::size_t length_hint() const {
    // For "[1,2,3]" the cursor after the [ sees two commas before the first ], giving 3. Nested
    // arrays or strings holding those bytes make it differ from the true length, which only
    // changes how much is reserved.
    auto rest = static_cast<std::size_t>(end_ - p_);
    const char* close = static_cast<const char*>(std::memchr(p_, ']', rest));
    if (!close) return 0;
    return 1 + count_byte(p_, close, ',');
  }

  // With SSE2, each outer pass covers at most 255 chunks of 16 bytes (4080 bytes); _mm_sad_epu8
  // against zero sums the per-lane counts into two 64-bit halves, which are added. Fewer than 16
  // remaining bytes are counted one at a time.
  static std::size_t count_byte(const char* q, const char* stop, char byte) {
    std::size_t n = 0;
#ifdef __SSE2__
    // Equal bytes read as -1: subtract them into byte counters, and add those up before any can
    // pass 255.
    const __m128i pattern = _mm_set1_epi8(byte);
    while (stop - q >= 16) {
      __m128i counts = _mm_setzero_si128();
      for (int round = 0; round < 255 && stop - q >= 16; ++round, q += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(chunk, pattern));
      }
      __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      n += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; q < stop; ++q) n += *q == byte;
    return n;
  }

  // The vector is cleared first, so its previous content is replaced. After each element read the
  // general way, the inner loop keeps taking ",element" in compact form until the first miss,
  // whose comma next_element then sees as usual.
  template <class T>
  void read_value(std::vector<T>& out) {
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c != '[') invalid_type("a sequence");
    eat();
    out.clear();
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
      // Reserving is tried only for scalars and strings, and only when over 4096 bytes remain, so
      // small texts skip the comma count.
      if (end_ - p_ > 4096) out.reserve(length_hint());
    }
    bool first = true;
    for (;;) {
      if (!next_element(first)) break;
      read_value(out.emplace_back());
      // Elements in their plain compact form take a short road; anything else, whitespace
      // included, goes back through the general one from its comma.
      for (;;) {
        const char* comma = p_;
        if (p_ == end_ || *p_ != ',') break;
        ++p_;
        if (!fast_push(out)) {
          p_ = comma;
          break;
        }
      }
    }
    end_seq();
  }

  // The short roads: true with the element appended, or false with nothing consumed.
  template <class T>
  bool fast_push(std::vector<T>& out) {
    // item is a fresh local, so anything fast_item wrote before returning false is discarded with
    // it.
    T item;
    if (!fast_item(item)) return false;
    out.push_back(std::move(item));
    return true;
  }
  // Only strings without escapes or control bytes take this road; their input bytes are copied as
  // they stand.
  bool fast_push(std::vector<std::string>& out) {
    if (p_ == end_ || *p_ != '"') return false;
    for (const char* q = p_ + 1; q < end_; ++q) {
      auto c = static_cast<unsigned char>(*q);
      if (c == '"') {
        out.emplace_back(p_ + 1, q);
        p_ = q + 1;
        return true;
      }
      if (c < 0x20 || c == '\\') return false;
    }
    return false;
  }

  bool fast_item(float& out) { return fast_float(out); }
  template <class Int>
    requires std::is_integral_v<Int>
  bool fast_item(Int& out) {
    // A negative value may reach max + 1, as -2147483648 for int32, which 0 - v cast to Int gives
    // back. "-0" is declined, and the general road reads it as the float -0.0 and refuses it as an
    // invalid type.
    const char* start = p_;
    std::uint64_t v;
    bool negative = std::is_signed_v<Int> && p_ < end_ && *p_ == '-';
    p_ += negative;
    if (fast_unsigned(v) && (negative ? v != 0 && v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1
                                      : v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))) {
      out = negative ? static_cast<Int>(0 - v) : static_cast<Int>(v);
      return true;
    }
    p_ = start;
    return false;
  }
  // Only the compact form [first,second,order] with no whitespace is taken; any miss rewinds to
  // the opening bracket.
  bool fast_item(Bond& out) {
    const char* start = p_;
    if (p_ < end_ && *p_ == '[') {
      ++p_;
      if (fast_item(out.first) && p_ < end_ && *p_ == ',') {
        ++p_;
        if (fast_item(out.second) && p_ < end_ && *p_ == ',') {
          ++p_;
          if (fast_item(out.order) && p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
          }
        }
      }
    }
    p_ = start;
    return false;
  }
  bool fast_item(Element& out) {
    // "X" or "Xy": a quote, one or two letters, a quote.
    if (end_ - p_ >= 4 && p_[0] == '"') {
      // A quote at offset 2 means one letter, at offset 3 two. Backslashes are ruled out so
      // escaped names stay on the general road; the four-byte minimum covers p_[3], the furthest
      // byte read.
      std::size_t len = p_[2] == '"' ? 1 : p_[3] == '"' ? 2 : 0;
      if (len) {
        std::string_view s(p_ + 1, len);
        if ((len == 1 || (s[1] != '"' && s[1] != '\\')) && s[0] != '\\') {
          if (auto e = element_from_spelling(s)) {
            out = *e;
            p_ += len + 2;
            return true;
          }
        }
      }
    }
    return false;
  }
  template <class T>
  bool fast_item(T&) {
    // Other element types have no short road.
    return false;
  }

  // Names the record in messages as "tuple struct " or "struct " followed by the schema name.
  template <Record R>
  static std::string what() {
    return std::string(Schema<R>::tuple ? "tuple struct " : "struct ") + std::string(Schema<R>::name);
  }

  // The array form is accepted for every record; the object form only for records that are not
  // tuple structs, which otherwise get an invalid type.
  template <Record R>
  void read_value(R& out) {
    int c = ws();
    if (c < 0) fail_peek(kEofValue);
    if (c == '[') {
      eat();
      read_fields_in_order(out, std::make_index_sequence<field_count<R>>{});
      end_seq();
    } else if (c == '{' && !Schema<R>::tuple) {
      eat();
      read_object(out);
      end_map();
    } else {
      invalid_type(what<R>());
    }
  }

  // Array form: every field in declaration order.
  template <Record R, std::size_t... I>
  void read_fields_in_order(R& out, std::index_sequence<I...>) {
    bool first = true;
    (read_field_in_order<I>(out, first), ...);
  }

  template <std::size_t I, Record R>
  void read_field_in_order(R& out, bool& first) {
    // Too few elements: the ] that ended them is consumed so the message names it; a three-field
    // record given [1,2] fails with invalid length 2.
    if (!next_element(first)) {
      eat();  // the closing "]" that cut the record short
      fail("invalid length " + std::to_string(I) + ", expected " + what<R>() + " with " +
           std::to_string(field_count<R>) + " elements");
    }
    read_value(out.*(std::get<I>(Schema<R>::fields).member));
  }

  // Expands to one comparison per field; only the field whose index matches is read.
  template <Record R, std::size_t... I>
  void read_field_by_index(R& out, std::size_t index, std::index_sequence<I...>) {
    ((index == I ? read_value(out.*(std::get<I>(Schema<R>::fields).member)) : void()), ...);
  }

  // Returns the field count when no name matches, which read_object treats as an unknown key.
  template <Record R, std::size_t... I>
  static std::size_t field_index(std::string_view key, std::index_sequence<I...>) {
    std::size_t found = sizeof...(I);
    ((found == sizeof...(I) && std::get<I>(Schema<R>::fields).name == key ? (found = I, 0) : 0),
     ...);
    return found;
  }

  // Returns the lowest index not seen whose type is_optional does not mark, or -1, so marked
  // fields may be left out.
  template <Record R, std::size_t... I>
  static int first_missing(std::uint32_t seen, std::index_sequence<I...>) {
    int missing = -1;
    ((missing < 0 && !(seen >> I & 1) &&
              !is_optional<typename std::tuple_element_t<I, std::decay_t<decltype(Schema<R>::fields)>>::type>::value
          ? (missing = static_cast<int>(I), 0)
          : 0),
     ...);
    return missing;
  }

  // Object form: keys in any order, unknown keys skipped.
  template <Record R>
  void read_object(R& out) {
    // seen holds one bit per field, set as its key is read. Unknown keys are checked for syntax
    // and dropped; fields that stay absent keep whatever out held before.
    constexpr std::size_t n = field_count<R>;
    using Seq = std::make_index_sequence<n>;
    std::uint32_t seen = 0;
    bool first = true;
    while (next_key(first)) {
      std::string_view key = parse_str();
      std::size_t index = field_index<R>(key, Seq{});
      if (index == n) {
        colon();
        skip_value();
        continue;
      }
      if (seen >> index & 1) {
        std::string message = "duplicate field `" + std::string(key) + "`";
        // A duplicate fails at the following } when it comes next, or else at the last byte
        // consumed.
        if (ws() == '}') eat();
        fail(message);
      }
      seen |= 1u << index;
      colon();
      read_field_by_index(out, index, Seq{});
    }
    int missing = first_missing<R>(seen, Seq{});
    if (missing >= 0) {
      // The closing } is consumed so the missing field is reported at it; the fold picks that
      // field's name by position.
      eat();  // the closing "}"
      std::string_view name;
      std::size_t i = 0;
      std::apply([&](const auto&... f) { ((i++ == static_cast<std::size_t>(missing) ? (name = f.name, 0) : 0), ...); },
                 Schema<R>::fields);
      fail("missing field `" + std::string(name) + "`");
    }
  }

  // ---- skipping ----

  void skip_string() {
    for (;;) {
      while (p_ < end_) {
        auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\') break;
        ++p_;
      }
      if (p_ == end_) fail(kEofString);
      char c = *p_;
      if (c == '"') {
        ++p_;
        return;
      }
      if (c != '\\') fail(kControlCharacter);
      ++p_;
      int e = next();
      if (e < 0) fail(kEofString);
      switch (e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': hex_escape(); break;
        default: fail(kInvalidEscape);
      }
    }
  }

  void skip_exponent() {
    eat();
    int c = peek();
    if (c == '+' || c == '-') eat();
    c = next();
    if (!is_digit(c)) fail(kInvalidNumber);
    while (is_digit(peek())) eat();
  }

  // Syntax only: no value is built, so skipped numbers of any size or exponent never fail as out
  // of range.
  void skip_number() {
    int c = next();
    if (c == '0') {
      if (is_digit(peek())) fail_peek(kInvalidNumber);
    } else if (c >= '1' && c <= '9') {
      while (is_digit(peek())) eat();
    } else {
      fail(kInvalidNumber);
    }
    c = peek();
    if (c == '.') {
      eat();
      if (!is_digit(peek())) fail_peek(kInvalidNumber);
      while (is_digit(peek())) eat();
      c = peek();
    }
    if (c == 'e' || c == 'E') skip_exponent();
  }

  // Any JSON value, checked for syntax and dropped. Nesting is tracked on an explicit stack.
  void skip_value() {
    // Walks nested values without recursion. enclosing is the container whose next element is
    // about to be read, kept off the stack; stack holds the outer open containers. After each
    // value the innermost open container decides what follows: a comma starts its next element,
    // with a key and colon for an object, and its closing bracket pops outward. For {"a":[1]} the
    // [ pushes {, the ] pops it, and the } ends the walk.
    std::string& stack = skip_stack_;
    stack.clear();
    int enclosing = 0;
    for (;;) {
      int c = ws();
      if (c < 0) fail_peek(kEofValue);
      int frame = 0;
      switch (c) {
        case 'n': eat(); ident("ull"); break;
        case 't': eat(); ident("rue"); break;
        case 'f': eat(); ident("alse"); break;
        case '-': eat(); skip_number(); break;
        case '"': eat(); skip_string(); break;
        case '[':
        case '{':
          if (enclosing) stack.push_back(static_cast<char>(enclosing));
          enclosing = 0;
          eat();
          frame = c;
          break;
        default:
          if (!is_digit(c)) fail_peek(kExpectedValue);
          skip_number();
      }
      bool accept_comma;
      // A bracket just opened accepts no comma: only its closing bracket or the first element's
      // byte may follow.
      if (frame) {
        accept_comma = false;
      } else if (enclosing) {
        accept_comma = true;
        frame = enclosing;
        enclosing = 0;
      } else if (!stack.empty()) {
        accept_comma = true;
        frame = stack.back();
        stack.pop_back();
      } else {
        return;
      }
      for (;;) {
        c = ws();
        if (c == ',' && accept_comma) {
          eat();
          break;
        }
        if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
          eat();
          if (stack.empty()) return;
          frame = stack.back();
          stack.pop_back();
          accept_comma = true;
          continue;
        }
        if (c >= 0) {
          if (accept_comma) fail_peek(frame == '[' ? kExpectedCommaOrBracket : kExpectedCommaOrBrace);
          break;
        }
        fail_peek(frame == '[' ? kEofList : kEofObject);
      }
      if (frame == '{') {
        c = ws();
        if (c == '"') {
          eat();
        } else {
          fail_peek(c >= 0 ? kKeyMustBeString : kEofObject);
        }
        skip_string();
        c = ws();
        if (c == ':') {
          eat();
        } else {
          fail_peek(c >= 0 ? kExpectedColon : kEofObject);
        }
      }
      enclosing = frame;
    }
  }

  // p_ moves through [begin_, end_), and begin_ only serves positions in failures. scratch_ holds
  // strings decoded from escapes, and skip_stack_ is reused so its storage outlives each skip.
  const char* begin_;
  const char* p_;
  const char* end_;
  std::string scratch_;
  std::string skip_stack_;
  int depth_ = 0;
};

}  // namespace

}  // namespace vyr::json

namespace vyr {

Conformer Conformer::from_json(std::string_view text) {
  json::Reader reader(text);
  Conformer c;
  reader.read(c);
  reader.finish();
  return c;
}

MissingAtomStrictness MissingAtomStrictness::from_json(std::string_view text) {
  json::Reader reader(text);
  MissingAtomStrictness m;
  reader.read(m);
  reader.finish();
  return m;
}

// Builds a generic tree; the same nesting limit and trailing-text rule apply.
JsonValue parse_json_value(std::string_view text) {
  json::Reader reader(text);
  JsonValue value;
  reader.read(value);
  reader.finish();
  return value;
}

}  // namespace vyr
