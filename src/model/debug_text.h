// The quoted form in which messages show texts: double quotes around the text, with quotes,
// backslashes, control, unprintable and combining characters escaped.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vyr {

void append_debug_quoted(std::string& out, std::string_view text);
std::string debug_quoted(std::string_view text);
// "[" each text quoted, separated by ", ", "]".
std::string debug_list(std::span<const std::string> texts);

}  // namespace vyr
