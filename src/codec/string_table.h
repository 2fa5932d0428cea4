// string_table: the decompressor's view of the string table.
//
// Entry k (256 and up) is the string of prefix[k] followed by last_byte[k]. The decoder also
// keeps each entry's length and where in the output the entry was last written in full, so a
// string is copied from there rather than rebuilt byte by byte along its prefix chain.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/lzw.h"

namespace lzw12 {

// Every entry is one byte longer than its prefix, so the last entry is the longest string.
inline constexpr std::size_t MAX_STRING_BYTES = TABLE_CAPACITY - FIRST_NEW_CODE + 1;

struct string_table {
  // Adds the entry next_code; the caller checks that the table is not full.
  void add(code prefix_code, std::uint8_t byte, std::uint16_t string_length,
           std::uint64_t string_position) {
    prefix[next_code] = static_cast<std::uint16_t>(prefix_code);
    last_byte[next_code] = byte;
    length[next_code] = string_length;
    position[next_code] = string_position;
    ++next_code;
  }

  [[nodiscard]] bool full() const { return next_code == TABLE_CAPACITY; }

  // Entries at and above next_code are stale and never read, so nothing needs clearing.
  void reset() { next_code = FIRST_NEW_CODE; }

  code next_code = FIRST_NEW_CODE;
  std::array<std::uint16_t, TABLE_CAPACITY> prefix{};
  std::array<std::uint8_t, TABLE_CAPACITY> last_byte{};
  std::array<std::uint16_t, TABLE_CAPACITY> length{};
  std::array<std::uint64_t, TABLE_CAPACITY> position{};
};

} // namespace lzw12
