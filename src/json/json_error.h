#pragma once

#include <cstddef>
#include <string>

#include "base/error.h"

namespace vyr {

// A failure while reading JSON: the message and the 1-based line and byte column of the byte it
// names. Line 0 means no position: the text is the bare message.
class JsonError : public Error {
 public:
  JsonError(std::string msg, std::size_t line, std::size_t column)
      : msg_(std::move(msg)), line_(line), column_(column) {}
  std::string message() const override {
    if (line_ == 0) return msg_;
    return msg_ + " at line " + std::to_string(line_) + " column " + std::to_string(column_);
  }
  const std::string& bare_message() const { return msg_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string msg_;
  std::size_t line_;
  std::size_t column_;
};

}  // namespace vyr
