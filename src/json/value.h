// A parsed generic JSON value. Objects hold each key once (the last value given wins) and keep
// their entries in ascending byte order of the key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vyr {

struct JsonMember;

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Signed, Float, String, Array, Object };
  using Array = std::vector<JsonValue>;
  using Object = std::vector<JsonMember>;

  // The members that touch the variant are defined below JsonMember, which must be complete
  // by then.
  JsonValue();
  explicit JsonValue(bool b);
  // An integer without sign.
  explicit JsonValue(std::uint64_t u);
  // A negative integer.
  explicit JsonValue(std::int64_t i);
  explicit JsonValue(double f);
  explicit JsonValue(std::string s);
  explicit JsonValue(Array a);
  // Entries in any order; they are sorted by key and a repeated key keeps its last value.
  explicit JsonValue(Object entries);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // Each accessor requires its kind.
  bool boolean() const { return std::get<bool>(v_); }
  std::uint64_t unsigned_integer() const { return std::get<std::uint64_t>(v_); }
  std::int64_t signed_integer() const { return std::get<std::int64_t>(v_); }
  double float_number() const { return std::get<double>(v_); }
  const std::string& string() const { return std::get<std::string>(v_); }
  std::string& string() { return std::get<std::string>(v_); }
  const Array& array() const { return std::get<Array>(v_); }
  Array& array() { return std::get<Array>(v_); }
  const Object& object() const { return std::get<Object>(v_); }
  Object& object() { return std::get<Object>(v_); }

  // The value under key, or null when the object has no such key.
  const JsonValue* find(std::string_view key) const;

  bool operator==(const JsonValue&) const;

 private:
  // The alternatives in the order of Kind.
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      v_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
  bool operator==(const JsonMember&) const = default;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(bool b) : v_(b) {}
inline JsonValue::JsonValue(std::uint64_t u) : v_(u) {}
inline JsonValue::JsonValue(std::int64_t i) : v_(i) {}
inline JsonValue::JsonValue(double f) : v_(f) {}
inline JsonValue::JsonValue(std::string s) : v_(std::move(s)) {}
inline JsonValue::JsonValue(Array a) : v_(std::move(a)) {}

// A whole text parsed as one JSON value, with only whitespace around it. Nesting deeper than 127
// arrays and objects is refused, which also bounds the recursion of everything that walks a
// parsed value. Throws JsonError with the position of the failure.
JsonValue parse_json_value(std::string_view text);

}  // namespace vyr
