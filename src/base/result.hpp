#pragma once
// The one result of a fallible call: its value or an error with a message
// ready for a person. Read it with std::get_if / std::holds_alternative.
#include <optional>
#include <string>
#include <variant>

namespace vesmire {

struct Error {
  std::string message;
  // Printed as it is when it ends the program, without the framework's
  // "Failed to setup app: " before it (the shell's own fixed messages).
  bool stands_alone = false;
};

template <class T>
using Result = std::variant<T, Error>;

// The result of a call that has nothing else to return: nothing when it
// worked.
using Status = std::optional<Error>;

template <class T>
const Error* error_of(const Result<T>& result) {
  return std::get_if<Error>(&result);
}

}  // namespace vesmire
