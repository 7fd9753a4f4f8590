#include "model/debug_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vyr {
namespace {

struct CodeRange {
  char32_t lo;
  char32_t hi;
};

// Must stay sorted by lo and free of overlaps, since escaped_beyond_ascii binary-searches it.
constexpr CodeRange kEscapedRanges[] = {
#include "model/unicode_escape_ranges.inc"
};

bool escaped_beyond_ascii(char32_t c) {
  // Finds the first range whose lo exceeds c. Only the range before it can hold c, so c is escaped
  // when it is at or below that range's hi. When c is below every lo, the result is begin and c is
  // not escaped.
  auto it = std::upper_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), c,
                             [](char32_t v, const CodeRange& r) { return v < r.lo; });
  return it != std::begin(kEscapedRanges) && c <= std::prev(it)->hi;
}

// Decodes one UTF-8 sequence at text[i]; a malformed byte reads as U+FFFD and is skipped
// alone, so arbitrary bytes never reach the output unescaped.
char32_t decode(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  }
  // A lead byte that matches no pattern, such as a stray continuation byte, leaves len at 0. A
  // sequence cut off by the end of text fails as well.
  bool ok = len != 0 && i + len <= text.size();
  for (std::size_t k = 1; ok && k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) ok = false;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF and surrogates. For example, C0 80 decodes to 0,
  // which is below the 0x80 minimum for two bytes.
  if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
  if (!ok) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_hex_escape(std::string& out, char32_t c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kDigits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (n > 0) out += buf[--n];
  out += '}';
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = decode(text, i);
    switch (c) {
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && escaped_beyond_ascii(c))) {
          append_hex_escape(out, c);
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

std::string debug_list(std::span<const std::string> texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += ", ";
    append_debug_quoted(out, texts[i]);
  }
  out += ']';
  return out;
}

}  // namespace vyr
