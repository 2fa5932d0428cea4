// Writes samples for the JavaScript package's tests, which run where no native code can: inputs
// of every kind of generated data with the streams the native library makes of them, and damaged
// or cut streams with what the model decodes of them and its verdict.
// Usage: lzw12_stream_samples DIRECTORY
// Files: KIND-SIZE.in and KIND-SIZE.lzw; damaged-N.lzw, damaged-N.out and damaged-N.verdict
// ("decoded", "malformed", "no_code" or "bad_end").
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "chunking.h"
#include "data_kinds.h"
#include "reference_model.h"

namespace {

using lzw12::testing::bytes;

void write(const std::filesystem::path& path, const bytes& content) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), // NOLINT(*-reinterpret-cast)
             static_cast<std::streamsize>(content.size()));
}

const char* name_of(lzw12::testing::model_verdict verdict) {
  switch (verdict) {
  case lzw12::testing::model_verdict::decoded:
    return "decoded";
  case lzw12::testing::model_verdict::malformed:
    return "malformed";
  case lzw12::testing::model_verdict::no_code:
    return "no_code";
  case lzw12::testing::model_verdict::bad_end:
    return "bad_end";
  }
  return "";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lzw12_stream_samples DIRECTORY\n", stderr);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  // Up to 1 MiB: a table fills within a few KiB to some tens of KiB, so many times over.
  constexpr std::array SIZES{std::size_t{1}, std::size_t{777}, std::size_t{40000},
                             std::size_t{1} << 20};
  lzw12::testing::generator64 random(20261226);
  std::vector<bytes> streams;
  for (const lzw12::testing::data_kind kind : lzw12::testing::ALL_DATA_KINDS) {
    for (const std::size_t size : SIZES) {
      const bytes input = lzw12::testing::generate(kind, random, size);
      const bytes stream = lzw12::testing::compress_at_once(input).output;
      const std::string stem =
          std::string(lzw12::testing::name_of(kind)) + "-" + std::to_string(size);
      write(directory / (stem + ".in"), input);
      write(directory / (stem + ".lzw"), stream);
      if (size == SIZES[2]) {
        streams.push_back(stream);
      }
    }
  }
  int number = 0;
  const auto write_damaged = [&](const bytes& damaged) {
    const lzw12::testing::model_decoding decoded = lzw12::testing::model_decompress(damaged);
    const std::string stem = "damaged-" + std::to_string(number++);
    write(directory / (stem + ".lzw"), damaged);
    write(directory / (stem + ".out"), decoded.output);
    std::ofstream(directory / (stem + ".verdict")) << name_of(decoded.verdict);
  };
  // Each stream cut short or with bits flipped, at a place and in a way drawn from `random`.
  for (const bytes& stream : streams) {
    for (int variant = 0; variant < 4; ++variant) {
      bytes damaged = stream;
      const std::size_t at = lzw12::testing::between(random, 0, damaged.size() - 1);
      if (variant == 0) {
        damaged.resize(at);
      } else {
        damaged[at] ^= static_cast<std::uint8_t>(lzw12::testing::between(random, 1, 255));
      }
      write_damaged(damaged);
    }
  }
  // The smallest ones: nothing, one byte (no whole code), a fault in the first code, a line
  // break after two codes, padding bits set.
  for (const bytes& damaged : {bytes{}, bytes{0x61}, bytes{0x00, 0x11, 0x00},
                               bytes{0x61, 0x20, 0x06, 0x0A}, bytes{0x61, 0xF0}}) {
    write_damaged(damaged);
  }
  return 0;
}
