#include "codec_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lzw12::testing {

namespace {

template <typename Operation> codec_run run(Operation operation, const bytes& input) {
  const file_handle in = file_holding(input);
  const file_handle out(std::tmpfile());
  char* progress_text = nullptr;
  std::size_t progress_size = 0;
  std::FILE* progress = open_memstream(&progress_text, &progress_size);
  codec_run outcome{operation(in.get(), out.get(), progress, nullptr), content_of(out.get()), {}};
  std::fclose(progress);
  outcome.progress.assign(progress_text, progress_size);
  std::free(progress_text);
  return outcome;
}

} // namespace

bytes content_of(std::FILE* file) {
  std::rewind(file);
  bytes content;
  int byte = 0;
  while ((byte = std::getc(file)) != EOF) {
    content.push_back(static_cast<std::uint8_t>(byte));
  }
  return content;
}

file_handle file_holding(const bytes& content) {
  file_handle file(std::tmpfile());
  if (!content.empty()) {
    std::fwrite(content.data(), 1, content.size(), file.get());
  }
  std::rewind(file.get());
  return file;
}

codec_run run_compress(const bytes& input) {
  return run(compress_stream, input);
}
codec_run run_decompress(const bytes& input) {
  return run(decompress_stream, input);
}

bytes pack_codes(const std::vector<code>& codes) {
  bytes packed(packed_room(codes.size()));
  code_writer writer;
  writer.set_target(packed.data());
  for (const code value : codes) {
    EXPECT_EQ(writer.write_code(value), STATUS_OK);
  }
  EXPECT_EQ(writer.write_code(WRITER_FLUSH), STATUS_OK);
  packed.resize(static_cast<std::size_t>(writer.target() - packed.data()));
  return packed;
}

bytes to_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

bytes random_bytes(std::mt19937& random, std::size_t size) {
  bytes data(size);
  std::generate(data.begin(), data.end(),
                [&random] { return static_cast<std::uint8_t>(random()); });
  return data;
}

} // namespace lzw12::testing
