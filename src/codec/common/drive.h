// drive: a fresh context run over a whole input into room of a fixed size, then finished. The
// one-shot forms that write into such room, in C++ and in C, go through it.
#pragma once

#include <cstddef>
#include <span>

#include "lzw12/lzw12.hpp"

namespace lzw12 {

// `work(codec, input, output)` is the codec's compress or decompress. The bytes taken and
// written in all, and the outcome: the first failure, output_full once a call has filled the
// room with output still waiting, else what finish() gives once the input is taken.
template <typename Codec, typename Work>
step drive_whole(Codec& codec, std::span<const std::byte> input, std::span<std::byte> room,
                 Work work) {
  step total = work(codec, input, room);
  if (total.outcome != result::ok) {
    return total;
  }
  const step done = codec.finish(room.subspan(total.produced));
  total.produced += done.produced;
  total.outcome = done.outcome;
  return total;
}

} // namespace lzw12
