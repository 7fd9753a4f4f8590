// Peak memory of one call, beyond what the process held before it, from /proc.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A value of /proc/self/status in MB ("VmRSS:", "VmHWM:").
inline double status_mb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key) + 1)) / 1024.0;
  }
  return 0;
}

// The extra resident memory that f needs at its peak.
template <class F>
double call_peak_mb(F f) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
  double before = status_mb("VmRSS:");
  f();
  return status_mb("VmHWM:") - before;
}

}  // namespace bench
