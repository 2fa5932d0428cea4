#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "codec/lzw.h"
#include "lzw12/lzw12.hpp"

namespace lzw12 {

namespace {

// Decoded output grows by this much at a time, each step zeroed and written at once; the
// vector's capacity doubles beneath, so the copies cost about the output's size in all.
// Decoding into memory never zeroed would save the zeroing only to pay for a copy at the end.
constexpr std::size_t DECODE_GROWTH = std::size_t{1} << 16;

} // namespace

std::size_t compress_bound(std::size_t size) {
  // At most one code per byte, and a reset per full block, which takes 3,840 bytes or more;
  // two codes take three bytes, and an odd last one two. An input whose bytes never repeat a
  // pair comes to exactly this. Nothing compresses to less than one code's room, so that no
  // bound is 0, and nothing wraps: 0 only where the bound is above SIZE_MAX.
  const std::size_t resets = size / (BLOCK_CODES - 1);
  if (size > SIZE_MAX - resets) {
    return 0;
  }
  const std::size_t codes = std::max<std::size_t>(size + resets, 1);
  const std::size_t half = codes / 2 + codes % 2;
  return codes > SIZE_MAX - half ? 0 : codes + half;
}

unsigned version_number() {
  return LZW12_VERSION_NUMBER;
}

// Both forms build their result apart and put it into `output` at the end, so the input may be
// the output's own bytes.
result compress(std::span<const std::byte> input, std::vector<std::byte>& output) {
  // An input whose bound does not fit in memory's sizes has no room to go to.
  const std::size_t bound = compress_bound(input.size());
  if (bound == 0) {
    return result::output_full;
  }
  // Room for every code, so each call takes all it is given, and never zeroed: the pages the
  // output does not reach are never touched, and copying the output out costs less than
  // zeroing the bound would.
  const auto packed = std::make_unique_for_overwrite<std::byte[]>(bound);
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

result decompress(std::span<const std::byte> input, std::vector<std::byte>& output) {
  std::vector<std::byte> unpacked;
  decoder unpacker;
  std::size_t filled = 0;
  const auto more_room = [&] {
    unpacked.resize(filled + DECODE_GROWTH);
    return std::span(unpacked).subspan(filled);
  };
  step done{};
  // A call stops when the output is full or the input is taken; finish gives out the rest.
  while (!input.empty() && done.outcome == result::ok) {
    done = unpacker.decompress(input, more_room());
    filled += done.produced;
    input = input.subspan(done.consumed);
  }
  if (done.outcome == result::ok) {
    do {
      done = unpacker.finish(more_room());
      filled += done.produced;
    } while (done.outcome == result::output_full);
  }
  unpacked.resize(filled);
  output = std::move(unpacked);
  return done.outcome;
}

} // namespace lzw12
