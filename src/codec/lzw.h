// lzw: 12-bit LZW compression and decompression of whole streams.
//
// The string table holds the 256 single bytes and up to TABLE_CAPACITY - FIRST_NEW_CODE strings,
// each a table string plus one byte. When the compressor defines the last entry it writes the
// pending single-byte code and RESET_CODE, and both sides start a fresh table; so every block
// but the last is exactly BLOCK_CODES codes long. The bytes are those of code_stream.
//
// Both operations run in fixed memory, keep no state between calls, and print one progress line
// per kilobyte to `progress` (stdout by default, nothing when null).
#pragma once

#include <cstdio>
#include <memory>

#include "codec/code_stream.h"

namespace lzw12 {

// Owns an open stream and closes it; the operations below take the streams themselves and
// leave them open.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

inline constexpr code FIRST_NEW_CODE = 256;
inline constexpr code TABLE_CAPACITY = RESET_CODE;
inline constexpr int BLOCK_CODES = TABLE_CAPACITY - FIRST_NEW_CODE + 2;

// Compresses everything that remains in `input` into `output`; leaves both open.
// Returns 0, or -1 when reading `input` failed or `output` reports a write error (what was
// read is still compressed and written first).
status compress_stream(std::FILE* input, std::FILE* output, std::FILE* progress = stdout);

// Decodes the codes in `input` into `output`; leaves both open. Returns 0 when the codes ran to
// the end of the input (an incomplete last code is dropped). Returns -1, after writing what
// decoded before the fault, when the input holds no code at all, when reading it fails, when
// `output` reports a write error, or when the codes are not a stream the compressor makes:
// a block that starts with a code of 256 or more, a code above the next free entry, or any
// code but RESET_CODE once the table is full. Never reads or writes outside the table.
status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress = stdout);

} // namespace lzw12
