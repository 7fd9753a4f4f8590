// Compact JSON writing straight from the records, in one pass into one growing text.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/number_text.h"
#include "json/schema.h"

namespace vyr::json {

// Appends to a std::string through a raw cursor; the string's size is fixed up on finish().
class Out {
 public:
  // Writing starts at the string's current end, so earlier text is kept; start_ remembers that
  // point so grow() can size its growth by what this writer added.
  explicit Out(std::string& s) : s_(s), start_(s.size()), n_(s.size()) {}
  Out(const Out&) = delete;
  // Trims the string back to the committed length, dropping reserved bytes that were never
  // committed; copying is deleted so that only one writer trims the string.
  ~Out() { finish(); }

  // Room for k more bytes; write them at the returned cursor, then commit().
  char* room(std::size_t k) {
    // Growing may move the buffer, so a cursor from an earlier room() call is invalid after the
    // next one; each caller writes and commits before asking again.
    if (n_ + k > s_.size()) grow(k);
    return s_.data() + n_;
  }
  // The cursor must come from the latest room() call, since n_ is measured from the current buffer
  // start.
  void commit(char* end) { n_ = static_cast<std::size_t>(end - s_.data()); }
  void put(char c) { *room(1) = c; ++n_; }
  void put(std::string_view t) {
    std::memcpy(room(t.size()), t.data(), t.size());
    n_ += t.size();
  }
  // Size the text for about `bytes` more, so that large documents grow once.
  void expect(std::size_t bytes) {
    // Only ever enlarges the string, never shrinks it; the bytes added are a reservation that
    // finish() trims.
    if (n_ + bytes > s_.size()) s_.resize(n_ + bytes);
  }
  void finish() { s_.resize(n_); }

 private:
  void grow(std::size_t k);
  std::string& s_;
  std::size_t start_;
  std::size_t n_;
};

void write_string(Out& out, std::string_view text);

inline void write_value(Out& out, bool v) { out.put(v ? std::string_view("true") : "false"); }
// Eight-bit values go through the 64-bit writer, so they appear as numbers and not as characters.
inline void write_value(Out& out, std::uint32_t v) { out.commit(write_u64(out.room(kMaxNumberText), v)); }
inline void write_value(Out& out, std::uint8_t v) { out.commit(write_u64(out.room(kMaxNumberText), v)); }
inline void write_value(Out& out, std::int32_t v) { out.commit(write_i64(out.room(kMaxNumberText), v)); }
// JSON has no NaN or infinity, so non-finite floats are written as null.
inline void write_value(Out& out, float v) {
  if (!std::isfinite(v)) {
    out.put("null");
    return;
  }
  out.commit(write_f32(out.room(kMaxNumberText), v));
}
inline void write_value(Out& out, const std::string& v) { write_string(out, v); }
inline void write_value(Out& out, Element e) {
  std::string_view s = e.symbol();
  // Four bytes cover the two quotes and a symbol of at most two bytes; the symbol is copied
  // without escaping.
  char* p = out.room(4);
  *p++ = '"';
  std::memcpy(p, s.data(), s.size());
  p += s.size();
  *p++ = '"';
  out.commit(p);
}
template <NamedEnum E>
void write_value(Out& out, E v) {
  write_string(out, EnumNames<E>::names[EnumNames<E>::index(v)]);
}
// These declarations let the vector, optional and record overloads call one another whatever their
// nesting, such as a list of records that hold optional lists.
template <class T>
void write_value(Out& out, const std::vector<T>& list);
template <class T>
void write_value(Out& out, const std::optional<T>& v);
template <Record R>
void write_value(Out& out, const R& record);

template <class T>
void write_value(Out& out, const std::vector<T>& list) {
  if constexpr (std::is_arithmetic_v<T>) {
    // Numbers need no escaping: room is taken once per block of them, not once per number.
    constexpr std::size_t kBlock = 256;
    out.put('[');
    for (std::size_t start = 0; start < list.size(); start += kBlock) {
      std::size_t stop = std::min(list.size(), start + kBlock);
      // Each number may take kMaxNumberText bytes plus one comma. For example, 600 floats take
      // three blocks (0–255, 256–511, 512–599) and three commits; because the comma test uses the
      // global index, each later block still starts with a comma.
      char* p = out.room((stop - start) * (kMaxNumberText + 1));
      for (std::size_t i = start; i < stop; ++i) {
        if (i) *p++ = ',';
        const T v = list[i];
        if constexpr (std::is_same_v<T, float>) {
          if (std::isfinite(v)) {
            p = write_f32(p, v);
          } else {
            std::memcpy(p, "null", 4);
            p += 4;
          }
        } else if constexpr (std::is_signed_v<T>) {
          p = write_i64(p, v);
        } else {
          p = write_u64(p, v);
        }
      }
      out.commit(p);
    }
    out.put(']');
    return;
  }
  // Other element types go one by one through their own overloads, each of which reserves its own
  // room.
  out.put('[');
  bool first = true;
  for (const T& item : list) {
    if (!first) out.put(',');
    first = false;
    write_value(out, item);
  }
  out.put(']');
}

template <class T>
void write_value(Out& out, const std::optional<T>& v) {
  if (v) {
    write_value(out, *v);
  } else {
    out.put("null");
  }
}

template <Record R>
void write_value(Out& out, const R& record) {
  constexpr auto& fields = Schema<R>::fields;
  if constexpr (Schema<R>::tuple) {
    out.put('[');
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          ((out.put(first ? "" : ","), first = false, write_value(out, record.*(f.member))), ...);
        },
        fields);
    out.put(']');
  } else {
    out.put('{');
    bool first = true;
    auto one = [&](const auto& f) {
      const auto& value = record.*(f.member);
      // Absent optionals are skipped only under the Omit policy; otherwise the optional overload
      // writes null. Because first changes only when a field is written, the comma placement stays
      // correct even when the first fields are skipped.
      if constexpr (is_optional<std::decay_t<decltype(value)>>::value &&
                    Schema<R>::absent == Absent::Omit) {
        if (!value) return;
      }
      if (!first) out.put(',');
      first = false;
      write_string(out, f.name);
      out.put(':');
      write_value(out, value);
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, fields);
    out.put('}');
  }
}

}  // namespace vyr::json
