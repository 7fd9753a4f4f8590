// Internal failures: conditions that no input may reach in a correct program, or that the
// system treats as a bug of the caller's document (an index outside its list). They travel
// as the Panic exception up to the binding, which reports them and raises its own type.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace vyr {

class Panic : public std::exception {
 public:
  Panic(std::string message, const char* file, int line)
      : message_(std::move(message)), file_(file), line_(line) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  const char* file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string message_;
  const char* file_;
  int line_;
};

[[noreturn]] void panic(std::string message, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

[[noreturn]] void panic_index(std::size_t len, std::size_t index, const char* file, int line);

// Checked indexing with the system's own out-of-bounds text.
template <class V>
inline auto& at(V& list, std::size_t index, const char* file = __builtin_FILE(),
                int line = __builtin_LINE()) {
  if (index >= list.size()) panic_index(list.size(), index, file, line);
  return list[index];
}

}  // namespace vyr

#define VYR_ASSERT(cond) \
  ((cond) ? (void)0 : ::vyr::panic("assertion failed: " #cond, __FILE__, __LINE__))
#define VYR_UNREACHABLE() ::vyr::panic("internal error: entered unreachable code", __FILE__, __LINE__)
