// Errors that end a sidtool command: a one-line message on stderr and exit 1,
// or the usage text and exit 2.
#pragma once

#include <stdexcept>
#include <string>

namespace sidtool {

// A command that cannot be carried out. Immutable once thrown, like any exception.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Arguments that do not fit the command line's grammar. Immutable once thrown.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sidtool
