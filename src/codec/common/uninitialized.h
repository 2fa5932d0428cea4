// uninitialized: an array whose bytes are written before they are read, so it is not zeroed;
// std::make_unique_for_overwrite where the standard library has it (emscripten 3.1.6's libc++
// does not).
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace lzw12 {

template <class Array>
requires std::is_unbounded_array_v<Array> std::unique_ptr<Array>
make_uninitialized(std::size_t count) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<Array>(count);
#else
  return std::unique_ptr<Array>(new std::remove_extent_t<Array>[count]);
#endif
}

} // namespace lzw12
