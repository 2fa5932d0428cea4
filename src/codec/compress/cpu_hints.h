// cpu_hints: two ways to tell the compiler how to schedule the compressor's matching loop,
// where it would otherwise pick worse code. Each is plain C++ where the compiler has no
// inline assembly of the GNU kind, or is not for x86-64, and gives the same values either way.
#pragma once

#include <cstdint>

namespace lzw12 {

// `value`, computed on its own: the compiler cannot fold it into the expressions that use it.
inline std::uint32_t computed_apart(std::uint32_t value) {
#if defined(__GNUC__)
  asm("" : "+r"(value)); // NOLINT(hicpp-no-assembler)
#endif
  return value;
}

// `if_zero` when `value` is 0, else `otherwise`, by a conditional move, never a branch.
inline std::uint32_t select_if_zero(std::uint32_t value, std::uint32_t if_zero,
                                    std::uint32_t otherwise) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("test %1, %1\n\tcmovz %2, %0" // NOLINT(hicpp-no-assembler)
      : "+r"(otherwise)
      : "r"(value), "r"(if_zero)
      : "cc");
  return otherwise;
#else
  return value == 0 ? if_zero : otherwise;
#endif
}

} // namespace lzw12
