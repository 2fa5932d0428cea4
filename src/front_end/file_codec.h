// file_codec: the command's file side of the codec. Each operation reads an open input in
// blocks through its descriptor, runs it through the library's encoder or decoder, writes the
// result to an open stream, and prints the kilobyte lines to a console stream as the counts
// grow.
#pragma once

#include <cstdio>

#include "files.h"

namespace lzw12 {

// What the operations below return: STATUS_OK, or STATUS_FAILED with the reason in `failure`.
using status = int;
inline constexpr status STATUS_OK = 0;
inline constexpr status STATUS_FAILED = -1;

// Why an operation failed: on which side, with the errno of the call that failed there, or 0
// and `problem` when the input changed while it was read or (`stream`) is not a stream of
// codes.
struct failure {
  enum class side { none, input, stream, output };
  side where = side::none;
  int error = 0;
  const char* problem = nullptr;
};

// Compresses everything that remains in `input` into `output`, with one line per kilobyte
// read on `progress` (none when it is null). Returns STATUS_OK, or STATUS_FAILED when reading
// `input` failed, a regular input changed while it was read (its size or modification time at the
// end is not what it was at the start, or its size is not where the bytes read took it), or a write
// to `output` failed, which ends the work at once; `why` (if given) then says which.
status compress_stream(const input_file& input, std::FILE* output, std::FILE* progress = stdout,
                       failure* why = nullptr);

// Decodes the codes in `input` into `output`, with one line per 682 codes on `progress`.
// Returns STATUS_OK when the codes ran to the end of the input (an incomplete last code is
// dropped), and for an empty input. Returns STATUS_FAILED, after writing what decoded before the
// fault, when the input holds bytes but no whole code, is not a stream the compressor makes, cannot
// be read or changed while it was read, or when a write fails; `why` (if given) then says which.
// A change decides before the stream's verdict, which may be about bytes the change brought.
status decompress_stream(const input_file& input, std::FILE* output, std::FILE* progress = stdout,
                         failure* why = nullptr);

} // namespace lzw12
