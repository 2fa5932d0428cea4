// The one-shot compress forms and compress_bound().
#include <cstddef>
#include <span>
#include <vector>

#include "drive.h"
#include "lzw12/lzw12.hpp"
#include "uninitialized.h"

namespace lzw12 {

std::size_t compress_bound(std::size_t size) {
  return max_compressed_size(size);
}

step compress_buffer(std::span<const std::byte> input, std::span<std::byte> output) {
  encoder packer;
  return drive_whole(packer, input, output,
                     [](encoder& codec, std::span<const std::byte> rest,
                        std::span<std::byte> space) { return codec.compress(rest, space); });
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
  const step done = compress_buffer(input, std::span<std::byte>(packed.get(), bound));
  if (done.outcome != result::output_full) {
    output.assign(packed.get(), packed.get() + done.produced);
  }
  return done.outcome;
}

} // namespace lzw12
