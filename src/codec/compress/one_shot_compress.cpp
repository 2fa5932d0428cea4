// The one-shot compress() and compress_bound().
#include <cstddef>
#include <span>
#include <vector>

#include "lzw12/lzw12.hpp"
#include "uninitialized.h"

namespace lzw12 {

std::size_t compress_bound(std::size_t size) {
  return max_compressed_size(size);
}

// The result is built apart and put into `output` at the end, so the input may be the
// output's own bytes.
result compress(std::span<const std::byte> input, std::vector<std::byte>& output) {
  // An input whose bound does not fit in memory's sizes has no room to go to.
  const std::size_t bound = compress_bound(input.size());
  if (bound == 0) {
    return result::output_full;
  }
  // Room for every code, so each call takes all it is given, and never zeroed: the pages the
  // output does not reach are never touched, and copying the output out costs less than
  // zeroing the bound would.
  const auto packed = make_uninitialized<std::byte[]>(bound);
  const std::span<std::byte> room(packed.get(), bound);
  encoder packer;
  std::size_t filled = 0;
  step done{};
  while (!input.empty() && done.outcome == result::ok) {
    done = packer.compress(input, room.subspan(filled));
    filled += done.produced;
    input = input.subspan(done.consumed);
    if (done.outcome == result::ok && done.consumed == 0 && done.produced == 0) {
      return result::output_full; // nothing moved: no room for what is held back
    }
  }
  done = packer.finish(room.subspan(filled));
  filled += done.produced;
  output.assign(packed.get(), packed.get() + filled);
  return done.outcome;
}

} // namespace lzw12
