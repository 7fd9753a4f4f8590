// Enumeration names as the readers look them up and list them in their messages.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/schema.h"
#include "model/element.h"

namespace vyr::json {

// "`a` or `b`" for two names, "one of `a`, `b`, ..." for more.
template <std::size_t N>
std::string expected_names(const std::array<std::string_view, N>& names) {
  std::string out;
  if constexpr (N == 2) {
    out = "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  } else {
    out = "one of ";
    for (std::size_t i = 0; i < N; ++i) {
      if (i) out += ", ";
      out += "`";
      out += names[i];
      out += "`";
    }
  }
  return out;
}

// The value of an enumeration whose text equals s exactly.
template <NamedEnum E>
std::optional<E> enum_from_name(std::string_view s) {
  const auto& all = EnumNames<E>::names;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == s) return EnumNames<E>::from_index(i);
  }
  return std::nullopt;
}

// An enumeration's names as its "unknown variant" message lists them.
template <NamedEnum E>
const std::string& enum_names_text() {
  static const std::string text = expected_names(EnumNames<E>::names);
  return text;
}

// The element spellings in message order: upper case, as written, lower case.
const std::string& element_names_text();

// An element spelling: the symbol in upper case, as written, or in lower case.
std::optional<Element> element_from_spelling(std::string_view s);

}  // namespace vyr::json
