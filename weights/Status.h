// Status: the result of an operation that can fail on its input. Readers,
// queries and the command-line parser return one; only the front end turns a
// failure into a message on standard error and an exit status, so every layer
// stays usable from tests and fuzzers.
#pragma once

#include <string>
#include <utility>

class [[nodiscard]] Status {
 public:
  enum class Kind {
    Ok,
    InputError,     // bad input data or a failed query: "sbweigh: " + message
    ArgumentError,  // a command-line error: the message, then the usage line
  };

  Status() = default;
  static Status ok() { return Status(); }
  static Status input_error(std::string message) { return Status(Kind::InputError, std::move(message)); }
  static Status argument_error(std::string message) { return Status(Kind::ArgumentError, std::move(message)); }

  bool is_ok() const { return kind_ == Kind::Ok; }
  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_ = Kind::Ok;
  std::string message_;
};

// Returns from the calling function when `expr` yields a failed Status.
#define RETURN_IF_ERROR(expr)                             \
  do {                                                    \
    Status status_of_call_ = (expr);                      \
    if (!status_of_call_.is_ok()) return status_of_call_; \
  } while (0)
