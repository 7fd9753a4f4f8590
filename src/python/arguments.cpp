/*
 * Binds the positional and keyword arguments of a vectorcall to a function's declared parameters,
 * then converts each bound argument into a Value by its ArgKind, raising Python exceptions in the
 * interpreter's usual wording. bind runs first and fills a span of borrowed pointers, leaving
 * nullptr for parameters not given. convert then runs once per parameter, treating nullptr or None
 * as absent for the optional kinds. A conversion failing with a plain TypeError has it raised
 * again with the parameter's name in front.
 */
#include "python/arguments.h"

#include <algorithm>
#include <limits>
#include <string>

namespace vyr::python {

namespace {

// Not given (nullptr from bind) and an explicit None both count as absent.
bool is_absent(PyObject* argument) { return argument == nullptr || argument == Py_None; }

// "'{type}' object cannot be converted to '{target}'", the type by its qualified name.
bool fail_conversion(PyObject* object, const char* target) {
  Ref type_name(PyType_GetQualName(Py_TYPE(object)));
  // If the qualified name cannot be read, that error stays set in place of the TypeError.
  if (!type_name) return false;
  PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", type_name.get(),
               target);
  return false;
}

bool convert_text(PyObject* object, std::string_view& out) {
  if (!PyUnicode_Check(object)) return fail_conversion(object, "PyString");
  Py_ssize_t size = 0;
  // The UTF-8 form is cached inside the str object, so the view stays valid as long as the
  // object does; lone surrogates raise the interpreter's UnicodeEncodeError here.
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) return false;
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

bool convert_name_set(PyObject* object, api::NameSet& out) {
  // Accepts set and frozenset, subclasses included; every element must be a str.
  if (!PyAnySet_Check(object)) return fail_conversion(object, "PySet");
  Ref iterator(PyObject_GetIter(object));
  if (!iterator) return false;
  // PyIter_Next returns null both at the end and on error, so PyErr_Occurred after the loop tells
  // the two apart.
  while (Ref item{PyIter_Next(iterator.get())}) {
    std::string_view name;
    if (!convert_text(item.get(), name)) return false;
    out.emplace(name);
  }
  return !PyErr_Occurred();
}

bool convert_count(PyObject* object, std::uint64_t& out) {
  unsigned long long value;
  // Ints and their subclasses go straight to the unsigned conversion; anything else needs
  // __index__, so a float raises TypeError. Negative values or values of 2^64 and above raise
  // OverflowError.
  if (PyLong_Check(object)) {
    value = PyLong_AsUnsignedLongLong(object);
  } else {
    Ref index(PyNumber_Index(object));
    if (!index) return false;
    value = PyLong_AsUnsignedLongLong(index.get());
  }
  // -1 cast to unsigned is also the valid value 2^64 - 1, so only a pending exception marks
  // failure.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  out = value;
  return true;
}

bool convert_index_list(PyObject* object, std::vector<std::uint64_t>& out) {
  // A str is itself a sequence and would otherwise be read character by character.
  if (PyUnicode_Check(object)) {
    PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
    return false;
  }
  if (!PySequence_Check(object)) return fail_conversion(object, "Sequence");
  // The length is only a capacity hint: a failing __len__ is ignored, and a claimed length is
  // not trusted with an allocation of its own size.
  Py_ssize_t hint = PySequence_Size(object);
  if (hint < 0) {
    PyErr_Clear();
  } else {
    out.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(hint, 1 << 16)));
  }
  Ref iterator(PyObject_GetIter(object));
  if (!iterator) return false;
  // Each element goes through convert_count, so every index must be a non-negative integer within
  // 64 bits.
  while (Ref item{PyIter_Next(iterator.get())}) {
    std::uint64_t value = 0;
    if (!convert_count(item.get(), value)) return false;
    out.push_back(value);
  }
  return !PyErr_Occurred();
}

bool convert_sequence_number(PyObject* object, std::int32_t& out) {
  long value = PyLong_AsLong(object);
  if (value == -1 && PyErr_Occurred()) return false;
  // Values that fit a long but not a 32-bit int, such as 2^31, raise OverflowError here.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return false;
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

bool convert_tolerance(PyObject* object, float& out) {
  double value;
  if (PyFloat_CheckExact(object)) {
    value = PyFloat_AS_DOUBLE(object);
  } else {
    value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) return false;
  }
  // IEEE conversion: nearest float, infinite beyond the float range, NaN stays NaN.
  out = static_cast<float>(value);
  return true;
}

// An absent optional argument leaves out untouched, which for a fresh Value is std::monostate.
// Required kinds do not check for nullptr, so they rely on bind having filled every required
// parameter.
bool convert_kind(ArgKind kind, PyObject* argument, Value& out) {
  switch (kind) {
    case ArgKind::kOptionalText:
      if (is_absent(argument)) return true;
      [[fallthrough]];
    case ArgKind::kText:
      return convert_text(argument, out.emplace<std::string_view>());
    case ArgKind::kOptionalNameSet:
      if (is_absent(argument)) return true;
      return convert_name_set(argument, out.emplace<api::NameSet>());
    case ArgKind::kIndexList:
      return convert_index_list(argument, out.emplace<std::vector<std::uint64_t>>());
    case ArgKind::kOptionalCount:
      if (is_absent(argument)) return true;
      [[fallthrough]];
    case ArgKind::kCount:
      return convert_count(argument, out.emplace<std::uint64_t>());
    case ArgKind::kSequenceNumber:
      return convert_sequence_number(argument, out.emplace<std::int32_t>());
    case ArgKind::kTolerance:
      return convert_tolerance(argument, out.emplace<float>());
  }
  // Reached only for a kind value outside the enumeration.
  PyErr_SetString(PyExc_SystemError, "unknown argument kind");
  return false;
}

// A TypeError (exactly that type) raised by a conversion is raised again naming the parameter;
// the new error keeps the first one's cause but is not chained to the first error itself.
// Every other exception passes on unchanged.
void name_parameter_in_type_error(const char* parameter) {
  // Fetching clears the error indicator, so the pass-through path must restore the first
  // exception.
  Ref first(PyErr_GetRaisedException());
  if (!first) return;
  // An exact type check: OverflowError, UnicodeEncodeError and subclasses of TypeError pass
  // through unchanged.
  if (Py_TYPE(first.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    PyErr_SetRaisedException(first.release());
    return;
  }
  Ref first_text(PyObject_Str(first.get()));
  if (!first_text) {
    PyErr_Clear();
    first_text = Ref(PyUnicode_FromString("<exception str() failed>"));
    // If even the fallback text, or the message below, cannot be made, that new error replaces the
    // first.
    if (!first_text) return;
  }
  Ref message(PyUnicode_FromFormat("argument '%s': %U", parameter, first_text.get()));
  if (!message) return;
  PyErr_SetObject(PyExc_TypeError, message.get());
  PyObject* second = PyErr_GetRaisedException();
  if (second == nullptr) return;
  // GetCause returns a new reference, which SetCause takes over; a null cause stays null.
  PyException_SetCause(second, PyException_GetCause(first.get()));  // steals the cause
  PyErr_SetRaisedException(second);
}

}  // namespace

bool bind(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          std::span<PyObject*> bound) {
  const std::size_t total = signature.parameters.size();
  // Example: pdb_to_conformer requires 1 of 3, so 4 positionals give "pdb_to_conformer() takes
  // from 1 to 3 positional arguments but 4 were given".
  if (static_cast<std::size_t>(nargs) > total) {
    if (signature.required == total) {
      PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd were given",
                   signature.name, total, nargs);
    } else {
      PyErr_Format(PyExc_TypeError,
                   "%s() takes from %zu to %zu positional arguments but %zd were given",
                   signature.name, signature.required, total, nargs);
    }
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) bound[static_cast<std::size_t>(i)] = args[i];

  // Keyword values follow the positional ones in args, in the order of their names in kwnames.
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
    // total means not found; a keyword that is not a str is never matched, so it is reported as
    // unexpected.
    std::size_t position = total;
    if (PyUnicode_Check(keyword)) {
      for (std::size_t i = 0; i < total; ++i) {
        if (PyUnicode_CompareWithASCIIString(keyword, signature.parameters[i].name) == 0) {
          position = i;
          break;
        }
      }
    }
    if (position == total) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'",
                   signature.name, keyword);
      return false;
    }
    // Relies on bound starting all nullptr: a filled slot was given positionally or by an earlier
    // keyword.
    if (bound[position] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", signature.name,
                   signature.parameters[position].name);
      return false;
    }
    bound[position] = args[nargs + k];
  }

  std::size_t missing = 0;
  for (std::size_t i = 0; i < signature.required; ++i) missing += bound[i] == nullptr;
  if (missing == 0) return true;
  // 'a'; 'a' and 'b'; 'a', 'b', and 'c'
  std::string names;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < signature.required; ++i) {
    if (bound[i] != nullptr) continue;
    if (listed != 0) {
      // A comma goes between names only when three or more are missing, and " and " goes before
      // the last one.
      if (missing > 2) names += ',';
      names += listed + 1 == missing ? " and " : " ";
    }
    names += '\'';
    names += signature.parameters[i].name;
    names += '\'';
    ++listed;
  }
  PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional %s: %s", signature.name,
               missing, missing == 1 ? "argument" : "arguments", names.c_str());
  return false;
}

bool convert(const Parameter& parameter, PyObject* argument, Value& out) {
  if (convert_kind(parameter.kind, argument, out)) return true;
  name_parameter_in_type_error(parameter.name);
  return false;
}

}  // namespace vyr::python
