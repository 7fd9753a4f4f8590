// Argument binding and conversion for the module's fast-call functions. Every function
// returns false with a Python exception set when it fails; C++ exceptions (std::bad_alloc)
// are left to the caller's boundary.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/functions.h"

namespace vyr::python {

// An owned (strong) reference, released on every path out of a scope.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* object) : object_(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(other.release()) {}
  Ref& operator=(Ref&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const { return object_; }
  PyObject* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

enum class ArgKind : std::uint8_t {
  kText,
  kOptionalText,
  kOptionalNameSet,
  kIndexList,
  kCount,
  kOptionalCount,
  kSequenceNumber,
  kTolerance,
};

struct Parameter {
  const char* name;
  ArgKind kind;
};

inline constexpr std::size_t kMaxParameters = 4;

// A function as the binder sees it: the required parameters are the leading ones.
struct Signature {
  const char* name;
  std::span<const Parameter> parameters;
  std::size_t required;
};

// A converted argument. std::monostate stands for an absent optional value; text is a view of
// the argument's own UTF-8 buffer, valid while the caller holds the argument (the whole call).
using Value = std::variant<std::monostate, std::string_view, api::NameSet,
                           std::vector<std::uint64_t>, std::uint64_t, std::int32_t, float>;

// Fills bound[i] (borrowed, nullptr when not given) from the fast-call arguments.
bool bind(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          std::span<PyObject*> bound);

// Converts one bound argument (nullptr when not given) by the parameter's kind.
bool convert(const Parameter& parameter, PyObject* argument, Value& out);

// Accessors for the roads; the kind guarantees the alternative.
inline std::string_view text(const Value& value) { return std::get<std::string_view>(value); }
inline std::optional<std::string_view> optional_text(const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return std::get<std::string_view>(value);
}
inline std::optional<api::NameSet> take_name_set(Value& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return std::move(std::get<api::NameSet>(value));
}
inline const std::vector<std::uint64_t>& index_list(const Value& value) {
  return std::get<std::vector<std::uint64_t>>(value);
}
inline std::uint64_t count(const Value& value) { return std::get<std::uint64_t>(value); }
inline std::optional<std::uint64_t> optional_count(const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return std::get<std::uint64_t>(value);
}
inline std::int32_t sequence_number(const Value& value) { return std::get<std::int32_t>(value); }
inline float tolerance(const Value& value) { return std::get<float>(value); }

}  // namespace vyr::python
