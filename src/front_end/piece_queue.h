// piece_queue: a fixed ring of equal buffers that one thread fills and another empties, in
// order, so that the command's reads and writes go on while the codec works.
//
// The producer takes a free piece, fills it and hands it over; the consumer takes the pieces
// in the order they were handed over and gives each back when done with it. Either side can
// end the exchange: the producer when it has no more (end), the consumer when it wants no
// more (stop). Nothing waits after that: a waiting call returns an empty piece instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace lzw12 {

class piece_queue {
public:
  piece_queue(std::size_t piece_bytes, std::size_t pieces);

  // Producer: the piece to fill next, once one is free; empty once the consumer has stopped.
  // The same piece until it is handed over. A producer that finds every piece full waits
  // until half of them are free: woken once for several pieces rather than once for each.
  [[nodiscard]] std::span<std::byte> free_piece();
  // Producer: the piece from free_piece() holds `size` bytes, 0 < size <= its size.
  void hand_over(std::size_t size);
  // Producer: nothing more will be handed over.
  void end();

  // Consumer: the next piece handed over, once there is one; empty when the producer has
  // ended and everything handed over has been taken, or after stop(). Without `wait`, also
  // empty when no piece is there yet.
  [[nodiscard]] std::span<std::byte> next_piece(bool wait = true);
  // Consumer: done with the piece from next_piece().
  void give_back();
  // Consumer: no more pieces are wanted.
  void stop();

  // Whether the producer has ended; drained: and everything handed over has been given back.
  [[nodiscard]] bool ended();
  [[nodiscard]] bool drained();
  // Empty and open again, for another exchange; only once the consumer has taken everything
  // after the producer ended, and neither is using the queue.
  void restart();

private:
  std::span<std::byte> piece(std::uint64_t number, std::size_t size);
  // Pieces the producer may fill: all but those handed over and not yet given back. Under the
  // lock.
  [[nodiscard]] std::size_t free_pieces() const {
    return sizes_.size() - static_cast<std::size_t>(handed_over_ - given_back_);
  }
  // Waits, holding `held`, until `ready()`.
  template <typename Ready> void await(std::unique_lock<std::mutex>& held, Ready ready);
  // Changes the queue's state under the lock, counts the change, and wakes every waiter,
  // unless the change returns false: no waiter can go on.
  template <typename Change> void update(Change change);

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::byte> storage_;
  std::vector<std::size_t> sizes_;
  std::size_t piece_bytes_;
  std::uint64_t handed_over_ = 0; // pieces handed over so far
  std::uint64_t given_back_ = 0;  // of those, the pieces the consumer is done with
  std::size_t refill_;            // free pieces that a producer waiting for room waits for
  bool producer_waiting_ = false;
  bool ended_ = false;
  bool stopped_ = false;
  std::atomic<std::uint64_t> changes_{0};
};

} // namespace lzw12
