// Helpers that run the codec in process on byte vectors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "codec/common/lzw.h"
#include "front_end/file_codec.h"
#include "reference_model.h"

namespace lzw12::testing {

// An empty file to write and read back, removed once it is closed.
file_handle scratch_file();
// A temporary file holding `content`, positioned at its start.
file_handle file_holding(const bytes& content);
// An input over the same open file as `file`, from where `file` stands.
input_file input_over(std::FILE* file);
// Everything in `file`, read from its start.
bytes content_of(std::FILE* file);

struct codec_run {
  status result;
  bytes output;
  std::string progress; // the progress lines printed
};

codec_run run_compress(const bytes& input);
codec_run run_decompress(const bytes& input);

// Packs codes with code_writer and flushes once.
bytes pack_codes(const std::vector<code>& codes);

bytes to_bytes(const std::string& text);

} // namespace lzw12::testing
