#include "front_end/decoding_worker.h"

#include <system_error>

namespace lzw12 {

namespace {

// Output in flight per worker: enough that a worker seldom waits for the caller to write.
constexpr std::size_t CHUNK_BYTES = std::size_t{128} * 1024;
constexpr std::size_t CHUNKS = 3;

} // namespace

decoding_worker::decoding_worker(std::size_t piece_bytes, bool threaded)
    : input_(piece_bytes), output_(CHUNK_BYTES, CHUNKS) {
  output_.end(); // idle: no piece, nothing to take
  if (!threaded) {
    return;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: next_output() decodes each chunk itself.
  }
}

decoding_worker::~decoding_worker() {
  {
    const std::lock_guard held(lock_);
    quitting_ = true;
  }
  changed_.notify_all();
  output_.stop(); // a worker waiting for room stops there
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::span<std::byte> decoding_worker::input() {
  return input_;
}

void decoding_worker::start(std::size_t size, bool going_on, bool last) {
  output_.restart();
  if (!going_on) {
    decoder_.reset();
  }
  rest_ = std::span<const std::byte>(input_).first(size);
  last_ = last;
  finishing_ = false;
  outcome_ = result::ok;
  counted_ = decoder_.codes_counted();
  {
    const std::lock_guard held(lock_);
    piece_ready_ = true;
  }
  changed_.notify_all();
}

void decoding_worker::run() {
  for (;;) {
    {
      std::unique_lock held(lock_);
      changed_.wait(held, [this] { return piece_ready_ || quitting_; });
      if (quitting_) {
        return;
      }
      piece_ready_ = false;
    }
    while (produce_chunk()) {
    }
  }
}

bool decoding_worker::produce_chunk() {
  const std::span<std::byte> chunk = output_.free_piece();
  if (chunk.empty()) {
    return false; // the caller wants no more
  }
  std::size_t produced = 0;
  bool piece_done = false;
  while (produced < chunk.size() && !piece_done) {
    const std::span<std::byte> room = chunk.subspan(produced);
    const step done = finishing_ ? decoder_.finish(room) : decoder_.decompress(rest_, room);
    produced += done.produced;
    rest_ = rest_.subspan(done.consumed);
    if (finishing_) {
      piece_done = done.outcome != result::output_full;
      outcome_ = piece_done ? done.outcome : result::ok;
    } else if (done.outcome != result::ok) {
      piece_done = true;
      outcome_ = done.outcome;
    } else if (rest_.empty() && done.produced < room.size()) {
      // A call stops when the output is full or the input is taken: all of it is out.
      finishing_ = last_;
      piece_done = !last_;
    }
  }
  counted_ = decoder_.codes_counted();
  if (produced > 0) {
    output_.hand_over(produced);
  }
  if (piece_done) {
    output_.end();
  }
  return !piece_done;
}

std::span<const std::byte> decoding_worker::next_output() {
  if (holding_) {
    output_.give_back();
    holding_ = false;
  }
  if (!thread_.joinable() && !output_.ended()) {
    produce_chunk();
  }
  const std::span<const std::byte> chunk = output_.next_piece();
  holding_ = !chunk.empty();
  return chunk;
}

result decoding_worker::outcome() const {
  return outcome_;
}

std::uint64_t decoding_worker::codes_counted() const {
  return counted_;
}

} // namespace lzw12
