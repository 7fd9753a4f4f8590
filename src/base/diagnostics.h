// Diagnostic lines go straight to the process's file descriptors, not through any
// interpreter stream, and each line is written with one call so lines never interleave.
#pragma once

#include <string_view>

namespace vyr {

// Writes text followed by "\n" to file descriptor 2.
void write_stderr_line(std::string_view text);
// Writes text as it stands to file descriptor fd.
void write_fd(int fd, std::string_view text);

}  // namespace vyr
