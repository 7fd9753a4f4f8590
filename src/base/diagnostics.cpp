/*
 * Writes text to raw file descriptors and keeps writing until every byte has gone out.
 */
#include "base/diagnostics.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "base/panic.h"

namespace vyr {

void write_fd(int fd, std::string_view text) {
  while (!text.empty()) {
    // write may accept fewer bytes than asked, so the loop drops what was written and retries with
    // the rest.
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      // An interrupted call is retried, and any other failure panics.
      if (errno == EINTR) continue;
      panic(fd == 1 ? "failed printing to stdout" : "failed printing to stderr");
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void write_stderr_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  write_fd(2, line);
}

}  // namespace vyr
