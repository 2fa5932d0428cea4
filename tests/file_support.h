// Helpers that run the command's file side in process: scratch files, inputs over them, and
// either operation on byte vectors.
#pragma once

#include <cstdio>
#include <string>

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

// A run's verdict as the tests tell them apart.
enum status { STATUS_OK, STATUS_FAILED };

struct codec_run {
  status result;
  bytes output;
  std::string progress; // the progress lines printed
};

codec_run run_compress(const bytes& input);
codec_run run_decompress(const bytes& input);

} // namespace lzw12::testing
