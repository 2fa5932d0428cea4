// What the fuzz targets share: streams over memory, and a check that stays on in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "codec/lzw.h"

namespace lzw12::fuzzing {

// A stream that reads `size` bytes at `data` (an empty one reads /dev/null: memory streams
// cannot be empty).
inline file_handle reading(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return file_handle(std::fopen("/dev/null", "rb"));
  }
  return file_handle(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
}

// A stream that collects what is written to it.
class collecting_stream {
public:
  collecting_stream() : file_(open_memstream(&text_, &size_)) {}
  ~collecting_stream() {
    file_.reset();
    std::free(text_);
  }
  collecting_stream(const collecting_stream&) = delete;
  collecting_stream& operator=(const collecting_stream&) = delete;

  [[nodiscard]] std::FILE* file() const { return file_.get(); }
  // What was written so far.
  [[nodiscard]] std::vector<std::uint8_t> bytes() {
    std::fflush(file_.get());
    return {text_, text_ + size_};
  }

private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  file_handle file_;
};

inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

} // namespace lzw12::fuzzing
