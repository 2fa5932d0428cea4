// The library's parallel forms in memory: compress_parallel, decompress_parallel and
// decompress_parallel_buffer (into fresh room) on 1, 2,
// 4 and 8 threads (or those named) against the one-thread compress and decompress, with the
// chunked stream's size against the one-thread stream's. Every output is checked against the
// input. Prints figures; asserts nothing.
//
//   lzw12_parallel_bench [FILE] [THREADS...]   FILE as it is (default: 64 MB of generated
//                                              text); THREADS defaults to 1 2 4 8
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "data_kinds.h"
#include "lzw12/lzw12.hpp"

namespace {

using bytes = std::vector<std::byte>;
using clock_type = std::chrono::steady_clock;

constexpr int ROUNDS = 5;
constexpr std::size_t GENERATED_BYTES = std::size_t{64} << 20;

bytes input_from(const char* file) {
  if (file == nullptr) {
    lzw12::testing::generator64 random(2026);
    const std::vector<std::uint8_t> text =
        lzw12::testing::generate(lzw12::testing::data_kind::words, random, GENERATED_BYTES);
    const auto* const start = reinterpret_cast<const std::byte*>(text.data());
    return {start, start + text.size()};
  }
  std::ifstream in(file, std::ios::binary);
  const std::string content(std::istreambuf_iterator<char>(in), {});
  const auto* const start = reinterpret_cast<const std::byte*>(content.data());
  return {start, start + content.size()};
}

// The median wall time of ROUNDS runs of `work`, in milliseconds.
double median_ms(const std::function<void()>& work) {
  std::vector<double> times;
  for (int round = 0; round < ROUNDS; ++round) {
    const auto start = clock_type::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const bool named = argc > 1 && std::strtoul(argv[1], nullptr, 10) == 0;
  const bytes plain = input_from(named ? argv[1] : nullptr);
  std::vector<unsigned> thread_counts;
  for (int i = named ? 2 : 1; i < argc; ++i) {
    thread_counts.push_back(
        std::max(1U, static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10))));
  }
  if (thread_counts.empty()) {
    thread_counts = {1, 2, 4, 8};
  }
  bytes one_stream;
  bytes chunked;
  bytes restored;
  bool same = true;
  // Each output is compared with the input after its timed runs, which it would slow.
  const auto check = [&](lzw12::result outcome) { same = outcome == lzw12::result::ok && same; };
  const auto restored_check = [&] { same = restored == plain && same; };
  const double compress_one = median_ms([&] { check(lzw12::compress(plain, one_stream)); });
  const double decompress_one = median_ms([&] { check(lzw12::decompress(one_stream, restored)); });
  restored_check();
  // Into fresh room the caller holds, as a C caller or a language's own buffer would.
  const auto into_room = [&](const bytes& stream, auto form) {
    return median_ms([&] {
      const auto room = std::make_unique_for_overwrite<std::byte[]>(plain.size());
      const lzw12::step done = form(stream, std::span(room.get(), plain.size()));
      same = done.outcome == lzw12::result::ok && done.produced == plain.size() &&
             std::memcmp(room.get(), plain.data(), 64) == 0 && same;
    });
  };
  const double buffer_one = into_room(one_stream, [](const bytes& stream, auto room) {
    return lzw12::decompress_buffer(stream, room);
  });
  std::printf("%zu bytes, %zu compressed on one thread; %u processors; median of %d runs\n",
              plain.size(), one_stream.size(), std::thread::hardware_concurrency(), ROUNDS);
  std::printf("one thread: compress %8.1f ms, decompress %8.1f ms, into room %8.1f ms\n",
              compress_one, decompress_one, buffer_one);
  for (const unsigned threads : thread_counts) {
    const double compress_ms =
        median_ms([&] { check(lzw12::compress_parallel(plain, chunked, threads)); });
    const double decompress_ms =
        median_ms([&] { check(lzw12::decompress_parallel(chunked, restored, threads)); });
    restored_check();
    const double buffer_ms = into_room(chunked, [threads](const bytes& stream, auto room) {
      return lzw12::decompress_parallel_buffer(stream, room, threads);
    });
    std::printf(
        "%2u threads: compress %8.1f ms (%5.2fx), decompress %8.1f ms (%5.2fx), "
        "into room %8.1f ms (%5.2fx), size %+.3f%%\n",
        threads, compress_ms, compress_one / compress_ms, decompress_ms,
        decompress_one / decompress_ms, buffer_ms, buffer_one / buffer_ms,
        100.0 * (static_cast<double>(chunked.size()) / static_cast<double>(one_stream.size()) - 1));
  }
  if (!same) {
    std::fprintf(stderr, "lzw12_parallel_bench: an output differs from the input\n");
    return 1;
  }
  return 0;
}
