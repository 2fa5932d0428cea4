#include "front_end/file_codec.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <span>

#include "front_end/decoding_worker.h"
#include "front_end/progress_meter.h"
#include "front_end/read_ahead.h"
#include "lzw12/lzw12.hpp"

namespace lzw12 {

namespace {

constexpr std::size_t READ_BYTES = std::size_t{64} * 1024;
// Room for all a read compresses to, so one call takes it all.
constexpr std::size_t COMPRESSED_ROOM = READ_BYTES / 2 * 3 + 64;
// Pieces of compressed input decoded side by side, each four fresh starts of the compressor's
// streams long, and the workers that decode them.
constexpr std::size_t PIECE_BYTES = 4 * split_bytes;
constexpr std::size_t DECODING_WORKERS = 2;
constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;
// 682 codes of 12 bits are 8,184 bits: about one kilobyte of compressed input.
constexpr std::uint64_t CODES_PER_KILOBYTE = 682;

// Hands `produced` output bytes to the stream; false once a write has failed, so that
// nothing more is read.
bool store(std::span<const std::byte> bytes, std::size_t produced, std::FILE* output) {
  return std::fwrite(bytes.data(), 1, produced, output) == produced;
}

// The processors this process may run on.
std::size_t usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return 1;
  }
  return static_cast<std::size_t>(CPU_COUNT(&allowed));
}

// Cuts what read_ahead gives into pieces, and keeps the last bytes given out, which tell
// whether the next piece can start a new decoder.
class piece_cutter {
public:
  explicit piece_cutter(read_ahead& source) : source_(source) {}

  // Fills `target` with the bytes that follow, as far as they have come; waits for them only
  // when `wait` and none are in hand. Returns how many.
  std::size_t fill(std::span<std::byte> target, bool wait) {
    std::size_t filled = 0;
    while (filled < target.size()) {
      if (rest_.empty()) {
        rest_ = source_.next(wait && filled == 0);
        ended_ = rest_.empty() && source_.at_end();
        if (rest_.empty()) {
          break;
        }
      }
      const std::size_t moved = std::min(rest_.size(), target.size() - filled);
      std::memcpy(target.data() + filled, rest_.data(), moved);
      filled += moved;
      rest_ = rest_.subspan(moved);
    }
    given_ += filled;
    // The tail slides along the bytes just given out.
    const std::size_t kept = std::min(filled, tail_.size());
    std::memmove(tail_.data(), tail_.data() + kept, tail_.size() - kept);
    std::memcpy(tail_.data() + tail_.size() - kept, target.data() + filled - kept, kept);
    return filled;
  }

  // Whether the input has ended and every byte of it has been given out.
  [[nodiscard]] bool ended() const { return ended_; }
  // Bytes given out so far.
  [[nodiscard]] std::uint64_t given() const { return given_; }
  // Whether a new decoder can go on from here: the stream so far ends in a fresh start.
  [[nodiscard]] bool at_fresh_start() const {
    return given_ >= tail_.size() && given_ % tail_.size() == 0 && ends_with_reset(tail_);
  }

private:
  read_ahead& source_;
  std::span<const std::byte> rest_; // of the last read, not yet given out
  bool ended_ = false;
  std::uint64_t given_ = 0;
  std::array<std::byte, 3> tail_{}; // the last bytes given out: the last two codes when whole
};

} // namespace

status compress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  read_ahead source(input, READ_BYTES);
  // On the heap: larger than a thread's stack should hold.
  const auto room = std::make_unique<std::array<std::byte, COMPRESSED_ROOM>>();
  encoder packer;
  progress_meter meter(progress, "compressed");
  bool written = true;
  while (written) {
    std::span<const std::byte> rest = source.next();
    if (rest.empty()) {
      break;
    }
    while (written && !rest.empty()) {
      const step done = packer.compress(rest, *room);
      written = store(*room, done.produced, output);
      rest = rest.subspan(done.consumed);
    }
    meter.show_up_to(packer.bytes_in() / BYTES_PER_KILOBYTE);
  }
  step done{};
  do {
    done = packer.finish(*room);
    written = written && store(*room, done.produced, output);
  } while (written && done.outcome == result::output_full);
  const bool flushed = std::fflush(output) == 0;
  return (written && flushed && !source.failed()) ? 0 : -1;
}

status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  read_ahead source(input, READ_BYTES);
  piece_cutter cutter(source);
  // Each started when first needed: a stream of one piece needs one. On a single processor
  // one worker decodes on this thread, as threads would only take turns.
  std::array<std::unique_ptr<decoding_worker>, DECODING_WORKERS> workers;
  const bool threaded = usable_processors() > 1;
  const std::size_t worker_count = threaded ? workers.size() : 1;
  progress_meter meter(progress, "decompressed");

  // A piece being decoded, oldest first: its worker, and the codes of the stream before the
  // piece its decoder started on, which the decoder's count leaves out.
  struct decoding {
    decoding_worker* worker = nullptr;
    std::uint64_t codes_before = 0;
  };
  std::deque<decoding> in_flight;
  const auto busy = [&in_flight](const decoding_worker* worker) {
    return std::any_of(in_flight.begin(), in_flight.end(),
                       [worker](const decoding& piece) { return piece.worker == worker; });
  };
  decoding previous;           // the last piece given out
  std::size_t next_worker = 0; // in turn for the next new decoder
  bool all_given = false;

  bool written = true;
  result outcome = result::ok;
  std::uint64_t counted = 0;
  for (;;) {
    // Pieces end where the compressor's streams have fresh starts, or where the input that has
    // come so far ends. A piece that cannot start a new decoder goes on with the previous
    // piece's, once that worker is done.
    while (!all_given) {
      const bool fresh = previous.worker == nullptr || cutter.at_fresh_start();
      if (fresh && !workers[next_worker]) {
        workers[next_worker] = std::make_unique<decoding_worker>(PIECE_BYTES, threaded);
      }
      decoding_worker* const worker = fresh ? workers[next_worker].get() : previous.worker;
      if (busy(worker)) {
        break;
      }
      const std::uint64_t before = cutter.given();
      const std::size_t until_cut = PIECE_BYTES - before % PIECE_BYTES;
      // Input is waited for only when no output is.
      const std::size_t size = cutter.fill(worker->input().first(until_cut), in_flight.empty());
      all_given = cutter.ended();
      if (size == 0 && !all_given) {
        break; // nothing more has come yet
      }
      const bool going_on = !fresh;
      worker->start(size, going_on, all_given);
      previous = {worker, going_on ? previous.codes_before : before / 3 * 2};
      in_flight.push_back(previous);
      if (!going_on) {
        next_worker = (next_worker + 1) % worker_count;
      }
    }
    if (in_flight.empty()) {
      break;
    }
    const decoding oldest = in_flight.front();
    in_flight.pop_front();
    for (std::span<const std::byte> chunk = oldest.worker->next_output(); written && !chunk.empty();
         chunk = oldest.worker->next_output()) {
      written = store(chunk, chunk.size(), output);
      counted = oldest.codes_before + oldest.worker->codes_counted();
      meter.show_up_to(counted / CODES_PER_KILOBYTE);
    }
    if (!written) {
      break;
    }
    counted = oldest.codes_before + oldest.worker->codes_counted();
    outcome = oldest.worker->outcome();
    // A decoder started after a fresh start and given no whole code (the stream ends there,
    // or a byte later) ends as well as the stream's one decoder would.
    if (outcome == result::no_code && oldest.codes_before > 0) {
      outcome = result::ok;
    }
    if (failed(outcome)) {
      break;
    }
  }
  meter.show_up_to(counted / CODES_PER_KILOBYTE);
  const bool flushed = std::fflush(output) == 0;
  return (written && flushed && outcome == result::ok && !source.failed()) ? 0 : -1;
}

} // namespace lzw12
