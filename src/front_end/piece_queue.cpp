#include "front_end/piece_queue.h"

#include "codec/checks.h"

namespace lzw12 {

piece_queue::piece_queue(std::size_t piece_bytes, std::size_t pieces)
    : storage_(piece_bytes * pieces), sizes_(pieces), piece_bytes_(piece_bytes) {}

std::span<std::byte> piece_queue::piece(std::uint64_t number, std::size_t size) {
  return std::span(storage_).subspan(number % sizes_.size() * piece_bytes_, size);
}

std::span<std::byte> piece_queue::free_piece() {
  std::unique_lock held(lock_);
  changed_.wait(held, [this] { return stopped_ || handed_over_ - given_back_ < sizes_.size(); });
  return stopped_ ? std::span<std::byte>{} : piece(handed_over_, piece_bytes_);
}

void piece_queue::hand_over(std::size_t size) {
  {
    const std::lock_guard held(lock_);
    LZW12_ASSERT(size > 0 && size <= piece_bytes_ && handed_over_ - given_back_ < sizes_.size());
    sizes_[handed_over_ % sizes_.size()] = size;
    ++handed_over_;
  }
  changed_.notify_all();
}

void piece_queue::end() {
  {
    const std::lock_guard held(lock_);
    ended_ = true;
  }
  changed_.notify_all();
}

std::span<std::byte> piece_queue::next_piece(bool wait) {
  std::unique_lock held(lock_);
  if (wait) {
    changed_.wait(held, [this] { return stopped_ || ended_ || handed_over_ != given_back_; });
  }
  if (stopped_ || handed_over_ == given_back_) {
    return {};
  }
  return piece(given_back_, sizes_[given_back_ % sizes_.size()]);
}

void piece_queue::give_back() {
  {
    const std::lock_guard held(lock_);
    LZW12_ASSERT(given_back_ != handed_over_);
    ++given_back_;
  }
  changed_.notify_all();
}

void piece_queue::stop() {
  {
    const std::lock_guard held(lock_);
    stopped_ = true;
  }
  changed_.notify_all();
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
