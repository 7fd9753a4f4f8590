/*
 * Builds, once, the message list of every element's spellings, and maps a spelling to an element
 * after refusing one mixed-case form before the symbol lookup.
 */
#include "json/enum_names.h"

#include <cctype>

namespace vyr::json {

const std::string& element_names_text() {
  static const std::string text = [] {
    std::string out = "one of ";
    for (unsigned z = 1; z <= Element::count; ++z) {
      std::string sym(Element::from_atomic_number(z)->symbol());
      std::string up = sym, low = sym;
      for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string spellings[] = {up, sym, low};
      std::string last;
      for (const std::string& s : spellings) {
        // Skips a spelling equal to the one just listed, so a one-letter symbol such as `H`
        // appears as `H`, `h` and not three times.
        if (s == last) continue;
        if (z > 1 || !last.empty()) out += ", ";
        out += "`" + s + "`";
        last = s;
      }
    }
    return out;
  }();
  return text;
}

std::optional<Element> element_from_spelling(std::string_view s) {
  if (s.size() == 2 && s[0] >= 'a' && s[0] <= 'z' && s[1] >= 'A' && s[1] <= 'Z') return std::nullopt;
  return Element::from_symbol(s);
}

}  // namespace vyr::json
