#include <cstddef>
#include <span>

#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"

namespace lzw12 {

// Two full blocks are an even number of codes, so they end on a byte.
static_assert(split_bytes * 8 == std::size_t{2} * BLOCK_CODES * CODE_BITS);

bool ends_with_reset(std::span<const std::byte> bytes) {
  // Three bytes hold two codes, the second in the high half of the middle byte and the last.
  constexpr std::size_t pair_bytes = 3;
  if (bytes.empty() || bytes.size() % pair_bytes != 0) {
    return false;
  }
  const std::uint8_t* const pair = octets(bytes) + bytes.size() - pair_bytes;
  const auto last = static_cast<code>((pair[1] >> 4) | (pair[2] << 4));
  return last == RESET_CODE;
}

} // namespace lzw12
