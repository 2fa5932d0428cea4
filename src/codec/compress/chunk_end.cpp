#include "chunk_end.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "checks.h"
#include "lzw.h"

namespace lzw12 {

namespace {

// The strings of a block as the decoder knows them, from its codes alone: each entry an
// earlier string and one byte.
struct block_strings {
  block_strings() { length.fill(1); }

  // Takes the next code of the block (RESET_CODE starts another); returns its length.
  std::uint32_t take(code value) {
    if (value == RESET_CODE) {
      next_code = FIRST_NEW_CODE;
      previous = NO_CODE;
      return 0;
    }
    if (previous != NO_CODE) {
      length[next_code] = length[previous] + 1;
      prefix[next_code] = static_cast<std::uint16_t>(previous);
      ++next_code;
    }
    previous = value;
    return length[value];
  }

  std::array<std::uint32_t, TABLE_CAPACITY> length; // NOLINT(*-member-init): set before read
  std::array<std::uint16_t, TABLE_CAPACITY> prefix; // NOLINT(*-member-init): set before read
  code next_code = FIRST_NEW_CODE;
  code previous = NO_CODE; // none where the next code starts a block
};

} // namespace

bool end_with_full_blocks(std::span<const std::uint8_t> chunk,
                          std::span<const std::size_t> block_ends,
                          std::vector<std::uint16_t>& codes, block_count count) {
  const std::size_t size = chunk.size();
  // Every block but the greedy codes' last is full and ends with RESET_CODE.
  const std::size_t full_blocks = codes.size() / BLOCK_CODES;
  LZW12_ASSERT(block_ends.size() == full_blocks);
  const std::size_t data_codes = codes.size() - full_blocks;
  std::size_t blocks = (data_codes + BLOCK_DATA_CODES - 1) / BLOCK_DATA_CODES;
  if ((count == block_count::even && blocks % 2 == 1) ||
      (count == block_count::odd && blocks % 2 == 0)) {
    ++blocks;
  }
  const std::size_t all_codes = blocks * BLOCK_DATA_CODES;
  if (all_codes > size || blocks == 0) {
    return false; // too few bytes for a code each
  }
  if (all_codes == data_codes && codes.back() == RESET_CODE) {
    return true; // the greedy codes' last block is full and ends with the chunk
  }
  // The bytes left over, less one for each code to come, shrink with every code longer than a
  // byte: the cut falls in the first block whose end leaves fewer bytes than that.
  std::size_t start_block = full_blocks;
  while (start_block > 0 &&
         size - block_ends[start_block - 1] < all_codes - start_block * BLOCK_DATA_CODES) {
    --start_block;
  }

  block_strings strings;
  // Bytes the codes so far stand for, and how many there are but RESET_CODE.
  std::size_t covered = start_block > 0 ? block_ends[start_block - 1] : 0;
  std::size_t data = start_block * BLOCK_DATA_CODES;
  for (std::size_t i = start_block * BLOCK_CODES; i < codes.size(); ++i) {
    const code value = codes[i];
    const std::uint32_t length = strings.take(value);
    if (length == 0) {
      continue; // RESET_CODE
    }
    ++data;
    // Where this code must end at the latest: one byte left for each code to come.
    const std::size_t last_end = size - (all_codes - data);
    if (covered + length > last_end) {
      LZW12_ASSERT(covered < last_end); // the chunk's size leaves every code a byte
      code cut = value;
      while (covered + strings.length[cut] > last_end) {
        cut = strings.prefix[cut];
      }
      codes.resize(i);
      codes.push_back(static_cast<std::uint16_t>(cut));
      covered = last_end;
      for (;; ++data) {
        if (data % BLOCK_DATA_CODES == 0) {
          codes.push_back(RESET_CODE);
        }
        if (data == all_codes) {
          break;
        }
        codes.push_back(chunk[covered++]);
      }
      LZW12_ASSERT(covered == size);
      return true;
    }
    covered += length;
  }
  // The greedy codes filled their last block exactly, and reached the chunk's end.
  LZW12_ASSERT(covered == size && data == all_codes);
  codes.push_back(RESET_CODE);
  return true;
}

void end_with_early_reset(std::span<const std::uint8_t> chunk, std::vector<std::uint16_t>& codes,
                          bool after_odd) {
  LZW12_ASSERT(!codes.empty());
  const std::size_t before = after_odd ? 1 : 0;
  if (codes.back() == RESET_CODE) {
    // The greedy codes end with a full block, and no byte is left for another.
    if ((before + codes.size()) % 2 == 1) {
      // An odd count: the block's last byte (a single one, as in every full block) as a block
      // of its own.
      LZW12_ASSERT(codes[codes.size() - 2] < FIRST_NEW_CODE);
      codes.insert(codes.end() - 2, RESET_CODE);
    }
    return;
  }
  const std::size_t last_start = codes.size() / BLOCK_CODES * BLOCK_CODES;
  block_strings strings;
  for (std::size_t i = last_start; i < codes.size(); ++i) {
    strings.take(codes[i]);
  }
  // With the reset, an odd number of codes would end on a half byte: one code more.
  if ((before + codes.size() + 1) % 2 == 1) {
    const code last = codes.back();
    if (strings.length[last] > 1) {
      // The last string as its prefix and its last byte: one more entry, the same bytes.
      codes.back() = strings.prefix[last];
      codes.push_back(chunk.back());
    } else if (codes.size() - last_start >= 2) {
      // The last byte as a block of its own.
      codes.insert(codes.end() - 1, RESET_CODE);
    } else {
      // A block of one byte after a full one, whose last code is a single byte too: that byte
      // as a block of its own as well.
      LZW12_ASSERT(last_start >= BLOCK_CODES && codes[last_start - 2] < FIRST_NEW_CODE);
      codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(last_start - 2), RESET_CODE);
    }
  }
  codes.push_back(RESET_CODE);
}

} // namespace lzw12
