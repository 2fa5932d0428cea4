// A caller that decodes one large stream in memory on several threads, with the split points
// of lzw12.hpp: the stream is cut at the points nearest to equal parts, each part is decoded
// by a decoder of its own, and the outputs are joined. Prints the wall time of each thread
// count against one thread's, and checks that every join gives the same bytes.
//
//   parallel_decode [FILE] [THREADS...]   FILE compressed in memory first (default: 64 MB of
//                                         generated text); THREADS defaults to 1 2 4 8
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// Where `stream` is cut for `parts` parts: at split points, each the first one at or past an
// equal share. The compressor puts one every split_bytes bytes up to its last table.
std::vector<std::size_t> cuts(std::span<const std::byte> stream, std::size_t parts) {
  std::vector<std::size_t> at{0};
  for (std::size_t part = 1; part < parts; ++part) {
    std::size_t point = stream.size() * part / parts / lzw12::split_bytes * lzw12::split_bytes;
    while (point < stream.size() &&
           !(point > at.back() && lzw12::ends_with_reset(stream.first(point)))) {
      point += lzw12::split_bytes;
    }
    if (point >= stream.size()) {
      break;
    }
    at.push_back(point);
  }
  at.push_back(stream.size());
  return at;
}

// Decodes the parts on one thread each and joins their outputs; false on a fault.
bool decode_in_parts(std::span<const std::byte> stream, const std::vector<std::size_t>& at,
                     bytes& joined) {
  const std::size_t parts = at.size() - 1;
  std::vector<bytes> outputs(parts);
  std::vector<lzw12::result> outcomes(parts);
  std::vector<std::thread> threads;
  for (std::size_t part = 0; part < parts; ++part) {
    threads.emplace_back([&, part] {
      outcomes[part] =
          lzw12::decompress(stream.subspan(at[part], at[part + 1] - at[part]), outputs[part]);
    });
  }
  std::size_t total = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    threads[part].join();
    total += outputs[part].size();
  }
  joined.resize(total);
  std::size_t filled = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    if (outcomes[part] != lzw12::result::ok) {
      return false;
    }
    std::memcpy(joined.data() + filled, outputs[part].data(), outputs[part].size());
    filled += outputs[part].size();
  }
  return true;
}

// The median wall time of ROUNDS runs, in milliseconds; `same` is false if any run's output
// differs from `expected`.
double median_ms(std::span<const std::byte> stream, const std::vector<std::size_t>& at,
                 const bytes& expected, bool& same) {
  std::vector<double> times;
  bytes joined;
  for (int round = 0; round < ROUNDS; ++round) {
    const auto start = clock_type::now();
    same = decode_in_parts(stream, at, joined) && joined == expected && same;
    times.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const bool named = argc > 1 && std::strtoul(argv[1], nullptr, 10) == 0;
  const bytes plain = input_from(named ? argv[1] : nullptr);
  std::vector<std::size_t> thread_counts;
  for (int i = named ? 2 : 1; i < argc; ++i) {
    thread_counts.push_back(std::max<std::size_t>(1, std::strtoul(argv[i], nullptr, 10)));
  }
  if (thread_counts.empty()) {
    thread_counts = {1, 2, 4, 8};
  }
  bytes stream;
  if (lzw12::compress(plain, stream) != lzw12::result::ok) {
    std::fprintf(stderr, "parallel_decode: the input did not compress\n");
    return 1;
  }
  std::printf("%zu bytes, compressed to %zu; %u processors; median of %d runs\n", plain.size(),
              stream.size(), std::thread::hardware_concurrency(), ROUNDS);
  bool same = true;
  const double one = median_ms(stream, cuts(stream, 1), plain, same);
  for (const std::size_t threads : thread_counts) {
    const std::vector<std::size_t> at = cuts(stream, threads);
    const double ms = threads == 1 ? one : median_ms(stream, at, plain, same);
    std::printf("%2zu threads (%zu parts): %8.1f ms, %5.2fx one thread\n", threads, at.size() - 1,
                ms, one / ms);
  }
  if (!same) {
    std::fprintf(stderr, "parallel_decode: a join differs from the input\n");
    return 1;
  }
  return 0;
}
