#include <cstddef>
#include <span>

#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"

namespace lzw12 {

// Two full blocks are an even number of codes, so they end on a byte.
static_assert(split_bytes * 8 == std::size_t{2} * BLOCK_CODES * CODE_BITS);

bool ends_with_reset(std::span<const std::byte> bytes) {
  // Three bytes hold two codes, so a multiple of three ends on a code's last bit.
  constexpr std::size_t pair_bytes = 3;
  if (bytes.empty() || bytes.size() % pair_bytes != 0) {
    return false;
  }
  code_reader reader;
  reader.supply(octets(bytes) + bytes.size() - pair_bytes, pair_bytes);
  [[maybe_unused]] const code first = reader.read_code();
  return reader.read_code() == RESET_CODE;
}

} // namespace lzw12
