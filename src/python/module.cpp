// The CPython module vyr_py: one table of functions, generic binding and conversion over it, and
// the boundary that turns every C++ failure into a Python exception. No document logic here.
#include "python/arguments.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "api/functions.h"
#include "base/clock.h"
#include "base/diagnostics.h"
#include "base/error.h"
#include "base/panic.h"

namespace vyr::python {
namespace {

using Road = std::string (*)(std::span<Value> arguments);

// One row of the function table: Python name, docstring, the count of leading required parameters,
// up to kMaxParameters parameters, and the road that runs the call on converted values.
struct Function {
  const char* name;
  const char* docstring;  // "" when the function has none
  std::size_t required;
  std::array<Parameter, kMaxParameters> parameters;  // unused slots have no name
  Road road;

  // Counts named slots up to the first unnamed one; aggregate initialisation leaves trailing slots
  // with a null name.
  constexpr std::size_t parameter_count() const {
    std::size_t n = 0;
    while (n < parameters.size() && parameters[n].name != nullptr) ++n;
    return n;
  }
  Signature signature() const {
    // The span points into this row's own array, so it is valid while the row lives, and rows of
    // kFunctions last for the whole program.
    return {name, std::span<const Parameter>(parameters.data(), parameter_count()), required};
  }
};

using enum ArgKind;

// Registration order is the order of this table.
constexpr Function kFunctions[] = {
    {"concat", "Takes two conformer json strings and concatenates them", 2,
     {{{"conformer_1_contents", kText}, {"conformer_2_contents", kText}}},
     [](std::span<Value> a) { return api::concat(text(a[0]), text(a[1])); }},
    {"conformer_to_pdb", "Returns the pdb string for a vyr conformer json string", 1,
     {{{"conformer_contents", kText}}},
     [](std::span<Value> a) { return api::conformer_to_pdb(text(a[0])); }},
    {"conformer_to_sdf", "", 1, {{{"conformer_contents", kText}}},
     [](std::span<Value> a) { return api::conformer_to_sdf(text(a[0])); }},
    {"drop_amino_acids", "Drops amino acids from a conformer json string", 2,
     {{{"conformer_contents", kText}, {"amino_acids_to_drop", kIndexList}}},
     [](std::span<Value> a) { return api::drop_amino_acids(text(a[0]), index_list(a[1])); }},
    {"drop_residues", "Drops residues from a conformer json string", 2,
     {{{"conformer_contents", kText}, {"residues_to_drop", kIndexList}}},
     [](std::span<Value> a) { return api::drop_residues(text(a[0]), index_list(a[1])); }},
    {"find_amino_acid", "", 2,
     {{{"conformer", kText},
       {"amino_acid_seq_id", kSequenceNumber},
       {"amino_acid_insertion_code", kOptionalText}}},
     [](std::span<Value> a) {
       return api::find_amino_acid(text(a[0]), sequence_number(a[1]), optional_text(a[2]));
     }},
    {"formal_charge", "Charges standard amino acids given a conformer json string,", 2,
     {{{"conformer_contents", kText}, {"missing_atom_strictness", kText}}},
     [](std::span<Value> a) { return api::formal_charge(text(a[0]), text(a[1])); }},
    {"fragment",
     "Fragments a conformer, updating the fragment formal charges based on existing atom "
     "charges",
     3,
     {{{"conformer_contents", kText},
       {"missing_atom_strictness", kText},
       {"backbone_steps", kCount},
       {"terminal_fragment_sidechain_size", kOptionalCount}}},
     [](std::span<Value> a) {
       return api::fragment(text(a[0]), text(a[1]), count(a[2]), optional_count(a[3]));
     }},
    {"fragment_by_label",
     "Fragments a conformer by atom labels, updating the fragment formal charges based on "
     "existing atom charges",
     2,
     {{{"conformer_contents", kText}, {"missing_atom_strictness", kText}}},
     [](std::span<Value> a) { return api::fragment_by_label(text(a[0]), text(a[1])); }},
    {"fragment_legacy",
     "Fragments a conformer, using distance based bond inference instead of pattern based bond "
     "inference",
     3,
     {{{"conformer_contents", kText},
       {"bond_length_tolerance", kTolerance},
       {"backbone_steps", kCount},
       {"terminal_fragment_sidechain_size", kOptionalCount}}},
     [](std::span<Value> a) {
       return api::fragment_legacy(text(a[0]), tolerance(a[1]), count(a[2]),
                                   optional_count(a[3]));
     }},
    {"pdb_to_conformer", "Converts a pdb string into an array of vyr conformers as a json string",
     1,
     {{{"pdb_contents", kText}, {"keep_residues", kOptionalNameSet},
       {"skip_residues", kOptionalNameSet}}},
     [](std::span<Value> a) {
       // take_name_set moves each set out of its Value, leaving that Value moved-from for the rest
       // of the call.
       return api::pdb_to_conformer(text(a[0]), take_name_set(a[1]), take_name_set(a[2]));
     }},
    {"sdf_to_conformer", "", 1, {{{"sdf_contents", kText}}},
     [](std::span<Value> a) { return api::sdf_to_conformer(text(a[0])); }},
    {"pdb_to_trc", "Converts a pdb string into trc format", 1,
     {{{"pdb_contents", kText}, {"keep_residues", kOptionalNameSet},
       {"skip_residues", kOptionalNameSet}}},
     [](std::span<Value> a) {
       return api::pdb_to_trc(text(a[0]), take_name_set(a[1]), take_name_set(a[2]));
     }},
};
// Sizes the method table and the index sequence that makes one entry point per row.
constexpr std::size_t kFunctionCount = std::size(kFunctions);

constexpr const char* kVersion = "0.15.0";

// ---- failures -----------------------------------------------------------------------------

// Created on first use and kept for the life of the process; deliberately not a module
// attribute. Deriving from BaseException keeps `except Exception` from swallowing a bug.
PyObject* g_panic_type = nullptr;

PyObject* panic_type() {
  // A failed creation leaves the pointer null with an exception set, so the next internal failure
  // tries again.
  if (g_panic_type == nullptr) {
    g_panic_type = PyErr_NewExceptionWithDoc(
        "pyo3_runtime.PanicException",
        "Raised when a call ends in an internal failure of vyr_py.\n\n"
        "Derived from BaseException, like SystemExit, so that handlers for Exception do not "
        "catch it.",
        PyExc_BaseException, nullptr);
  }
  return g_panic_type;
}

// Messages may quote input cut at byte positions; never let that turn into a second failure.
void raise_with_message(PyObject* type, std::string_view message) {
  // The replace handler turns invalid UTF-8 into U+FFFD; if decoding itself fails, that error is
  // left set instead.
  Ref text(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                "replace"));
  if (text) PyErr_SetObject(type, text.get());
}

// Source paths as the compiler saw them are absolute; the part from "src/" on is enough.
std::string_view short_path(const char* file) {
  std::string_view path = file == nullptr ? "<unknown>" : file;
  // Keeps everything from the last "/src/" minus its leading slash: "/build/src/base/panic.h"
  // becomes "src/base/panic.h". A path without "/src/" is kept whole.
  std::size_t at = path.rfind("/src/");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The stderr report carries the location, the Python exception only the message; with no file the
// location reads "<unknown>:0".
void raise_internal_failure(std::string_view message, const char* file, int line) noexcept {
  try {
    std::string report = "vyr_py: internal failure at ";
    report += short_path(file);
    report += ':';
    report += std::to_string(line);
    report += ": ";
    report += message;
    write_stderr_line(report);
  } catch (...) {
    // A report that cannot be written must not hide the exception itself.
  }
  PyObject* type = panic_type();
  // If the panic type cannot be created, its creation error is what the caller sees.
  if (type != nullptr) raise_with_message(type, message);
}

// An Error becomes RuntimeError with its message; a std::bad_alloc while doing so becomes
// MemoryError and anything else an internal failure.
void raise_error(const Error& error) noexcept {
  try {
    raise_with_message(PyExc_RuntimeError, error.message());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (...) {
    raise_internal_failure("error message could not be formed", nullptr, 0);
  }
}

// ---- one call -----------------------------------------------------------------------------

PyObject* call(const Function& function, PyObject* const* args, Py_ssize_t nargs,
               PyObject* kwnames) {
  // The order is fixed: bind all arguments, convert them in parameter order stopping at the first
  // failure, run the road, then make a str from its result. Every path returning nullptr has a
  // Python exception set.
  try {
    const Signature signature = function.signature();
    const std::size_t n = signature.parameters.size();
    // Zero-initialised because bind detects repeated arguments by a non-null slot.
    std::array<PyObject*, kMaxParameters> bound{};  // borrowed from the caller
    if (!bind(signature, args, nargs, kwnames, std::span(bound).first(n))) return nullptr;
    // Default Values hold std::monostate, which absent optional kinds keep; text views in them
    // point into arguments the caller holds until this returns.
    std::array<Value, kMaxParameters> values;
    for (std::size_t i = 0; i < n; ++i) {
      if (!convert(signature.parameters[i], bound[i], values[i])) return nullptr;
    }
    const std::string result = function.road(std::span(values).first(n));
    // The result must be valid UTF-8, otherwise this raises UnicodeDecodeError.
    return PyUnicode_FromStringAndSize(result.data(), static_cast<Py_ssize_t>(result.size()));
  } catch (const Error& error) {
    raise_error(error);
  } catch (const Panic& panic) {
    raise_internal_failure(panic.message(), panic.file(), panic.line());
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it must be caught first to become MemoryError
    // rather than an internal failure.
    PyErr_NoMemory();
  } catch (const std::exception& exception) {
    raise_internal_failure(exception.what(), nullptr, 0);
  } catch (...) {
    raise_internal_failure("unknown internal failure", nullptr, 0);
  }
  return nullptr;
}

// One entry point per table row, since the method record carries no per-function data; the module
// argument is ignored.
template <std::size_t I>
PyObject* entry(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf,
                PyObject* kwnames) {
  // PyVectorcall_NARGS strips the offset flag from nargsf, leaving the positional count.
  return call(kFunctions[I], args, PyVectorcall_NARGS(nargsf), kwnames);
}

// ---- the module ---------------------------------------------------------------------------

// The method records must outlive every function object, so they live for the whole process.
struct MethodTable {
  // Method records point into these strings, so both live in one heap object that is never freed
  // or moved.
  std::array<std::string, kFunctionCount> docs;
  std::array<PyMethodDef, kFunctionCount> defs;
};

// "name(a, b, c=None)\n--\n\ndocstring": the interpreter reads the text signature from the part
// before the separator and the docstring (None when empty) from the part after it.
std::string method_doc(const Function& function) {
  // Example: find_amino_acid gives "find_amino_acid(conformer, amino_acid_seq_id,
  // amino_acid_insertion_code=None)" and the separator, with nothing after it since its docstring
  // is empty.
  std::string doc = function.name;
  doc += '(';
  const std::size_t n = function.parameter_count();
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) doc += ", ";
    doc += function.parameters[i].name;
    // Parameters past the required count are shown with a default of None.
    if (i >= function.required) doc += "=None";
  }
  doc += ")\n--\n\n";
  doc += function.docstring;
  return doc;
}

template <std::size_t... I>
MethodTable* make_method_table(std::index_sequence<I...>) {
  // The comma fold assigns each doc string before the record takes its c_str. The entry pointer is
  // cast through a generic function pointer to PyCFunction, and METH_FASTCALL | METH_KEYWORDS
  // tells the interpreter its real signature.
  auto* table = new MethodTable;
  ((table->docs[I] = method_doc(kFunctions[I]),
    table->defs[I] = PyMethodDef{kFunctions[I].name,
                                 reinterpret_cast<PyCFunction>(
                                     reinterpret_cast<void (*)()>(&entry<I>)),
                                 METH_FASTCALL | METH_KEYWORDS, table->docs[I].c_str()}),
   ...);
  return table;
}

// No m_methods and no slots: make_module adds the functions, and a null m_slots makes this
// single-phase initialisation.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "vyr_py",
    "VYR-Common utilities for python",
    0,  // no per-module state
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The module is made once per process and belongs to the interpreter that first imported it.
std::atomic<std::int64_t> g_interpreter_id{-1};
// Holds one strong reference for the life of the process; each later import in the same
// interpreter returns a new reference to it.
PyObject* g_module = nullptr;

// Appends the name to __all__ and sets the attribute.
bool add_to_module(PyObject* module, PyObject* all, PyObject* name, PyObject* value) {
  // If the append fails, the attribute is not set.
  return PyList_Append(all, name) == 0 && PyObject_SetAttr(module, name, value) == 0;
}

PyObject* make_module() {
  static MethodTable* const methods =
      make_method_table(std::make_index_sequence<kFunctionCount>());

  Ref module(PyModule_Create(&g_module_def));
  if (!module) return nullptr;
  Ref module_name(PyModule_GetNameObject(module.get()));
  if (!module_name) return nullptr;
  Ref all(PyList_New(0));
  // __all__ is attached before it is filled; the appends below reach the module through the same
  // list object.
  if (!all || PyObject_SetAttrString(module.get(), "__all__", all.get()) != 0) return nullptr;

  for (PyMethodDef& def : methods->defs) {
    // The module name becomes each function's __module__, and the module itself is passed as self.
    Ref function(PyCMethod_New(&def, module.get(), module_name.get(), nullptr));
    if (!function) return nullptr;
    Ref name(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name || !add_to_module(module.get(), all.get(), name.get(), function.get())) {
      return nullptr;
    }
  }
  Ref version_name(PyUnicode_FromString("__version__"));
  Ref version(PyUnicode_FromString(kVersion));
  if (!version_name || !version ||
      !add_to_module(module.get(), all.get(), version_name.get(), version.get())) {
    return nullptr;
  }
  // Every earlier return leaves an exception set, and the Refs release the partly built module.
  return module.release();
}

PyObject* init_module() {
  const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1 && PyErr_Occurred()) return nullptr;
  std::int64_t recorded = -1;
  // The first import records its interpreter id. A later one passes only from the same
  // interpreter: the exchange fails, recorded then holds the stored id, and it equals id.
  if (!g_interpreter_id.compare_exchange_strong(recorded, id) && recorded != id) {
    PyErr_SetString(PyExc_ImportError,
                    "vyr_py does not support sub-interpreters: it can be imported into one "
                    "interpreter per process only");
    return nullptr;
  }
  // A failed build leaves g_module null, so a later import from this interpreter tries again while
  // the recorded id stays.
  if (g_module == nullptr) {
    g_module = make_module();
    if (g_module == nullptr) return nullptr;
  }
  return Py_NewRef(g_module);
}

}  // namespace
}  // namespace vyr::python

// C++ exceptions must not reach the interpreter; building the method table and its strings on the
// first import can throw.
PyMODINIT_FUNC PyInit_vyr_py() {
  try {
    return vyr::python::init_module();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_SetString(PyExc_ImportError, "vyr_py: module initialisation failed");
    return nullptr;
  }
}

// Wall-clock nanoseconds since the Unix epoch for C callers (0 before the epoch).
extern "C" __attribute__((visibility("default"))) std::uint64_t now() {
  // Exported with C linkage and default visibility, so outside code can find it under the plain
  // symbol name now.
  return vyr::now_nanoseconds();
}
