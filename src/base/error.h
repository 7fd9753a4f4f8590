// Error values: failures that a caller's input can cause and that reach Python as RuntimeError.
#pragma once

#include <exception>
#include <string>

namespace vyr {

class Error : public std::exception {
 public:
  virtual std::string message() const = 0;
  const char* what() const noexcept override { return "vyr error"; }
};

// An error whose whole text is fixed when it is made.
class MessageError : public Error {
 public:
  explicit MessageError(std::string text) : text_(std::move(text)) {}
  std::string message() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace vyr
