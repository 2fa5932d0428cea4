// file_codec: the command's file side of the codec. Each operation reads an open input in
// blocks through its descriptor, runs it through the library's encoder or decoder, writes the
// result to an open stream, and prints the kilobyte lines to a console stream as the counts
// grow.
#pragma once

#include <cstdio>

#include "files.h"

namespace lzw12 {

// How an operation ended: well (`where` is none), or failed on one side, with the errno of
// the call that failed there, or 0 and `problem` when the input changed while it was read or
// (`stream`) is not a stream of codes.
struct verdict {
  enum class side { none, input, stream, output };
  side where = side::none;
  int error = 0;
  const char* problem = nullptr;

  [[nodiscard]] bool succeeded() const { return where == side::none; }
};

// Compresses everything that remains in `input` into `output`, with one line per kilobyte
// read on `progress` (none when it is null). Fails when reading `input` failed, a regular
// input changed while it was read (its size or modification time at the end is not what it
// was at the start, or its size is not where the bytes read took it), or a write to `output`
// failed, which ends the work at once.
verdict compress_stream(const input_file& input, std::FILE* output, std::FILE* progress = stdout);

// The same with the parallel encoder's joinable chunked stream on `threads` (0: one per
// processor), the input read a chunk per thread at a time; on one thread no thread is started.
verdict compress_in_chunks(const input_file& input, std::FILE* output, std::FILE* progress,
                           unsigned threads);

// Decodes the codes in `input` into `output`, with one line per 682 codes on `progress`.
// Succeeds when the codes ran to the end of the input and it ends as the compressor ends a
// stream, and for an empty input. Fails, after writing what decoded before the fault, when the
// input holds bytes but no whole code, is not a stream the compressor makes, ends inside a
// code, cannot be read or changed while it was read, or when a write fails. A change decides
// before the stream's own fault, which may be about bytes the change brought.
verdict decompress_stream(const input_file& input, std::FILE* output, std::FILE* progress = stdout);

} // namespace lzw12
