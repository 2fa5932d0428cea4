// files: the open files of a run, each owned by one object that closes it: the output stream,
// and the input with its status as it was opened.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform.h"

namespace lzw12 {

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

// The input `name` leads to, opened for reading: `-` is standard input, through a descriptor
// of its own. Not open (with the reason in errno) where it cannot be opened.
input_file open_input(const std::string& name);

} // namespace lzw12
