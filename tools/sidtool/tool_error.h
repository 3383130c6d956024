// Errors that end a sidtool command: a one-line message on stderr and exit 1,
// or the usage text and exit 2.
#pragma once

#include <stdexcept>
#include <string>

namespace sidtool {

// A command that cannot be carried out.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Arguments that do not fit the command line's grammar.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sidtool
