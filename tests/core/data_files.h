// The real structure files that tests read from the shared data directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vyr {

inline std::string read_data_file(const std::string& name) {
  std::ifstream in(std::string(VYR_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vyr
