// Any text either reads as a conformer or fails with a JsonError; a document that reads writes
// and reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json_error.h"
#include "model/conformer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    vyr::MissingAtomStrictness::from_json(text);
  } catch (const vyr::JsonError&) {
  }
  vyr::Conformer c;
  try {
    c = vyr::Conformer::from_json(text);
  } catch (const vyr::JsonError&) {
    return 0;
  }
  std::string first = c.to_json();
  std::string second;
  try {
    second = vyr::Conformer::from_json(first).to_json();
  } catch (const vyr::JsonError&) {
    std::abort();
  }
  if (first != second) std::abort();
  return 0;
}
