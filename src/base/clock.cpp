/*
 * Reads CLOCK_REALTIME and folds seconds and nanoseconds into one count, returning 0 if the call
 * fails.
 */
#include "base/clock.h"

#include <ctime>

namespace vyr {

std::uint64_t now_nanoseconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace vyr
