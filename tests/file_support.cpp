/*
 * Runs either codec operation in process on a byte vector and collects its verdict, output and
 * progress text. The shared template puts the input in a temporary file, passes the operation an
 * input over a duplicate of its descriptor, then reads the other two files back from their start.
 */
#include "file_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace lzw12::testing {

namespace {

template <typename Operation> codec_run run(Operation operation, const bytes& input) {
  const file_handle in = file_holding(input);
  const file_handle out = scratch_file();
  const file_handle progress = scratch_file();
  const verdict ended = operation(input_over(in.get()), out.get(), progress.get());
  codec_run outcome{ended.succeeded() ? STATUS_OK : STATUS_FAILED, content_of(out.get()), {}};
  const bytes text = content_of(progress.get());
  outcome.progress.assign(text.begin(), text.end());
  return outcome;
}

} // namespace

input_file input_over(std::FILE* file) {
  return input_file(platform::duplicate(fileno(file)));
}

file_handle scratch_file() {
#if defined(_WIN32)
  // Windows makes tmpfile()'s files in the drive's root, where a user may not write: this one
  // goes to the temporary folder, and "D" removes it once it is closed.
  static unsigned made = 0;
  // The process id keeps test programs running at once apart; the counter does so within one.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("lzw12-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
  return file_handle(_wfopen(path.c_str(), L"w+bD"));
#else
  return file_handle(std::tmpfile());
#endif
}

bytes content_of(std::FILE* file) {
  std::rewind(file);
  bytes content;
  // An int, so that the byte 0xFF stays distinct from EOF.
  int byte = 0;
  while ((byte = std::getc(file)) != EOF) {
    content.push_back(static_cast<std::uint8_t>(byte));
  }
  return content;
}

file_handle file_holding(const bytes& content) {
  file_handle file = scratch_file();
  if (!content.empty()) {
    std::fwrite(content.data(), 1, content.size(), file.get());
  }
  // Flushes the buffered bytes as well as moving back. A duplicated descriptor shares the offset
  // but can't see this buffer, so reading would otherwise miss data.
  std::rewind(file.get());
  return file;
}

codec_run run_compress(const bytes& input) {
  return run(compress_stream, input);
}
codec_run run_decompress(const bytes& input) {
  return run(decompress_stream, input);
}

} // namespace lzw12::testing
