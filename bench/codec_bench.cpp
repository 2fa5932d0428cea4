// The codec in process, per input file: MB/s of uncompressed data in both directions.
// Files come from the directory named by LZW12_CORPUS (the environment variable or the
// build-time default); where that is absent, from a generated mix of text-like and binary data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/lzw.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using lzw12::file_handle;

struct named_input {
  std::string name;
  bytes data;
};

bytes generated_mix() {
  std::mt19937 random(2026);
  static const char* const words[] = {"the ", "compressed ", "table ", "of ",     "strings, ",
                                      "and ", "a ",          "code\n", "stream ", "block "};
  bytes data;
  while (data.size() < 4'000'000) {
    if (random() % 8 == 0) {
      for (int i = 0; i < 512; ++i) {
        data.push_back(static_cast<std::uint8_t>(random()));
      }
    } else {
      const std::string word = words[random() % std::size(words)];
      data.insert(data.end(), word.begin(), word.end());
    }
  }
  return data;
}

std::vector<named_input> load_inputs() {
  const char* configured = std::getenv("LZW12_CORPUS");
  const std::filesystem::path folder = configured != nullptr ? configured : LZW12_CORPUS;
  std::vector<named_input> inputs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.push_back({entry.path().filename().string(),
                      bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  if (inputs.empty()) {
    inputs.push_back({"generated_mix", generated_mix()});
  }
  return inputs;
}

file_handle reading(const bytes& data) {
  file_handle file(std::tmpfile());
  std::fwrite(data.data(), 1, data.size(), file.get());
  return file;
}

bytes compressed(const bytes& data) {
  const file_handle in = reading(data);
  std::rewind(in.get());
  const file_handle out(std::tmpfile());
  lzw12::compress_stream(in.get(), out.get(), nullptr);
  bytes packed(static_cast<std::size_t>(std::ftell(out.get())));
  std::rewind(out.get());
  packed.resize(std::fread(packed.data(), 1, packed.size(), out.get()));
  return packed;
}

void run_operation(benchmark::State& state, decltype(&lzw12::compress_stream) operation,
                   const bytes& source, std::size_t plain_size) {
  const file_handle in = reading(source);
  const file_handle sink(std::fopen("/dev/null", "wb"));
  for (auto _ : state) {
    std::rewind(in.get());
    benchmark::DoNotOptimize(operation(in.get(), sink.get(), nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain_size));
}

} // namespace

int main(int argc, char** argv) {
  static const std::vector<named_input> inputs = load_inputs();
  for (const named_input& input : inputs) {
    const bytes packed = compressed(input.data);
    const std::string ratio = "ratio " + std::to_string(static_cast<double>(packed.size()) /
                                                        static_cast<double>(input.data.size()));
    benchmark::RegisterBenchmark(
        ("compress/" + input.name).c_str(), [&input, ratio](benchmark::State& state) {
          run_operation(state, lzw12::compress_stream, input.data, input.data.size());
          state.SetLabel(ratio);
        });
    benchmark::RegisterBenchmark(
        ("decompress/" + input.name).c_str(), [&input, packed, ratio](benchmark::State& state) {
          run_operation(state, lzw12::decompress_stream, packed, input.data.size());
          state.SetLabel(ratio);
        });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
