// decoding_worker: decodes pieces of a stream on a thread of its own, one piece at a time, into
// a few chunks of output that the caller takes in order. With several workers, the pieces of a
// stream between its fresh starts (lzw12::ends_with_reset) are decoded side by side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "front_end/piece_queue.h"
#include "lzw12/lzw12.hpp"

namespace lzw12 {

class decoding_worker {
public:
  // Takes pieces of up to `piece_bytes`. Without `threaded`, or where no thread can be
  // started, the decoding happens in next_output() instead.
  decoding_worker(std::size_t piece_bytes, bool threaded);
  ~decoding_worker();
  decoding_worker(const decoding_worker&) = delete;
  decoding_worker& operator=(const decoding_worker&) = delete;
  decoding_worker(decoding_worker&&) = delete;
  decoding_worker& operator=(decoding_worker&&) = delete;

  // Where the caller puts the next piece, while the worker is idle: before the first start()
  // and once next_output() has returned empty.
  [[nodiscard]] std::span<std::byte> input();
  // Decodes the first `size` bytes of input(): with a new decoder, or with the one that decoded
  // the worker's previous piece when `going_on`; and to the end of the stream when `last`.
  void start(std::size_t size, bool going_on, bool last);
  // The next chunk of the piece's output, valid until the next call; empty once all of it has
  // been taken (or decoding stopped at a fault).
  [[nodiscard]] std::span<const std::byte> next_output();
  // Once next_output() has returned empty: ok, or the failure that ended the piece.
  [[nodiscard]] result outcome() const;
  // The decoder's codes_counted(), as far as it has gone; may be read while it decodes.
  [[nodiscard]] std::uint64_t codes_counted() const;

private:
  // Decodes until a chunk of output is handed over; false once the piece is done.
  bool produce_chunk();
  void run();

  std::vector<std::byte> input_;
  decoder decoder_;
  piece_queue output_;
  std::span<const std::byte> rest_; // of the piece, not yet taken by the decoder
  bool last_ = false;
  bool finishing_ = false; // the piece is the stream's last and all of it is taken
  result outcome_ = result::ok;
  std::atomic<std::uint64_t> counted_{0};
  bool holding_ = false; // a chunk from next_output() is in the caller's hands

  std::mutex lock_;
  std::condition_variable changed_;
  bool piece_ready_ = false;
  bool quitting_ = false;
  std::thread thread_;
};

} // namespace lzw12
