/*
 * Throws Panic objects. For len 3 and index 5, panic_index gives the text "index out of bounds:
 * the len is 3 but the index is 5".
 */
#include "base/panic.h"

namespace vyr {

void panic(std::string message, const char* file, int line) {
  throw Panic(std::move(message), file, line);
}

void panic_index(std::size_t len, std::size_t index, const char* file, int line) {
  throw Panic("index out of bounds: the len is " + std::to_string(len) + " but the index is " +
                  std::to_string(index),
              file, line);
}

}  // namespace vyr
