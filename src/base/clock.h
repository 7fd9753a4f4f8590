#pragma once

#include <cstdint>

namespace vyr {

// Nanoseconds since the Unix epoch from the wall clock; 0 when the clock reads before it.
std::uint64_t now_nanoseconds();

}  // namespace vyr
