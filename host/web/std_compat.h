// Forced into every source of the WebAssembly build: what its C++ library (LLVM 14's) and its C
// library (musl) lack of what the shared sources use. A library that has a piece keeps its own.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
#include <memory>

namespace std {
template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}
}  // namespace std
#endif

#if !defined(__GLIBC__)
#include <cstring>

// The GNU C library's description of a signal, which musl gives as strsignal.
inline const char* sigdescr_np(int signal) { return strsignal(signal); }
#endif
