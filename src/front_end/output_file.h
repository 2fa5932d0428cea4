// output_file: opens the output of a run without ever truncating the input, and remembers what
// the run may take back if it fails or is interrupted.
//
// A name that leads to the file already open as standard output (`/dev/stdout`, the same file
// by another name, the same pipe) is written through that descriptor as it is, so the shell's
// `>` or `>>` decides. Any other name is created if it does not exist; an existing file is
// opened without truncation, and only once the open descriptor is known not to be the input
// (same device and inode, whatever name or link led to it) is a regular one truncated. A new
// file gets the input's read and write permissions (under the umask) when the input is a
// regular file, so a private file's compressed copy stays private; an existing one keeps its
// own.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include "file_codec.h"

namespace lzw12 {

enum class output_opening { opened, cannot_open, is_input };

// What a run may take back of its output: the regular file behind `descriptor` is cut back to
// `start_length`, and `name` is removed only if the run created that file and the name still
// leads to it (not through a link).
struct output_claim {
  int descriptor = -1; // a descriptor of the output's own, kept open for the whole run
  bool regular = false;
  off_t start_length = 0;
  const char* name = nullptr;
  bool created = false;
  dev_t device = 0;
  ino_t inode = 0;
};

struct opened_output {
  output_opening outcome = output_opening::cannot_open;
  int error = 0;    // errno, when it cannot be opened
  file_handle file; // open for binary writing when `opened`
  output_claim claim;
};

// `name` must outlive the claim.
[[nodiscard]] opened_output open_output(const char* name, std::FILE* input);

// Whether `name` leads to the file open on `descriptor`, or to the same pipe; `-` leads to
// standard output's.
[[nodiscard]] bool names_descriptor(const char* name, int descriptor);

} // namespace lzw12
