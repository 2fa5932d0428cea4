// output_window: the decompressor's output buffer, which keeps the most recent bytes in memory
// after handing older ones to the stream, so that strings can be copied from where they were
// last written. Positions are counted from the start of the output. The caller keeps the
// write pointer, so that it stays in a register while bytes are stored.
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
  // Position of start(): it moves on when make_room() hands bytes to the stream.
  [[nodiscard]] std::uint64_t base() const { return base_; }

  // Returns where to write next, with at least RESERVE_BYTES free there: `write` itself, or
  // its new place after older bytes have gone to the stream.
  [[nodiscard]] std::uint8_t* make_room(std::uint8_t* write) {
    const auto filled = static_cast<std::size_t>(write - data_.get());
    if (filled <= CAPACITY - RESERVE_BYTES) {
      return write;
    }
    const std::size_t handed = filled - KEPT;
    // A short write leaves the stream's error flag set; finish() reports it.
    std::fwrite(data_.get(), 1, handed, output_);
    std::memmove(data_.get(), data_.get() + handed, KEPT);
    base_ += handed;
    return data_.get() + KEPT;
  }

  [[nodiscard]] std::uint64_t position_of(const std::uint8_t* byte) const {
    return base_ + static_cast<std::uint64_t>(byte - data_.get());
  }

  // The byte at position `at` if it is still in memory, or null.
  [[nodiscard]] const std::uint8_t* find(std::uint64_t at) const {
    return at >= base_ ? data_.get() + (at - base_) : nullptr;
  }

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
  std::uint64_t base_ = 0; // position of data_[0]
};

} // namespace lzw12
