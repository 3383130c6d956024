// std::type_info as the compiler's runtime defines it.
#pragma once
#include <vcruntime_exception.h>

extern "C" {
// _DecoratedName is declared with one element but is the start of a longer, zero-terminated string
// that runs on past the struct. _UndecoratedName holds the readable name once it has been worked
// out.
struct __std_type_info_data {
  const char* _UndecoratedName;
  const char _DecoratedName[1];
};
int __cdecl __std_type_info_compare(const __std_type_info_data* a, const __std_type_info_data* b);
size_t __cdecl __std_type_info_hash(const __std_type_info_data* data);
const char* __cdecl __std_type_info_name(__std_type_info_data* data, struct __type_info_node* root);
}

// Copying is deleted because a copy would take only the declared size and lose the rest of the
// trailing name.
class type_info {
 public:
  type_info(const type_info&) = delete;
  type_info& operator=(const type_info&) = delete;
  size_t hash_code() const noexcept { return __std_type_info_hash(&_Data); }
  // Equality goes through the compare function, not the object's address, as one type may have
  // several type_info objects across modules.
  bool operator==(const type_info& other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) == 0; }
  bool before(const type_info& other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) < 0; }
  const char* name() const noexcept;
  const char* raw_name() const noexcept { return _Data._DecoratedName; }
  virtual ~type_info() noexcept;

 private:
  // Mutable so that the const name() can store the readable name on first use.
  mutable __std_type_info_data _Data;
};

namespace std {
using ::type_info;

class bad_cast : public exception {
 public:
  bad_cast() noexcept : exception("bad cast", 1) {}
  // Only the pointer is kept, so the message must be a literal or live as long.
  static bad_cast __construct_from_string_literal(const char* const message) noexcept { return bad_cast(message, 1); }

 private:
  bad_cast(const char* const message, int) noexcept : exception(message, 1) {}
};

class bad_typeid : public exception {
 public:
  bad_typeid() noexcept : exception("bad typeid", 1) {}
  static bad_typeid __construct_from_string_literal(const char* const message) noexcept { return bad_typeid(message, 1); }

 private:
  friend class __non_rtti_object;
  bad_typeid(const char* const message, int) noexcept : exception(message, 1) {}
};
}  // namespace std
