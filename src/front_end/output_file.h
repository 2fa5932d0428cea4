// output_file: opens the output of a run without ever truncating the input.
//
// The output is opened without truncation first, and only once the open descriptor is known
// not to be the input file (same device and inode, whatever name or link led to it) is a
// regular file truncated: nothing can swap the name for a link to the input in between. A new
// file gets the input's read and write permissions (under the umask) when the input is a
// regular file, so a private file's compressed copy stays private; an existing one keeps its own.
#pragma once

#include <cstdio>

#include "file_codec.h"

namespace lzw12 {

enum class output_opening { opened, cannot_open, is_input };

struct opened_output {
  output_opening outcome = output_opening::cannot_open;
  file_handle file;     // open for binary writing when `opened`
  bool regular = false; // a regular file, created or truncated by this open
};

[[nodiscard]] opened_output open_output(const char* name, std::FILE* input);

} // namespace lzw12
