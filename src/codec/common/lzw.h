// lzw: the LZW side of the codec, beneath the public encoder and decoder of lzw12/lzw12.hpp.
//
// The codec's words, each for one thing:
//   code         a 12-bit number in the stream: 0-255 a single byte, 256-4094 a table entry,
//                RESET_CODE (4095) the end of a block
//   string       the bytes a code stands for
//   entry        a string of the table from FIRST_NEW_CODE on: an earlier string, its prefix,
//                and one byte more; next_code is the first not yet defined
//   table        the 256 single bytes and the entries defined since the last reset
//   block        the codes written with one table; every block but the last is BLOCK_CODES
//                codes, closed by the code of its last byte and RESET_CODE
//   block edge   a block's first code, which defines nothing, or the code after a full
//                table, which must be RESET_CODE; the decoder takes these one at a time
//   reset        the start of a fresh table, after RESET_CODE; a context's reset() starts a
//                new stream as well
//   run          up to RUN_BYTES input bytes that the encoder matches between two batches of
//                code packing
//   chunk        the input or output memory that a caller hands one call, of any size
//   window       the decoder's output memory, which strings are written into, handed out
//                from, and copied from again; a fast copy moves FAST_COPY_BYTES at once
//   index        the encoder's map from (prefix, byte) to code: slots, and the pair and jump
//                caches that take long strings two and eight bytes at a time
//   split point  where the bytes so far hold an even number of codes, the last RESET_CODE: a
//                new decoder goes on from there as the one that read everything before
//                (ends_with_reset tells one; the compressor's streams have one every
//                split_bytes bytes)
//
// The table holds the 256 single bytes and up to TABLE_CAPACITY - FIRST_NEW_CODE entries. When
// the compressor defines the last entry it writes the pending single-byte code and RESET_CODE,
// and both sides reset; so every block but the last is exactly BLOCK_CODES codes long. The
// bytes are those of code_stream.
//
// The codec is three parts, each of which sees only this folder (common/) and the public
// headers: common/ (these words and constants, code_stream's reader and writer, the checks),
// compress/ (encoder.cpp over string_index, the compressor's index; the one-shot forms) and
// decompress/ (decoder.cpp over string_table and output_window, the decoder's table and window;
// the one-shot forms, the vector's sizing long strings' output before decoding it; split
// points). c_binding.cpp, the C interface, is over the public C++ one alone.
// Nothing here prints, opens a file or keeps state outside the objects.
#pragma once

#include "code_stream.h"
#include "lzw12/lzw12.hpp"

namespace lzw12 {

inline constexpr code FIRST_NEW_CODE = 256;
inline constexpr code TABLE_CAPACITY = RESET_CODE;
inline constexpr int BLOCK_CODES = TABLE_CAPACITY - FIRST_NEW_CODE + 2;
// A full block takes at least this many bytes, the public headers' bound says.
static_assert(BLOCK_CODES - 1 == LZW12_BLOCK_BYTES);

} // namespace lzw12
