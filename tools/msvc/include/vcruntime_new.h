// The allocation functions' declarations.
#pragma once
#include <vcruntime.h>

extern "C++" {
namespace std {
// A type of its own, so that an alignment cannot be taken for a size: delete(void*, size_t) and
// delete(void*, align_val_t) stay separate overloads.
enum class align_val_t : size_t {};
struct nothrow_t {
  // Being explicit, it keeps a bare {} from selecting the nothrow overloads by accident.
  explicit nothrow_t() = default;
};
extern nothrow_t const nothrow;
}  // namespace std

// The plain forms report failure by throwing std::bad_alloc; the nothrow_t forms return null
// instead, so their callers have to test the result.
[[nodiscard]] void* __cdecl operator new(size_t size);
[[nodiscard]] void* __cdecl operator new(size_t size, std::nothrow_t const&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::nothrow_t const&) noexcept;
void __cdecl operator delete(void* block) noexcept;
// A delete expression does not pick this form; it runs when a constructor throws after the
// matching nothrow new.
void __cdecl operator delete(void* block, std::nothrow_t const&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, std::nothrow_t const&) noexcept;
// The size must equal the one the block was requested with.
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;
// Used for types aligned more strictly than plain new guarantees. Such a block must go back
// through a delete that takes align_val_t, with the same alignment.
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t al);
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t al, std::nothrow_t const&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t al);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t al, std::nothrow_t const&) noexcept;
void __cdecl operator delete(void* block, std::align_val_t al) noexcept;
void __cdecl operator delete(void* block, std::align_val_t al, std::nothrow_t const&) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t al) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t al, std::nothrow_t const&) noexcept;
void __cdecl operator delete(void* block, size_t size, std::align_val_t al) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t al) noexcept;

#define __PLACEMENT_NEW_INLINE
// Allocates nothing and hands back the address it was given, so the caller provides storage that
// is large enough and suitably aligned.
[[nodiscard]] inline void* __cdecl operator new(size_t, void* where) noexcept { return where; }
// Pairs with placement new when a constructor throws; the storage still belongs to the caller, so
// there is nothing to release.
inline void __cdecl operator delete(void*, void*) noexcept {}
#define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* where) noexcept { return where; }
inline void __cdecl operator delete[](void*, void*) noexcept {}
}
