// Any text either parses as a generic JSON value or fails with a JsonError; a parsed value either
// reads as a conformer or fails with a JsonError, and a conformer that reads converts to a TRC
// document (or ends in an internal failure for the orders and residues it refuses). Objects
// keep each key once, in ascending order, a document that the text reader accepts reads to
// the same conformer from its parsed value, and a conformer read from a value writes a document
// that the text reader reads.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/panic.h"
#include "formats/trc.h"
#include "json/json_error.h"
#include "json/value.h"
#include "model/conformer.h"

namespace {

void check_keys(const vyr::JsonValue& root) {
  std::vector<const vyr::JsonValue*> stack{&root};
  while (!stack.empty()) {
    const vyr::JsonValue* v = stack.back();
    stack.pop_back();
    if (v->kind() == vyr::JsonValue::Kind::Array) {
      for (const vyr::JsonValue& item : v->array()) stack.push_back(&item);
    } else if (v->kind() == vyr::JsonValue::Kind::Object) {
      const vyr::JsonValue::Object& entries = v->object();
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && !(entries[i - 1].key < entries[i].key)) std::abort();
        stack.push_back(&entries[i].value);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vyr::JsonValue value;
  try {
    value = vyr::parse_json_value(text);
  } catch (const vyr::JsonError& e) {
    if (e.line() == 0) std::abort();  // parse errors always carry a position
    return 0;
  }
  check_keys(value);

  std::string by_text;
  try {
    by_text = vyr::Conformer::from_json(text).to_json();
  } catch (const vyr::JsonError&) {
  }

  vyr::Conformer c;
  try {
    c = vyr::Conformer::from_json_value(std::move(value));
  } catch (const vyr::JsonError& e) {
    if (e.line() != 0 || !by_text.empty()) std::abort();
    return 0;
  }
  std::string written = c.to_json();
  if (!by_text.empty() && written != by_text) std::abort();
  // What this road accepts, the text reader takes back from its written form.
  try {
    vyr::Conformer::from_json(written);
  } catch (const vyr::JsonError&) {
    std::abort();
  }
  try {
    vyr::conformer_to_trc(std::move(c)).to_json();
  } catch (const vyr::Panic&) {
  }
  return 0;
}
