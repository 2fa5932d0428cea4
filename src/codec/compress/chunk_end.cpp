#include "chunk_end.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "checks.h"
#include "lzw.h"

namespace lzw12 {

void end_with_full_blocks(std::span<const std::uint8_t> chunk,
                          std::span<const std::size_t> block_ends,
                          std::vector<std::uint16_t>& codes) {
  const std::size_t size = chunk.size();
  LZW12_ASSERT(size > 0 && size % BLOCK_DATA_CODES == 0);
  if (!codes.empty() && codes.back() == RESET_CODE) {
    return; // the greedy codes' last block is full and ends with the chunk
  }
  // Every block but the greedy codes' last is full and ends with RESET_CODE.
  const std::size_t full_blocks = codes.size() / BLOCK_CODES;
  LZW12_ASSERT(block_ends.size() == full_blocks);
  const std::size_t data_codes = codes.size() - full_blocks;
  const std::size_t blocks = (data_codes + BLOCK_DATA_CODES - 1) / BLOCK_DATA_CODES;
  const std::size_t all_codes = blocks * BLOCK_DATA_CODES;
  LZW12_ASSERT(all_codes <= size);
  // The bytes left over, less one for each code to come, shrink with every code longer than a
  // byte: the cut falls in the first block whose end leaves fewer bytes than that.
  std::size_t start_block = full_blocks;
  while (start_block > 0 &&
         size - block_ends[start_block - 1] < all_codes - start_block * BLOCK_DATA_CODES) {
    --start_block;
  }

  // The block's strings as the decoder knows them: each entry an earlier string and a byte.
  std::array<std::uint32_t, TABLE_CAPACITY> length; // NOLINT(*-member-init): set before read
  std::array<std::uint16_t, TABLE_CAPACITY> prefix; // NOLINT(*-member-init): set before read
  length.fill(1);
  code next_code = FIRST_NEW_CODE;
  code previous = NO_CODE; // none where the next code starts a block
  // Bytes the codes so far stand for, and how many there are but RESET_CODE.
  std::size_t covered = start_block > 0 ? block_ends[start_block - 1] : 0;
  std::size_t data = start_block * BLOCK_DATA_CODES;
  for (std::size_t i = start_block * BLOCK_CODES; i < codes.size(); ++i) {
    const code value = codes[i];
    if (value == RESET_CODE) {
      next_code = FIRST_NEW_CODE;
      previous = NO_CODE;
      continue;
    }
    if (previous != NO_CODE) {
      length[next_code] = length[previous] + 1;
      prefix[next_code] = static_cast<std::uint16_t>(previous);
      ++next_code;
    }
    ++data;
    // Where this code must end at the latest: one byte left for each code to come.
    const std::size_t last_end = size - (all_codes - data);
    if (covered + length[value] > last_end) {
      LZW12_ASSERT(covered < last_end); // the chunk's size leaves every code a byte
      code cut = value;
      while (covered + length[cut] > last_end) {
        cut = prefix[cut];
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
      return;
    }
    covered += length[value];
    previous = value;
  }
  // The greedy codes filled their last block exactly, and reached the chunk's end.
  LZW12_ASSERT(covered == size && data == all_codes);
  codes.push_back(RESET_CODE);
}

} // namespace lzw12
