/*
 * Unpacks a compressed stream into its fixed-width codes and walks them once, tracking the
 * position in the current block, the next free table code and how many blocks were closed early.
 * The first broken rule comes back as text, and an empty string means none was found. Both public
 * checks share this walk and differ in how many early blocks they allow; the joinable one first
 * tests how the stream ends.
 */
#include "block_rules.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "codec/common/lzw.h"
#include "lzw12/lzw12.hpp"
#include "reference_model.h"

namespace lzw12::testing {

namespace {

// Blocks closed early that a stream may end with: none, or three at most for a joinable one.
std::string rule_fault(const bytes& stream, std::size_t early_blocks_allowed) {
  if (stream.size() % 3 == 1) {
    return "a length of 3k + 1 bytes";
  }
  std::vector<code> codes;
  // Two codes share three bytes, low bits first: 61 20 06 gives 0x2061 & 0xFFF = 0x061 at bit 0,
  // then 0x0620 >> 4 = 0x062 at bit 12.
  for (std::size_t bit = 0; bit + CODE_BITS <= stream.size() * 8; bit += CODE_BITS) {
    const std::size_t at = bit / 8;
    const unsigned pair = stream[at] | (at + 1 < stream.size() ? stream[at + 1] << 8 : 0);
    codes.push_back(static_cast<code>((pair >> (bit % 8)) & CODE_MASK));
  }
  if (stream.size() % 3 == 2 && (stream.back() >> 4) != 0) {
    return "padding bits set";
  }
  std::size_t in_block = 0; // codes of the current block so far
  std::size_t early_blocks = 0;
  code next_code = FIRST_NEW_CODE;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const code value = codes[i];
    const std::string where = " at code " + std::to_string(i);
    ++in_block;
    if (value == RESET_CODE) {
      if (in_block == 1) {
        return "a reset where a block starts" + where;
      }
      if (in_block != static_cast<std::size_t>(BLOCK_CODES)) {
        ++early_blocks;
        if (early_blocks > early_blocks_allowed) {
          return "a reset ending a block of " + std::to_string(in_block) + " codes" + where;
        }
        in_block = 0;
        next_code = FIRST_NEW_CODE;
        continue;
      }
      if (early_blocks > 0) {
        return "a full block after one closed early" + where;
      }
      if (codes[i - 1] >= FIRST_NEW_CODE) {
        return "a full block's last code is not a single byte" + where;
      }
      in_block = 0;
      next_code = FIRST_NEW_CODE;
      continue;
    }
    if (in_block == static_cast<std::size_t>(BLOCK_CODES)) {
      return "a full block without a reset" + where;
    }
    if (in_block == 1) {
      if (value >= FIRST_NEW_CODE) {
        return "a block starting with a table code" + where;
      }
      // The first code adds no table entry, so the second may be FIRST_NEW_CODE at most, and the
      // third one more.
      continue;
    }
    if (value > next_code) {
      return "a code beyond the next free one" + where;
    }
    ++next_code;
  }
  // Early blocks must come last: an open block after them fails here, a full one in the loop.
  if (early_blocks > 0 && in_block > 0) {
    return "codes after a block closed early";
  }
  return "";
}

} // namespace

std::string block_rule_fault(const bytes& stream) {
  return rule_fault(stream, 0);
}

std::string joinable_rule_fault(const bytes& stream) {
  if (stream.empty()) {
    return "";
  }
  if (stream.size() % 3 != 0 || !ends_with_reset(std::as_bytes(std::span(stream)))) {
    return "not ending at a split point";
  }
  return rule_fault(stream, 3);
}

} // namespace lzw12::testing
