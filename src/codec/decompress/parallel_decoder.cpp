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

// A stream's parts, each decoded on its own into a vector of its own (so that the pages of the
// output are first touched on all the threads at once), up to the first part with a fault.
struct decoded_parts {
  std::vector<std::vector<std::byte>> bytes;
  std::vector<std::size_t> offsets; // where each part used begins in the output, then its end
  result outcome = result::ok;

  [[nodiscard]] std::size_t size() const { return offsets.back(); }

  // Copies the parts used into `output`, as far as it has room, side by side on the threads.
  void copy_into(std::span<std::byte> output, unsigned threads) {
    on_worker_threads(threads, offsets.size() - 1, [&](std::size_t, std::size_t part) {
      if (offsets[part] < output.size()) {
        const std::size_t fits = std::min(bytes[part].size(), output.size() - offsets[part]);
        std::copy_n(bytes[part].begin(), fits,
                    output.begin() + static_cast<std::ptrdiff_t>(offsets[part]));
      }
      bytes[part] = {};
    });
  }
};

// The cuts for `threads`: a part a thread, each of LEAST_PART_BYTES at least; two cuts (the
// stream's ends) where it is one part.
std::vector<std::size_t> cuts_for(std::span<const std::byte> input, unsigned threads) {
  return cuts_of(input, std::clamp<std::size_t>(input.size() / LEAST_PART_BYTES, 1, threads));
}

// `input` cut at `cuts` and decoded into `parts`; false where memory ran out.
bool decode_parts(std::span<const std::byte> input, std::span<const std::size_t> cuts,
                  unsigned threads, decoded_parts& parts) {
  const std::size_t count = cuts.size() - 1;
  parts.bytes.resize(count);
  std::vector<result> outcomes(count, result::ok);
  if (!on_worker_threads(threads, count, [&](std::size_t, std::size_t part) {
        const std::span<const std::byte> bytes =
            input.subspan(cuts[part], cuts[part + 1] - cuts[part]);
        outcomes[part] = decompress(bytes, parts.bytes[part]);
      })) {
    return false;
  }
  // The one decoder stops at the first fault, with the same bytes before it.
  parts.offsets = {0};
  for (std::size_t used = 0; used < count && parts.outcome == result::ok; ++used) {
    parts.offsets.push_back(parts.offsets.back() + parts.bytes[used].size());
    parts.outcome = outcomes[used];
  }
  return true;
}

} // namespace

result decompress_parallel(std::span<const std::byte> input, std::vector<std::byte>& output,
                           unsigned threads) {
  threads = threads_for(threads);
  const std::vector<std::size_t> cuts = cuts_for(input, threads);
  if (cuts.size() == 2) {
    return decompress(input, output);
  }
  try {
    decoded_parts parts;
    if (!decode_parts(input, cuts, threads, parts)) {
      return result::no_memory;
    }
    std::vector<std::byte> whole(parts.size());
    parts.copy_into(whole, threads);
    output = std::move(whole);
    return parts.outcome;
  } catch (const std::bad_alloc&) {
    return result::no_memory;
  }
}

step decompress_parallel_buffer(std::span<const std::byte> input, std::span<std::byte> output,
                                unsigned threads) {
  threads = threads_for(threads);
  const std::vector<std::size_t> cuts = cuts_for(input, threads);
  if (cuts.size() == 2) {
    return decompress_buffer(input, output);
  }
  decoded_parts parts;
  if (!decode_parts(input, cuts, threads, parts)) {
    throw std::bad_alloc();
  }
  const std::size_t fits = std::min(parts.size(), output.size());
  parts.copy_into(output, threads);
  return {input.size(), fits, fits < parts.size() ? result::output_full : parts.outcome};
}

} // namespace lzw12
