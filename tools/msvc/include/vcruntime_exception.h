// std::exception as the compiler's runtime defines it.
#pragma once
#include <eh.h>

extern "C" {
// _DoFree records whether _What is a heap copy that the destroy function has to free, or text that
// is merely pointed to.
struct __std_exception_data {
  const char* _What;
  bool _DoFree;
};
void __cdecl __std_exception_copy(const __std_exception_data* from, __std_exception_data* to);
void __cdecl __std_exception_destroy(__std_exception_data* data);
}

namespace std {
class exception {
 public:
  exception() noexcept : _Data() {}
  // The flag is true so that the copy function duplicates the text; the caller's buffer may go
  // away once the constructor returns.
  explicit exception(char const* const message) noexcept : _Data() {
    __std_exception_data init = {message, true};
    __std_exception_copy(&init, &_Data);
  }
  // The int only selects this overload. The pointer is stored as given and _DoFree stays false, so
  // nothing is allocated, which bad_alloc relies on, and the text must outlive the exception.
  exception(char const* const message, int) noexcept : _Data() { _Data._What = message; }
  exception(exception const& other) noexcept : _Data() { __std_exception_copy(&other._Data, &_Data); }
  exception& operator=(exception const& other) noexcept {
    // Without this exit, self-assignment would destroy the very text that is copied next.
    if (this == &other) return *this;
    __std_exception_destroy(&_Data);
    __std_exception_copy(&other._Data, &_Data);
    return *this;
  }
  virtual ~exception() noexcept { __std_exception_destroy(&_Data); }
  [[nodiscard]] virtual char const* what() const { return _Data._What ? _Data._What : "Unknown exception"; }

 private:
  __std_exception_data _Data;
};

class bad_exception : public exception {
 public:
  bad_exception() noexcept : exception("bad exception", 1) {}
};

class bad_alloc : public exception {
 public:
  bad_alloc() noexcept : exception("bad allocation", 1) {}

 private:
  friend class bad_array_new_length;
  bad_alloc(char const* const message) noexcept : exception(message, 1) {}
};

class bad_array_new_length : public bad_alloc {
 public:
  bad_array_new_length() noexcept : bad_alloc("bad array new length") {}
};
}  // namespace std
