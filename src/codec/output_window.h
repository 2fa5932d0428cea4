// output_window: the decompressor's output buffer, which keeps the most recent bytes in memory
// after handing older ones to the stream, so that strings can be copied from where they were
// last written. Positions are counted from the start of the output.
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
  // Room that reserve() guarantees: the longest string plus the overshoot of a fast copy.
  static constexpr std::size_t RESERVE_BYTES = 4096;

  explicit output_window(std::FILE* output)
      : output_(output), data_(std::make_unique<std::uint8_t[]>(CAPACITY)) {}

  // Where the next RESERVE_BYTES bytes may be written; commit() says how many were.
  [[nodiscard]] std::uint8_t* reserve() {
    if (filled_ > CAPACITY - RESERVE_BYTES) {
      slide();
    }
    return data_.get() + filled_;
  }
  void commit(std::size_t count) { filled_ += count; }

  // Position of the next byte to be written.
  [[nodiscard]] std::uint64_t position() const { return base_ + filled_; }

  // The byte at `at` if it is still in memory, or null.
  [[nodiscard]] const std::uint8_t* find(std::uint64_t at) const {
    return at >= base_ ? data_.get() + (at - base_) : nullptr;
  }

  // Hands every byte to the stream and flushes it. Returns -1 if the stream reports a write
  // error, then or at any earlier write.
  status finish() {
    std::fwrite(data_.get(), 1, filled_, output_);
    base_ += filled_;
    filled_ = 0;
    return (std::fflush(output_) == 0 && std::ferror(output_) == 0) ? STATUS_OK : STATUS_FAILED;
  }

private:
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
  // What stays in memory after a slide: far more than the longest string, so the previous
  // string can always be copied, and most strings of the current block too.
  static constexpr std::size_t KEPT = std::size_t{256} << 10;

  void slide() {
    const std::size_t handed = filled_ - KEPT;
    // A short write leaves the stream's error flag set; finish() reports it.
    std::fwrite(data_.get(), 1, handed, output_);
    std::memmove(data_.get(), data_.get() + handed, KEPT);
    base_ += handed;
    filled_ = KEPT;
  }

  std::FILE* output_;
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint64_t base_ = 0;     // position of data_[0]
  std::size_t filled_ = 0;
};

} // namespace lzw12
