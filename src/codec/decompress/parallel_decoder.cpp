// The parallel decoder: a whole stream cut at split points into parts of about equal size,
// each decoded by a decoder of its own on a thread of its own, the outputs joined in order.
//
//   stream  [ part 0 ......... )[ part 1 ......... )[ part 2 ....... ]
//                               ^ split points, found at multiples of split_bytes
//   output  [ decoded 0 ][ decoded 1 ][ decoded 2 ]   up to the first fault

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "lzw12/lzw12.hpp"
#include "worker_threads.h"

namespace lzw12 {

namespace {

// A part smaller than this is not worth a thread of its own.
constexpr std::size_t LEAST_PART_BYTES = std::size_t{1} << 20;
// A point with fewer bytes after it than one code leaves a part that no decoder takes.
constexpr std::size_t CODE_BYTES = 2;

// Where the stream is cut: 0, then for each of `parts` - 1 targets at equal distances the
// nearest split point at or below it and above the cut before, where there is one.
std::vector<std::size_t> cuts_of(std::span<const std::byte> input, std::size_t parts) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < parts; ++k) {
    const std::size_t target = input.size() / parts * k;
    for (std::size_t point = target / split_bytes * split_bytes; point > cuts.back();
         point -= split_bytes) {
      if (point + CODE_BYTES <= input.size() && ends_with_reset(input.first(point))) {
        cuts.push_back(point);
        break;
      }
    }
  }
  cuts.push_back(input.size());
  return cuts;
}

} // namespace

result decompress_parallel(std::span<const std::byte> input, std::vector<std::byte>& output,
                           unsigned threads) {
  if (threads == 0) {
    threads = std::max(1U, std::thread::hardware_concurrency());
  }
  const std::size_t parts = std::clamp<std::size_t>(input.size() / LEAST_PART_BYTES, 1, threads);
  const std::vector<std::size_t> cuts = cuts_of(input, parts);
  const std::size_t count = cuts.size() - 1;
  if (count == 1) {
    return decompress(input, output);
  }
  std::vector<std::vector<std::byte>> decoded(count);
  std::vector<result> outcomes(count, result::ok);
  if (!on_worker_threads(threads, count, [&](std::size_t, std::size_t part) {
        const std::span<const std::byte> bytes =
            input.subspan(cuts[part], cuts[part + 1] - cuts[part]);
        outcomes[part] = decompress(bytes, decoded[part]);
      })) {
    return result::no_memory;
  }
  // The one decoder stops at the first fault, with the same bytes before it.
  std::size_t used = 0;
  result outcome = result::ok;
  std::vector<std::size_t> offsets{0};
  while (used < count && outcome == result::ok) {
    offsets.push_back(offsets.back() + decoded[used].size());
    outcome = outcomes[used++];
  }
  // The parts' bytes copied into place side by side.
  try {
    std::vector<std::byte> whole(offsets.back());
    on_worker_threads(threads, used, [&](std::size_t, std::size_t part) {
      std::copy(decoded[part].begin(), decoded[part].end(),
                whole.begin() + static_cast<std::ptrdiff_t>(offsets[part]));
      decoded[part] = {};
    });
    output = std::move(whole);
  } catch (const std::bad_alloc&) {
    return result::no_memory;
  }
  return outcome;
}

} // namespace lzw12
