// The real structure files that tests read from tests/data.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vyr {

// A file that is missing, unreadable or empty throws, so the test that needs it fails with the
// file's name (the test framework reports the exception) instead of going on with an empty text.
inline std::string read_data_file(const std::string& name) {
  const std::string path = std::string(VYR_DATA_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) throw std::runtime_error("cannot read data file " + path);
  return text.str();
}

}  // namespace vyr
