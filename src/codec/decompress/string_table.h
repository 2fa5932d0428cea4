// string_table: the decompressor's view of the string table.
//
// Entry k (256 and up) is the string of its prefix followed by last_byte[k]. The decoder also
// keeps each entry's length and the offset from the output window's base where it was last
// written in full, so a string is copied from there rather than rebuilt byte by byte along its
// prefix chain. Once those bytes have left the window the decoder marks the length, and only
// then is last_byte[k] filled in, from the window just before they go. The single bytes have
// length 1 and the offset of their value in the window's lead.
//
// The fields that a code looks up and that an entry defines share one eight-byte record, so
// that a lookup reads one cache line rather than two:
//
//   entries[k]   | position: int32 | length: uint16 | prefix: uint16 |
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lzw.h"

namespace lzw12 {

// Every entry is one byte longer than its prefix, so the last entry is the longest string.
inline constexpr std::size_t MAX_STRING_BYTES = TABLE_CAPACITY - FIRST_NEW_CODE + 1;

struct table_entry {
  std::int32_t position;
  std::uint16_t length;
  std::uint16_t prefix;
};

// Entries 256 to next_code - 1 of the current block are defined; the decoder keeps next_code
// itself, so a reset only sets it back and entries above it are stale and never read.
struct string_table {
  std::array<table_entry, TABLE_CAPACITY> entries{};
  std::array<std::uint8_t, TABLE_CAPACITY> last_byte{};
};

} // namespace lzw12
