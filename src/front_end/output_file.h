// output_file: opens the output of a run without ever truncating the input, and remembers what
// the run may take back if it fails or is interrupted.
//
// A name that leads to the file already open as standard output (`/dev/stdout`, the same file
// by another name, the same pipe) is written through that descriptor as it is, so the shell's
// `>` or `>>` decides. Any other name is created if it does not exist; an existing file is
// opened without truncation, and only once the open descriptor is known not to be the input
// (the same file, whatever name or link led to it) is a regular one truncated. A new
// file gets the input's read and write permissions (under the umask) when the input is a
// regular file, so a private file's compressed copy stays private; an existing one keeps its
// own.
#pragma once

#include <cstdio>

#include "file_codec.h"
#include "interruption.h"

namespace lzw12 {

enum class output_opening { opened, cannot_open, is_input };

struct opened_output {
  output_opening outcome = output_opening::cannot_open;
  int error = 0;    // errno, when it cannot be opened
  file_handle file; // open for binary writing when `opened`
  output_claim claim;
};

// Called with the ending signals held, so that a file it creates is in the claim before a
// signal can end the run; it lets them through before it opens an existing file, which may be
// a named pipe that waits for a reader.
[[nodiscard]] opened_output open_output(const char* name, const input_file& input,
                                        endings_held& held);

// Whether `name` leads to the file open on `descriptor`, or to the same pipe; `-` leads to
// standard output's.
[[nodiscard]] bool names_descriptor(const char* name, int descriptor);

} // namespace lzw12
