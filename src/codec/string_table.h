// string_table: the decompressor's view of the string table.
//
// Entry k (256 and up) is the string of prefix[k] followed by last_byte[k]. The decoder also
// keeps each entry's length and the offset from the output window's base where it was last
// written in full, so a string is copied from there rather than rebuilt byte by byte along its
// prefix chain; the offset turns negative once those bytes have left the window, and only
// then is last_byte[k] filled in, from the window just before they go. The single bytes have
// length 1 and the offset of their value in the window's lead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/lzw.h"

namespace lzw12 {

// Every entry is one byte longer than its prefix, so the last entry is the longest string.
inline constexpr std::size_t MAX_STRING_BYTES = TABLE_CAPACITY - FIRST_NEW_CODE + 1;

// Entries 256 to next_code - 1 of the current block are defined; the decoder keeps next_code
// itself, so a reset only sets it back and entries above it are stale and never read.
struct string_table {
  std::array<std::uint16_t, TABLE_CAPACITY> prefix{};
  std::array<std::uint8_t, TABLE_CAPACITY> last_byte{};
  std::array<std::uint16_t, TABLE_CAPACITY> length{};
  std::array<std::int32_t, TABLE_CAPACITY> position{};
};

} // namespace lzw12
