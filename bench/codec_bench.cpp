// The library in process, per input file: MB/s of uncompressed data in both directions,
// through the one-shot forms, memory to memory, and through the streaming API into fresh
// memory of the size the output needs (the bound when compressing), the one-shot forms' floor.
// Files come from the directory named by LZW12_CORPUS (the environment variable, or the
// LZW12_BENCH_CORPUS cache variable of the build); where neither names one, generated words,
// records and random bytes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "data_kinds.h"
#include "lzw12/lzw12.hpp"

namespace {

using bytes = std::vector<std::byte>;

struct named_input {
  std::string name;
  bytes data;
};

// Without a corpus: text-like words, records and random bytes, 4 MB each.
std::vector<named_input> generated_inputs() {
  constexpr std::size_t SIZE = 4'000'000;
  lzw12::testing::generator64 random(2026);
  std::vector<named_input> inputs;
  for (const lzw12::testing::data_kind kind :
       {lzw12::testing::data_kind::words, lzw12::testing::data_kind::records,
        lzw12::testing::data_kind::uniform_bytes}) {
    const std::vector<std::uint8_t> data = lzw12::testing::generate(kind, random, SIZE);
    const auto* const start = reinterpret_cast<const std::byte*>(data.data());
    inputs.push_back({std::string(lzw12::testing::name_of(kind)), bytes(start, start + SIZE)});
  }
  return inputs;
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
    const std::string content(std::istreambuf_iterator<char>(in), {});
    const auto* const start = reinterpret_cast<const std::byte*>(content.data());
    inputs.push_back({entry.path().filename().string(), bytes(start, start + content.size())});
  }
  if (inputs.empty()) {
    inputs = generated_inputs();
  }
  // Long strings, where the output is tiny next to the input.
  inputs.push_back({"zeros", bytes(std::size_t{16} << 20)});
  return inputs;
}

bytes compressed(const bytes& data) {
  bytes packed;
  [[maybe_unused]] const lzw12::result outcome = lzw12::compress(data, packed);
  return packed;
}

void run_operation(benchmark::State& state, decltype(&lzw12::compress) operation,
                   const bytes& source, std::size_t plain_size) {
  bytes output;
  for (auto _ : state) {
    benchmark::DoNotOptimize(operation(source, output));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain_size));
}

// The streaming API into fresh, uninitialised memory of `room` bytes, as a caller that knows
// the output's size would call it.
template <typename Codec>
void run_streaming(benchmark::State& state, const bytes& source, std::size_t room,
                   std::size_t plain_size) {
  for (auto _ : state) {
    const std::unique_ptr<std::byte[]> output(new std::byte[room]);
    Codec codec;
    std::span<const std::byte> rest(source);
    std::size_t filled = 0;
    lzw12::step done{};
    while (!rest.empty() && !lzw12::failed(done.outcome)) {
      if constexpr (std::is_same_v<Codec, lzw12::encoder>) {
        done = codec.compress(rest, {output.get() + filled, room - filled});
      } else {
        done = codec.decompress(rest, {output.get() + filled, room - filled});
      }
      filled += done.produced;
      rest = rest.subspan(done.consumed);
    }
    filled += codec.finish({output.get() + filled, room - filled}).produced;
    benchmark::DoNotOptimize(output.get());
    benchmark::DoNotOptimize(filled);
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
          run_operation(state, lzw12::compress, input.data, input.data.size());
          state.SetLabel(ratio);
        });
    benchmark::RegisterBenchmark(
        ("decompress/" + input.name).c_str(), [&input, packed, ratio](benchmark::State& state) {
          run_operation(state, lzw12::decompress, packed, input.data.size());
          state.SetLabel(ratio);
        });
    benchmark::RegisterBenchmark(
        ("stream_compress/" + input.name).c_str(), [&input](benchmark::State& state) {
          run_streaming<lzw12::encoder>(state, input.data, lzw12::compress_bound(input.data.size()),
                                        input.data.size());
        });
    benchmark::RegisterBenchmark(
        ("stream_decompress/" + input.name).c_str(), [&input, packed](benchmark::State& state) {
          run_streaming<lzw12::decoder>(state, packed, input.data.size(), input.data.size());
        });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
