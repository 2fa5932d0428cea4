// output_file: opens the output of a run without ever truncating the input, writes a file's
// new content under a temporary name beside it, and remembers what the run may take back if it
// fails or is interrupted.
//
// A name that leads to the file already open as standard output (`/dev/stdout`, the same file
// by another name, the same pipe) is written through that descriptor as it is, so the shell's
// `>` or `>>` decides. A name that leads to no file, or to a regular file of one link, is
// written as a hidden temporary, `.NAME.lzw12-XXXXXX` in that file's directory, which takes the
// name only when the run is kept: a kill or a power cut leaves the name as it was, never a cut
// stream. Anything else (a named pipe, a device, a file of several links, another user's file
// in a sticky directory, a directory where no temporary can be made) is written in place:
// created if it does not exist, or opened without truncation and truncated only once the open
// descriptor is known not to be the input (the same file, whatever name or link led to it). A
// new file gets the input's read and write permissions (under the umask) when the input is a
// regular file, so a private file's compressed copy stays private; an existing one keeps its
// own, and its owner where it can.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files.h"
#include "interruption.h"

namespace lzw12 {

// An output from its opening to its end: the stream the data is written through, and what the
// run may take back of it. It is kept only when keep() succeeds; otherwise take_back(), or its
// destruction, takes back what the run wrote, and an ending event does so meanwhile once it is
// armed.
class output_file {
public:
  output_file() = default;
  output_file(file_handle stream, output_claim claim);
  ~output_file();
  output_file(output_file&& other) noexcept;
  output_file& operator=(output_file&& other) noexcept;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Where the data goes, until close_stream().
  [[nodiscard]] std::FILE* stream() const { return stream_.get(); }
  [[nodiscard]] bool is_terminal() const;
  // From now on an ending event takes the output back.
  void arm() const;
  // Closes the stream; false, with the reason in errno, where its last bytes could not be written.
  [[nodiscard]] bool close_stream();
  // Whether keeping it replaces a file that was there, rather than making a new one or writing
  // in place.
  [[nodiscard]] bool replaces_a_file() const { return claim_.replacing; }
  // The bytes written, where the system tells.
  [[nodiscard]] std::uint64_t written() const;
  // A descriptor of the output's own, open until the output is settled.
  [[nodiscard]] int descriptor() const { return claim_.descriptor; }
  // Keeps the output: a temporary is flushed to the disk and renamed to the name it stands for,
  // whose directory is then flushed too. False, with the reason in errno, where that failed; the
  // output is then still to be taken back.
  [[nodiscard]] bool keep();
  // Takes back what the run wrote, unless it was kept.
  void take_back();

private:
  void close();

  file_handle stream_;
  output_claim claim_;
  bool settled_ = false;
};

enum class output_opening { opened, cannot_open, is_input };

struct opened_output {
  output_opening outcome = output_opening::cannot_open;
  int error = 0;    // errno, when it cannot be opened
  output_file file; // open for binary writing when `opened`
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
