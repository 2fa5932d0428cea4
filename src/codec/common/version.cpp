/*
 * Gives callers the version number compiled into the library, not their own headers' value.
 */
#include "lzw12/lzw12.hpp"

namespace lzw12 {

unsigned version_number() {
  return LZW12_VERSION_NUMBER;
}

} // namespace lzw12
