// output_window: the decompressor's output buffer, which keeps the most recent bytes in memory
// after handing older ones to the stream, so that strings can be copied from where they were
// last written. The caller keeps the write pointer, so that it stays in a register while bytes
// are stored, and the offsets of what it wants to copy, which it moves back at each make_room().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "codec/code_stream.h"

namespace lzw12 {

class output_window {
public:
  // Room that make_room() guarantees: the longest string plus the overshoot of a fast copy.
  static constexpr std::size_t RESERVE_BYTES = 4096;

  explicit output_window(std::FILE* output)
      : output_(output), data_(std::make_unique_for_overwrite<std::uint8_t[]>(CAPACITY)) {}

  [[nodiscard]] std::uint8_t* start() const { return data_.get(); }
  // Writing beyond this point needs make_room() first.
  [[nodiscard]] const std::uint8_t* room_end() const {
    return data_.get() + CAPACITY - RESERVE_BYTES;
  }

  // Hands all but the last KEPT bytes before `write` to the stream and moves those to the
  // start, so that RESERVE_BYTES are free again. Moves `write` with them, and returns by how
  // many bytes everything kept has moved back.
  [[nodiscard]] std::size_t make_room(std::uint8_t*& write) {
    LZW12_ASSERT(write >= room_end() && write <= data_.get() + CAPACITY);
    const std::size_t handed = static_cast<std::size_t>(write - data_.get()) - KEPT;
    // A short write leaves the stream's error flag set; finish() reports it.
    std::fwrite(data_.get(), 1, handed, output_);
    std::memmove(data_.get(), data_.get() + handed, KEPT);
    write = data_.get() + KEPT;
    return handed;
  }

  // True once a write to the stream has failed.
  [[nodiscard]] bool failed() const { return std::ferror(output_) != 0; }

  // Hands every byte before `write` to the stream and flushes it. Returns -1 if the stream
  // reports a write error, then or at any earlier write.
  status finish(const std::uint8_t* write) {
    std::fwrite(data_.get(), 1, static_cast<std::size_t>(write - data_.get()), output_);
    return (std::fflush(output_) == 0 && std::ferror(output_) == 0) ? STATUS_OK : STATUS_FAILED;
  }

private:
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
  // What stays in memory after older bytes go out: far more than the longest string, so the
  // previous string can always be copied, and most strings of the current block too.
  static constexpr std::size_t KEPT = std::size_t{256} << 10;
  static_assert(KEPT >= RESERVE_BYTES && KEPT <= CAPACITY - RESERVE_BYTES);

  std::FILE* output_;
  std::unique_ptr<std::uint8_t[]> data_;
};

} // namespace lzw12
