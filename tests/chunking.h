// The library's streaming calls driven with input and output handed over in chunks of given
// sizes (taken in turn, over and over), as a caller with small buffers would; the tests and
// the fuzz targets compare the result with the one-shot forms.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lzw12/lzw12.hpp"

namespace lzw12::testing {

struct chunked_run {
  std::vector<std::uint8_t> output;
  result outcome = result::ok;
};

// Sizes to cycle through, each at least one.
class chunk_sizes {
public:
  explicit chunk_sizes(std::vector<std::size_t> sizes) : sizes_(std::move(sizes)) {}
  std::size_t next() { return std::max<std::size_t>(1, sizes_[next_++ % sizes_.size()]); }

private:
  std::vector<std::size_t> sizes_;
  std::size_t next_ = 0;
};

// Buffers of exactly the sizes asked for, each its own allocation, kept for reuse: a span
// handed to the codec ends where its allocation ends, so that AddressSanitizer catches one byte
// read or written past it.
class exact_buffers {
public:
  std::span<std::byte> of_size(std::size_t size) {
    for (std::vector<std::byte>& buffer : buffers_) {
      if (buffer.size() == size) {
        return buffer;
      }
    }
    return buffers_.emplace_back(size);
  }

private:
  std::vector<std::vector<std::byte>> buffers_;
};

// Runs `codec` (an encoder or a decoder) over `input` through `call`, its compress or
// decompress member, and then its finish. Each input chunk and each output span sits at the
// end of a buffer of its own.
template <typename Codec, typename Call>
chunked_run run_in_chunks(Codec& codec, Call call, std::span<const std::uint8_t> input,
                          chunk_sizes input_sizes, chunk_sizes output_sizes) {
  chunked_run run;
  exact_buffers input_room;
  exact_buffers output_room;
  std::span<std::byte> room;
  const auto keep = [&](const step& done) {
    const auto* const produced = reinterpret_cast<const std::uint8_t*>(room.data());
    run.output.insert(run.output.end(), produced, produced + done.produced);
    run.outcome = done.outcome;
  };
  const auto next_room = [&] {
    room = output_room.of_size(output_sizes.next());
    return room;
  };
  std::span<const std::byte> rest = std::as_bytes(input);
  while (!rest.empty() && run.outcome == result::ok) {
    const std::span<const std::byte> taken = rest.first(std::min(input_sizes.next(), rest.size()));
    rest = rest.subspan(taken.size());
    const std::span<std::byte> own = input_room.of_size(taken.size());
    std::copy(taken.begin(), taken.end(), own.begin());
    // As the headers say: a call that stops with output waiting is called again, with room.
    std::span<const std::byte> chunk = own;
    do {
      const step done = (codec.*call)(chunk, next_room());
      keep(done);
      chunk = chunk.subspan(done.consumed);
    } while (run.outcome == result::output_full);
  }
  if (run.outcome == result::ok) {
    do {
      keep(codec.finish(next_room()));
    } while (run.outcome == result::output_full);
  }
  return run;
}

inline chunked_run compress_in_chunks(std::span<const std::uint8_t> input, chunk_sizes input_sizes,
                                      chunk_sizes output_sizes) {
  encoder packer;
  return run_in_chunks(packer, &encoder::compress, input, std::move(input_sizes),
                       std::move(output_sizes));
}

inline chunked_run decompress_in_chunks(std::span<const std::uint8_t> input,
                                        chunk_sizes input_sizes, chunk_sizes output_sizes) {
  decoder unpacker;
  return run_in_chunks(unpacker, &decoder::decompress, input, std::move(input_sizes),
                       std::move(output_sizes));
}

// The one-shot forms on byte vectors.
inline chunked_run compress_at_once(std::span<const std::uint8_t> input) {
  std::vector<std::byte> output;
  const result outcome = compress(std::as_bytes(input), output);
  const auto* const start = reinterpret_cast<const std::uint8_t*>(output.data());
  return {{start, start + output.size()}, outcome};
}

inline chunked_run decompress_at_once(std::span<const std::uint8_t> input) {
  std::vector<std::byte> output;
  const result outcome = decompress(std::as_bytes(input), output);
  const auto* const start = reinterpret_cast<const std::uint8_t*>(output.data());
  return {{start, start + output.size()}, outcome};
}

} // namespace lzw12::testing
