// file_codec: the command's file side of the codec. Each operation reads an open input in
// blocks through its descriptor, runs it through the library's encoder or decoder, writes the
// result to an open stream, and prints the kilobyte lines to a console stream as the counts
// grow.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>

#include "platform.h"

namespace lzw12 {

// What the operations below return: STATUS_OK, or STATUS_FAILED with the reason in `failure`.
using status = int;
inline constexpr status STATUS_OK = 0;
inline constexpr status STATUS_FAILED = -1;

// Owns an open stream and closes it; the operations below take the streams themselves and
// leave them open.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// An input: a descriptor it owns and closes (none when it is below 0), and the file's status
// as it was when it was opened, which the checks of the output and of a changing input share.
class input_file {
public:
  input_file() = default;
  explicit input_file(int descriptor);
  ~input_file();
  input_file(input_file&& other) noexcept;
  input_file& operator=(input_file&& other) noexcept;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }
  [[nodiscard]] int descriptor() const { return descriptor_; }
  // Nothing where the system could not tell.
  [[nodiscard]] const std::optional<platform::file_status>& status() const { return status_; }
  [[nodiscard]] bool regular() const {
    return status_ && status_->kind == platform::file_kind::regular;
  }

private:
  int descriptor_ = -1;
  std::optional<platform::file_status> status_;
};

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
