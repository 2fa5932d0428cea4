// file_codec: the command's file side of the codec. Each operation reads an open stream in
// blocks, runs it through the library's encoder or decoder, writes the result to another open
// stream, and prints the kilobyte lines to a console stream as the counts grow.
//
// The input is read in large blocks through its descriptor, so nothing may have been read
// from it through the FILE; the output is written in large blocks through the FILE.
#pragma once

#include <cstdio>
#include <memory>

namespace lzw12 {

using status = int;

// Owns an open stream and closes it; the operations below take the streams themselves and
// leave them open.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Compresses everything that remains in `input` into `output`, with one line per kilobyte
// read on `progress` (none when it is null). Returns 0, or -1 when reading `input` failed or
// a write to `output` failed, which ends the work at once.
status compress_stream(std::FILE* input, std::FILE* output, std::FILE* progress = stdout);

// Decodes the codes in `input` into `output`, with one line per 682 codes on `progress`.
// Returns 0 when the codes ran to the end of the input (an incomplete last code is dropped).
// Returns -1, after writing what decoded before the fault, when the input holds no whole
// code, is not a stream the compressor makes, or cannot be read, or when a write fails.
status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress = stdout);

} // namespace lzw12
