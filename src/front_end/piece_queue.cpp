#include "front_end/piece_queue.h"

#include <algorithm>
#include <thread>
#include <type_traits>

#include "codec/checks.h"

namespace lzw12 {

piece_queue::piece_queue(std::size_t piece_bytes, std::size_t pieces)
    : storage_(piece_bytes * pieces), sizes_(pieces), piece_bytes_(piece_bytes),
      refill_(std::max<std::size_t>(1, pieces / 2)) {}

namespace {

// A consumer that waits first gives up its turn this many times while watching for a change:
// the producer is most often a few microseconds from handing a piece over, and waking a thread
// that sleeps costs far more than that. A producer waiting for room has no such hurry.
constexpr int YIELDS_BEFORE_SLEEPING = 200;

} // namespace

template <typename Ready> void piece_queue::await(std::unique_lock<std::mutex>& held, Ready ready) {
  if (ready()) {
    return;
  }
  const std::uint64_t seen = changes_.load(std::memory_order_relaxed);
  held.unlock();
  for (int turn = 0;
       turn < YIELDS_BEFORE_SLEEPING && changes_.load(std::memory_order_acquire) == seen; ++turn) {
    std::this_thread::yield();
  }
  held.lock();
  changed_.wait(held, ready);
}

template <typename Change> void piece_queue::update(Change change) {
  bool wake = true;
  {
    const std::lock_guard held(lock_);
    if constexpr (std::is_void_v<decltype(change())>) {
      change();
    } else {
      wake = change();
    }
    changes_.fetch_add(1, std::memory_order_release);
  }
  if (wake) {
    changed_.notify_all();
  }
}

std::span<std::byte> piece_queue::piece(std::uint64_t number, std::size_t size) {
  return std::span(storage_).subspan(number % sizes_.size() * piece_bytes_, size);
}

std::span<std::byte> piece_queue::free_piece() {
  std::unique_lock held(lock_);
  if (!stopped_ && free_pieces() == 0) {
    producer_waiting_ = true;
    changed_.wait(held, [this] { return stopped_ || free_pieces() >= refill_; });
    producer_waiting_ = false;
  }
  return stopped_ ? std::span<std::byte>{} : piece(handed_over_, piece_bytes_);
}

void piece_queue::hand_over(std::size_t size) {
  update([this, size] {
    LZW12_ASSERT(size > 0 && size <= piece_bytes_ && free_pieces() > 0);
    sizes_[handed_over_ % sizes_.size()] = size;
    ++handed_over_;
  });
}

void piece_queue::end() {
  update([this] { ended_ = true; });
}

std::span<std::byte> piece_queue::next_piece(bool wait) {
  std::unique_lock held(lock_);
  if (wait) {
    await(held, [this] { return stopped_ || ended_ || handed_over_ != given_back_; });
  }
  if (stopped_ || handed_over_ == given_back_) {
    return {};
  }
  return piece(given_back_, sizes_[given_back_ % sizes_.size()]);
}

void piece_queue::give_back() {
  update([this] {
    LZW12_ASSERT(given_back_ != handed_over_);
    ++given_back_;
    // Only the producer waits for room, and only for refill_ pieces of it.
    return producer_waiting_ && free_pieces() >= refill_;
  });
}

void piece_queue::stop() {
  update([this] { stopped_ = true; });
}

void piece_queue::restart() {
  const std::lock_guard held(lock_);
  LZW12_ASSERT(ended_ && given_back_ == handed_over_);
  handed_over_ = 0;
  given_back_ = 0;
  ended_ = false;
}

bool piece_queue::ended() {
  const std::lock_guard held(lock_);
  return ended_;
}

bool piece_queue::drained() {
  const std::lock_guard held(lock_);
  return ended_ && handed_over_ == given_back_;
}

} // namespace lzw12
