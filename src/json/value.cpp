// The generic JSON value, and reading conformer documents from it. The reading is driven by the
// same schema tables as the text reader and accepts the same forms; its messages carry no
// position, and it walks object entries in key order.
#include "json/value.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "json/enum_names.h"
#include "json/json_error.h"
#include "json/number_text.h"
#include "json/schema.h"
#include "model/debug_text.h"

namespace vyr {

// Sorts members by key, then keeps one member per key, so every object is held sorted and without
// duplicates; `find` depends on that. The sort is stable so equal keys keep their text order: keys
// b, a, b' sort to a, b, b' and the loop keeps a and b'.
JsonValue::JsonValue(Object entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; });
  // Of a run of equal keys the last one, given last in the text, stays.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Skips every member whose successor has the same key, so only the last of each run reaches
    // the kept prefix.
    if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key) continue;
    // Skipped when nothing has been dropped yet, which avoids moving a member onto itself.
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  v_ = std::move(entries);
}

// A binary search over the sorted keys; returns nullptr when the value is not an object or the key
// is absent.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind() != Kind::Object) return nullptr;
  const Object& entries = object();
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const JsonMember& m, std::string_view k) { return m.key < k; });
  return it != entries.end() && it->key == key ? &it->value : nullptr;
}

// Because objects are stored sorted and deduplicated, two objects built through the constructor
// compare equal regardless of the key order in their source text.
bool JsonValue::operator==(const JsonValue& other) const { return v_ == other.v_; }

namespace json {
namespace {

// Line and column are 0: a JsonValue keeps no text position.
[[noreturn]] void fail(std::string message) { throw JsonError(std::move(message), 0, 0); }

// Describes a value for messages, e.g. "integer `5`" or "string" followed by the debug-quoted
// text; arrays read "sequence" and objects "map". `write_u64` and `write_i64` return the number of
// characters they put in `buf`.
std::string found(const JsonValue& v) {
  char buf[kMaxNumberText];
  switch (v.kind()) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Boolean: return v.boolean() ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::Unsigned:
      return "integer `" + std::string(buf, write_u64(buf, v.unsigned_integer())) + "`";
    case JsonValue::Kind::Signed:
      return "integer `" + std::string(buf, write_i64(buf, v.signed_integer())) + "`";
    case JsonValue::Kind::Float: return "floating point `" + f64_text(v.float_number()) + "`";
    case JsonValue::Kind::String: return "string " + debug_quoted(v.string());
    case JsonValue::Kind::Array: return "sequence";
    case JsonValue::Kind::Object: break;
  }
  return "map";
}

// Produces e.g. "invalid type: boolean `true`, expected a string".
[[noreturn]] void invalid_type(const JsonValue& v, std::string_view expected) {
  fail("invalid type: " + found(v) + ", expected " + std::string(expected));
}

template <Record R>
std::string what() {
  // E.g. "tuple struct Bond" or "struct Pocket", used in type and length errors.
  return std::string(Schema<R>::tuple ? "tuple struct " : "struct ") + std::string(Schema<R>::name);
}

// Every overload takes the value it reads from as consumable: texts are moved out of it.
template <class T>
void read(JsonValue& v, std::vector<T>& out);
template <class T>
void read(JsonValue& v, std::optional<T>& out);
template <Record R>
void read(JsonValue& v, R& out);

void read(JsonValue& v, bool& out) {
  if (v.kind() != JsonValue::Kind::Boolean) invalid_type(v, "a boolean");
  out = v.boolean();
}

void read(JsonValue& v, std::string& out) {
  if (v.kind() != JsonValue::Kind::String) invalid_type(v, "a string");
  // The text is moved out, leaving `v` holding a moved-from string, so each value is meant to be
  // read once.
  out = std::move(v.string());
}

void read(JsonValue& v, float& out) {
  switch (v.kind()) {
    // Integers are not range-checked here; one above 2^24, such as 16777217, may not be kept
    // exactly as a float.
    case JsonValue::Kind::Unsigned: out = static_cast<float>(v.unsigned_integer()); return;
    case JsonValue::Kind::Signed: out = static_cast<float>(v.signed_integer()); return;
    case JsonValue::Kind::Float:
      out = static_cast<float>(v.float_number());
      // Finite as a double is not enough: the writer could only give it back as null.
      if (!std::isfinite(out)) fail("number out of range");
      return;
    // Null, booleans, strings, arrays and objects all land here.
    default: invalid_type(v, "f32");
  }
}

// Unsigned values need only the upper bound, since they are never negative; signed values are
// checked against both bounds. For u32, -1 is below the minimum 0 and fails with "invalid value:
// integer `-1`, expected u32"; for u8, 300 fails the same way.
template <class Int>
void read_int(const JsonValue& v, Int& out, std::string_view what) {
  char buf[kMaxNumberText];
  switch (v.kind()) {
    case JsonValue::Kind::Unsigned: {
      std::uint64_t u = v.unsigned_integer();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        out = static_cast<Int>(u);
        return;
      }
      // `fail` never returns, so no case falls through to the next.
      fail("invalid value: integer `" + std::string(buf, write_u64(buf, u)) + "`, expected " +
           std::string(what));
    }
    case JsonValue::Kind::Signed: {
      std::int64_t i = v.signed_integer();
      if (i >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
          i <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
        out = static_cast<Int>(i);
        return;
      }
      fail("invalid value: integer `" + std::string(buf, write_i64(buf, i)) + "`, expected " +
           std::string(what));
    }
    default: invalid_type(v, what);
  }
}

void read(JsonValue& v, std::uint32_t& out) { read_int(v, out, "u32"); }
void read(JsonValue& v, std::int32_t& out) { read_int(v, out, "i32"); }
void read(JsonValue& v, std::uint8_t& out) { read_int(v, out, "u8"); }

// An enumeration: a string naming it, or an object whose one key names it and whose value is null.
template <class Lookup>
auto read_enum(JsonValue& v, Lookup lookup, const std::string& names) {
  const std::string* name;
  const JsonValue* unit = nullptr;
  if (v.kind() == JsonValue::Kind::String) {
    name = &v.string();
  } else if (v.kind() == JsonValue::Kind::Object) {
    const JsonValue::Object& entries = v.object();
    // The object constructor has merged repeated keys already, so {"P": null, "P": null} counts as
    // a single key.
    if (entries.size() != 1) fail("invalid value: map, expected map with a single key");
    name = &entries[0].key;
    unit = &entries[0].value;
  } else {
    invalid_type(v, "string or map");
  }
  auto result = lookup(*name);
  if (!result) fail("unknown variant `" + *name + "`, expected " + names);
  if (unit && !unit->is_null()) invalid_type(*unit, "unit");
  return *result;
}

// Elements use their own spelling lookup and name list instead of an EnumNames table.
void read(JsonValue& v, Element& out) {
  out = read_enum(v, element_from_spelling, element_names_text());
}

template <NamedEnum E>
void read(JsonValue& v, E& out) {
  out = read_enum(v, enum_from_name<E>, enum_names_text<E>());
}

template <class T>
void read(JsonValue& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return;
  }
  // A null sets the optional to empty; any other value default-constructs the contents and reads
  // into them.
  read(v, out.emplace());
}

template <class T>
void read(JsonValue& v, std::vector<T>& out) {
  if (v.kind() != JsonValue::Kind::Array) invalid_type(v, "a sequence");
  JsonValue::Array& items = v.array();
  out.clear();
  out.reserve(items.size());
  // Each element is default-constructed in place and then read from the matching item, keeping the
  // array's order.
  for (JsonValue& item : items) read(item, out.emplace_back());
}

template <Record R, std::size_t I>
void read_field(JsonValue& v, R& out) {
  read(v, out.*(std::get<I>(Schema<R>::fields).member));
}

template <Record R, std::size_t... I>
void read_array_form(JsonValue::Array& items, R& out, std::index_sequence<I...>) {
  constexpr std::size_t n = sizeof...(I);
  // Fields are read in index order, each after its own length check. Bond from [1, 2] reads two
  // fields, then fails at index 2 with "invalid length 2, expected tuple struct Bond with 3
  // elements"; [1, 2, 3, 4] reads all three, then fails the check below.
  auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
    if (J >= items.size()) {
      fail("invalid length " + std::to_string(items.size()) + ", expected " + what<R>() +
           " with " + std::to_string(n) + " elements");
    }
    read_field<R, J>(items[J], out);
  };
  (one(std::integral_constant<std::size_t, I>{}), ...);
  if (items.size() > n) {
    fail("invalid length " + std::to_string(items.size()) + ", expected fewer elements in array");
  }
}

template <Record R, std::size_t... I>
void read_object_form(JsonValue::Object& entries, R& out, std::index_sequence<I...>) {
  constexpr auto& fields = Schema<R>::fields;
  bool seen[sizeof...(I)] = {};
  // Entries arrive sorted by key, so fields are read in key order rather than declaration order,
  // and when two values are invalid the error names the alphabetically first one.
  for (JsonMember& entry : entries) {
    // A key that names no field is skipped without a look at its value.
    ((std::get<I>(fields).name == entry.key ? (read_field<R, I>(entry.value, out), seen[I] = true)
                                            : false),
     ...);
  }
  // The first required field in declaration order that no entry gave.
  auto check = [&](const auto& f, bool was_seen) {
    using M = typename std::decay_t<decltype(f)>::type;
    if (!was_seen && !is_optional<M>::value) fail("missing field `" + std::string(f.name) + "`");
  };
  (check(std::get<I>(fields), seen[I]), ...);
}

template <Record R>
void read(JsonValue& v, R& out) {
  using Seq = std::make_index_sequence<field_count<R>>;
  // The array form is tried for every record, so a non-tuple record also accepts its values by
  // position.
  if (v.kind() == JsonValue::Kind::Array) {
    read_array_form(v.array(), out, Seq{});
  } else if (v.kind() == JsonValue::Kind::Object && !Schema<R>::tuple) {
    read_object_form(v.object(), out, Seq{});
  } else {
    invalid_type(v, what<R>());
  }
}

}  // namespace
}  // namespace json

// Takes the value by value because the readers move texts out of it; an error thrown while reading
// leaves no partly built Conformer with the caller.
Conformer Conformer::from_json_value(JsonValue value) {
  Conformer c;
  json::read(value, c);
  return c;
}

}  // namespace vyr
