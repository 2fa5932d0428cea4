#include "front_end/read_ahead.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "front_end/piece_queue.h"

namespace lzw12 {

namespace {

// Pieces read but not yet taken, besides the one the caller holds: enough to cover a slow
// read, few enough that a run that stops early has taken little more than it used.
constexpr std::size_t PIECES_AHEAD = 4;

} // namespace

// The thread may outlive its read_ahead (see the destructor), so it owns what it uses: the
// pieces and a descriptor of its own, closed when the last owner lets go.
struct read_ahead::reading {
  reading(int source, std::size_t piece_bytes)
      : pieces(piece_bytes, PIECES_AHEAD + 1), descriptor(source) {}
  ~reading() {
    if (descriptor >= 0) {
      close(descriptor);
    }
  }
  reading(const reading&) = delete;
  reading& operator=(const reading&) = delete;
  reading(reading&&) = delete;
  reading& operator=(reading&&) = delete;

  // Reads one piece and hands it over; false once there is nothing more to read.
  bool read_piece() {
    const std::span<std::byte> piece = pieces.free_piece();
    if (piece.empty()) {
      return false; // the caller wants no more
    }
    ssize_t got = 0;
    do {
      got = read(descriptor, piece.data(), piece.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
      pieces.hand_over(static_cast<std::size_t>(got));
      return true;
    }
    failed = got < 0;
    pieces.end();
    return false;
  }

  piece_queue pieces;
  int descriptor;
  std::atomic<bool> failed{false};
};

read_ahead::read_ahead(std::FILE* input, std::size_t piece_bytes) {
  const int source = fileno(input);
  reading_ = std::make_shared<reading>(source < 0 ? -1 : dup(source), piece_bytes);
  if (reading_->descriptor < 0) {
    reading_->failed = true;
    reading_->pieces.end();
    return;
  }
  try {
    thread_ = std::thread([shared = reading_] {
      while (shared->read_piece()) {
      }
    });
  } catch (const std::system_error&) {
    // No thread: next() reads each piece itself.
  }
}

read_ahead::~read_ahead() {
  reading_->pieces.stop();
  if (!thread_.joinable()) {
    return;
  }
  // A thread still inside a read may wait there for good, on a pipe or a terminal that sends
  // nothing more: it is let go rather than waited for, and ends at its next piece.
  if (reading_->pieces.ended()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

std::span<const std::byte> read_ahead::next(bool wait) {
  if (holding_) {
    reading_->pieces.give_back();
    holding_ = false;
  }
  if (!thread_.joinable() && !reading_->pieces.ended()) {
    reading_->read_piece();
  }
  const std::span<const std::byte> piece = reading_->pieces.next_piece(wait);
  holding_ = !piece.empty();
  return piece;
}

bool read_ahead::at_end() const {
  return reading_->pieces.drained();
}

bool read_ahead::failed() const {
  return reading_->failed;
}

} // namespace lzw12
