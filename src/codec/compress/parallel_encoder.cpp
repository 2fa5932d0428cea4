// The parallel encoder: the stream's chunks compressed by a line of workers, each with an
// encoder of its own kept from chunk to chunk, every chunk but the stream's last ended with
// full blocks, and the pieces joined in order as they come out.
//
//   input  | chunk 0 | chunk 1 | chunk 2 |  ...  | last, any size |
//              │ worker    │         │               │
//   pieces [ K0 blocks ][ K1 blocks ][ K2 blocks ] ... [ greedy end ]
//
// The caller's thread queues chunks and joins finished pieces onto the output, in the
// stream's order; the workers, started as the chunks call for them and kept until the encoder
// goes, take the queued chunks in turn, so that none waits for a slow one. A chunk still on
// its way when a call returns is a copy, joined by a later call; at most one and a half chunks
// a thread are on their way. With one thread the caller's does it all, starting none.
//
//   caller   queue 0 1 2 .. 11 | join 0, queue 12 | join 1, queue 13 | ...   (8 threads)
//   workers  [0]  [1]  [2] ...   each takes the next queued chunk as it finishes one
//
// A full block is an odd number of codes, so a piece after an odd number of blocks begins on
// a half byte: it is packed from a byte boundary and shifted by four bits as it is joined. The
// stream's last chunk ends otherwise than the others, so a call's last chunk waits for the next
// call, which tells whether the stream ends with it. A joinable stream ends at a split point,
// an even number of codes in all, which its last piece settles as it is joined.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "checks.h"
#include "chunk_end.h"
#include "code_stream.h"
#include "encoder_state.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"
#include "uninitialized.h"
#include "worker_threads.h"

namespace lzw12 {

namespace {

// A whole number of blocks' bytes, so that every chunk can end with full blocks.
std::size_t chunk_size_for(std::size_t asked) {
  if (asked == 0) {
    asked = LZW12_CHUNK_BYTES;
  }
  const std::size_t units = asked / BLOCK_DATA_CODES + (asked % BLOCK_DATA_CODES != 0 ? 1 : 0);
  return std::min(units, SIZE_MAX / BLOCK_DATA_CODES) * BLOCK_DATA_CODES;
}

using chunk_span = std::span<const std::uint8_t>;

// Memory written before it is read, kept from chunk to chunk and grown, never zeroed.
class byte_room {
public:
  [[nodiscard]] std::uint8_t* at_least(std::size_t size) {
    if (size > capacity_) {
      data_ = make_uninitialized<std::uint8_t[]>(size);
      capacity_ = size;
    }
    return data_.get();
  }
  [[nodiscard]] std::span<std::uint8_t> first(std::size_t size) const {
    return {data_.get(), size};
  }

private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
};

// One chunk's part of the stream, packed from a byte boundary.
struct piece {
  // A joinable stream's last piece, until its end is settled: its codes and where in the chunk
  // their full blocks end.
  std::vector<std::uint16_t> codes;
  std::vector<std::size_t> block_offsets;
  byte_room room;
  std::size_t size = 0;
  bool odd = false; // an odd number of codes: the last byte's top four bits are padding
};

// A worker's tools, kept from chunk to chunk so that no chunk pays for a fresh encoder.
struct worker {
  encoder packer;
  std::vector<std::uint16_t> codes;
  std::vector<const std::uint8_t*> block_ends;
  std::vector<std::size_t> block_offsets;
};

// A chunk on its way through the line, and the piece it becomes. `chunk` is the caller's
// memory where the job is joined within the call that queued it, and `copy` otherwise.
struct job {
  std::vector<std::uint8_t> copy;
  chunk_span chunk;
  bool ends_stream = false;
  bool done = false;   // under the line's lock
  bool failed = false; // memory ran out
  piece made;
};

// The most chunks on their way: one a thread and half as many again queued, enough that a
// worker seldom finds the queue empty while the caller reads, few enough to bound the memory
// they hold (a chunk's copy and its piece). On 8 threads it ran as fast as two a thread, in
// 40 MB less.
constexpr std::size_t chunks_on_their_way(unsigned threads) {
  return std::size_t{threads} + (std::size_t{threads} + 1) / 2;
}

} // namespace

struct parallel_encoder::state {
  state() = default;
  state(const state&) = delete;
  state& operator=(const state&) = delete;
  state(state&&) = delete;
  state& operator=(state&&) = delete;
  ~state() {
    {
      const std::lock_guard guard(lock);
      stopping = true;
      queued.clear();
    }
    work_queued.notify_all();
    for (std::thread& helper : helpers) {
      helper.join();
    }
  }

  // The greedy codes of `chunk`, as the encoder matches them, ended with full blocks unless the
  // chunk ends the stream, and packed into `made`; a joinable stream's last codes are kept in
  // `made` for end_joinable().
  void make_piece(worker& tools, chunk_span chunk, bool ends_stream, piece& made) const {
    encoder::state& matcher = *tools.packer.state_;
    tools.packer.reset();
    tools.codes.clear();
    tools.block_ends.clear();
    matcher.block_ends = &tools.block_ends;
    for (const std::uint8_t* next = chunk.data(); next != chunk.data() + chunk.size();) {
      const std::size_t run = std::min(
          encoding::RUN_BYTES, static_cast<std::size_t>(chunk.data() + chunk.size() - next));
      const std::size_t count = matcher.match(next, next + run);
      tools.codes.insert(tools.codes.end(), matcher.run_codes.begin(),
                         matcher.run_codes.begin() + static_cast<std::ptrdiff_t>(count));
      next += run;
    }
    matcher.block_ends = nullptr;
    if (matcher.pending != NO_CODE) {
      tools.codes.push_back(static_cast<std::uint16_t>(matcher.pending));
    }
    if (ends_stream && !joinable) {
      pack(tools.codes, made);
      return;
    }
    std::vector<std::size_t>& offsets = ends_stream ? made.block_offsets : tools.block_offsets;
    offsets.resize(tools.block_ends.size());
    std::transform(
        tools.block_ends.begin(), tools.block_ends.end(), offsets.begin(),
        [&](const std::uint8_t* end) { return static_cast<std::size_t>(end - chunk.data()); });
    if (ends_stream) {
      std::swap(made.codes, tools.codes);
      return;
    }
    // Every chunk but the stream's last is a whole number of blocks' bytes.
    [[maybe_unused]] const bool full =
        end_with_full_blocks(chunk, offsets, tools.codes, block_count::any);
    LZW12_ASSERT(full);
    pack(tools.codes, made);
  }

  // A joinable stream's last piece: its codes end at a split point after the stream so far,
  // which has an odd number of codes while a half byte is held; with full blocks where the
  // piece is long enough, so that the distance between split points holds on into a stream
  // that follows.
  void end_joinable(chunk_span chunk, piece& made) const {
    const block_count count = holding_half ? block_count::odd : block_count::even;
    if (!made.codes.empty() &&
        !end_with_full_blocks(chunk, made.block_offsets, made.codes, count)) {
      end_with_early_reset(chunk, made.codes, holding_half);
    }
    pack(made.codes, made);
  }

  static void pack(const std::vector<std::uint16_t>& codes, piece& made) {
    std::uint8_t* const target = made.room.at_least(packed_room(codes.size()));
    code_writer writer;
    writer.set_target(target);
    code_cursor cursor = writer.start_batch();
    cursor.append_codes(codes.data(), codes.size());
    writer.end_batch(cursor);
    writer.flush();
    made.size = static_cast<std::size_t>(writer.target() - target);
    made.odd = codes.size() % 2 == 1;
  }

  // Appends a piece to the stream: after the half byte held where the stream so far has an
  // odd number of codes, shifted by four bits, and holding the stream's last half byte back
  // where it leaves one. The piece's room is shifted where it lies.
  void append(piece& made, std::vector<std::byte>& output) {
    const std::span<std::uint8_t> bytes = made.room.first(made.size);
    if (bytes.empty()) {
      return;
    }
    std::size_t whole = bytes.size();
    if (holding_half) {
      const auto last_half = static_cast<std::uint8_t>(bytes.back() >> 4U);
      shift(bytes, half);
      // After an odd piece the stream ends on a byte: what is left is the piece's padding.
      holding_half = !made.odd;
      half = last_half;
    } else if (made.odd) {
      --whole;
      holding_half = true;
      half = bytes.back();
    }
    const std::span<const std::byte> written = std::as_bytes(bytes.first(whole));
    output.insert(output.end(), written.begin(), written.end());
  }

  // Moves `bytes` four bits on, `low` coming in as the first byte's low four bits: each byte
  // lands on two, its low four bits on top of the byte before. Eight bytes at a time, each
  // word's top four bits carried into the next.
  //
  //   bytes   [ b0 ][ b1 ] ...        word = b0..b7 little-endian
  //   shifted [ b0.lo|low ][ b1.lo|b0.hi ] ...   = word << 4 | carry
  static void shift(std::span<std::uint8_t> bytes, std::uint8_t low) {
    constexpr std::size_t WORD = sizeof(std::uint64_t);
    constexpr unsigned TOP_SHIFT = 64 - 4;
    std::uint64_t carry = low;
    std::size_t at = 0;
    for (; at + WORD <= bytes.size(); at += WORD) {
      const std::uint64_t word = load_little_endian(bytes.data() + at);
      store_little_endian(bytes.data() + at, (word << 4U) | carry);
      carry = word >> TOP_SHIFT;
    }
    for (; at < bytes.size(); ++at) {
      const std::uint8_t value = bytes[at];
      bytes[at] = static_cast<std::uint8_t>((value << 4U) | carry);
      carry = value >> 4U;
    }
  }

  // Makes a job's piece; memory running out fails the job, not the thread.
  void work_on(worker& tools, job& work) const {
    try {
      make_piece(tools, work.chunk, work.ends_stream, work.made);
    } catch (const std::bad_alloc&) {
      work.failed = true;
    }
  }

  // A helper's life: the next queued job, until the encoder goes.
  void serve(worker& tools) {
    std::unique_lock guard(lock);
    for (;;) {
      work_queued.wait(guard, [&] { return stopping || !queued.empty(); });
      if (stopping) {
        return;
      }
      job& work = *queued.front();
      queued.pop_front();
      ++working;
      guard.unlock();
      work_on(tools, work);
      guard.lock();
      work.done = true;
      --working;
      job_done.notify_all();
    }
  }

  // Helpers up to `wanted`, never more than the threads asked for, each started as the chunks
  // on their way first call for it, so that a short input starts no more than it has chunks.
  // Where a thread cannot be started no more are tried: those there do the work, and with none
  // the caller.
  void start_helpers(std::size_t wanted) {
    wanted = std::min<std::size_t>(wanted, threads);
    while (helpers.size() < wanted && !refused) {
      while (workers.size() <= helpers.size() + 1) {
        workers.emplace_back(std::make_unique<worker>());
      }
      try {
        helpers.emplace_back([this, &tools = *workers[helpers.size() + 1]] { serve(tools); });
      } catch (const std::system_error&) {
        refused = true;
      }
    }
  }

  // Waits until a helper has done `work`.
  void wait_for(const job& work) {
    std::unique_lock guard(lock);
    job_done.wait(guard, [&] { return work.done; });
  }

  // Queues a job, or works it here where no helper runs.
  void queue(job& work) {
    if (helpers.empty()) {
      work_on(*workers.front(), work);
      work.done = true;
      return;
    }
    {
      const std::lock_guard guard(lock);
      queued.push_back(&work);
    }
    work_queued.notify_one();
  }

  [[nodiscard]] bool front_done() {
    const std::lock_guard guard(lock);
    return line.front()->done;
  }

  // The line's first job, once done, joined onto `output`; false where memory ran out.
  bool join_front(std::vector<std::byte>& output) {
    wait_for(*line.front());
    job& work = *line.front();
    if (work.failed) {
      return false;
    }
    if (work.ends_stream && joinable) {
      end_joinable(work.chunk, work.made);
    }
    append(work.made, output);
    spare.push_back(std::move(line.front()));
    line.pop_front();
    return true;
  }

  // A job for `chunk`, its memory kept from an earlier one where there is one.
  job& take_job() {
    if (spare.empty()) {
      line.push_back(std::make_unique<job>());
    } else {
      line.push_back(std::move(spare.back()));
      spare.pop_back();
    }
    job& work = *line.back();
    work.done = false;
    work.failed = false;
    return work;
  }

  // No job left in a helper's hands or queued: the line emptied, its jobs kept for their memory.
  void drain() {
    std::unique_lock guard(lock);
    queued.clear();
    job_done.wait(guard, [&] { return working == 0; });
    while (!line.empty()) {
      spare.push_back(std::move(line.front()));
      line.pop_front();
    }
  }

  // The stream of `chunks` queued, the last of them ending it where `last` says so, and the
  // pieces that are done joined onto `output`, all of them where `last`; false where memory
  // ran out. A chunk joined by a later call is copied, as the caller's memory goes.
  bool compress_chunks(std::span<const chunk_span> chunks, bool last,
                       std::vector<std::byte>& output) {
    if (workers.empty()) {
      workers.emplace_back(std::make_unique<worker>()); // the caller's
    }
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      job& work = take_job();
      work.ends_stream = last && i == chunks.size() - 1;
      work.chunk = chunks[i];
      if (!last && threads > 1) {
        if (chunks[i].data() == held.data()) {
          std::swap(work.copy, held);
        } else {
          work.copy.assign(chunks[i].begin(), chunks[i].end());
        }
        work.chunk = work.copy;
      }
      // A helper for each chunk on its way or still to come in this call.
      start_helpers(threads > 1 ? line.size() + (chunks.size() - 1 - i) : 0);
      queue(work);
      const std::size_t most_on_the_way = helpers.empty() ? 0 : chunks_on_their_way(threads);
      while (line.size() > most_on_the_way || (!line.empty() && front_done())) {
        if (!join_front(output)) {
          return false;
        }
      }
    }
    while (last && !line.empty()) {
      if (!join_front(output)) {
        return false;
      }
    }
    return true;
  }

  // The chunks a call compresses: the chunk held from the call before, then the input's. Before
  // the stream's end, the last chunk is held for the next call (in `next_held`), which tells
  // whether it ends the stream, so that a stream given in pieces is the stream given at once.
  // Ending a joinable stream, a last chunk of one byte joins the one before it, after which no
  // end could make an even number of codes.
  std::vector<chunk_span> chunks_of(chunk_span input, bool last) {
    std::vector<chunk_span> chunks;
    if (!held.empty()) {
      chunks.emplace_back(held);
    }
    for (std::size_t start = 0; start < input.size(); start += chunk) {
      chunks.push_back(input.subspan(start, std::min(chunk, input.size() - start)));
    }
    if (last) {
      if (joinable && chunks.size() >= 2 && chunks.back().size() == 1) {
        const std::uint8_t byte = chunks.back().front();
        chunks.pop_back();
        if (chunks.back().data() == held.data()) {
          held.push_back(byte);
          chunks.back() = held;
        } else {
          chunks.back() = {chunks.back().data(), chunks.back().size() + 1};
        }
      }
      if (chunks.empty()) {
        chunks.emplace_back(); // the stream's end, with no byte
      }
    } else if (!chunks.empty()) {
      if (chunks.back().data() != held.data()) {
        next_held.assign(chunks.back().begin(), chunks.back().end());
      }
      chunks.pop_back(); // a held chunk that nothing follows yet stays held
    }
    return chunks;
  }

  unsigned threads = 1;
  std::size_t chunk = 0;
  bool joinable = false;
  // The stream's chunks in order, from the first not yet joined; the joined kept for reuse.
  std::deque<std::unique_ptr<job>> line;
  std::vector<std::unique_ptr<job>> spare;
  std::vector<std::unique_ptr<worker>> workers; // the caller's, then each helper's
  std::vector<std::thread> helpers;
  bool refused = false; // a thread could not be started
  std::mutex lock;      // over `queued`, `working`, `stopping` and each job's `done`
  std::condition_variable work_queued;
  std::condition_variable job_done;
  std::deque<job*> queued;
  std::size_t working = 0; // jobs in helpers' hands
  bool stopping = false;
  std::vector<std::uint8_t> held; // the stream's last chunk so far, not yet compressed
  std::vector<std::uint8_t> next_held;
  std::uint8_t half = 0; // the low four bits of the stream's last byte, while holding_half
  bool holding_half = false;
  bool ended = false;
};

parallel_encoder::parallel_encoder(unsigned threads, std::size_t chunk_bytes, bool joinable)
    : state_(std::make_unique<state>()) {
  state_->threads = threads_for(threads);
  state_->chunk = chunk_size_for(chunk_bytes);
  state_->joinable = joinable;
}
parallel_encoder::~parallel_encoder() = default;
parallel_encoder::parallel_encoder(parallel_encoder&& other) noexcept = default;
parallel_encoder& parallel_encoder::operator=(parallel_encoder&& other) noexcept = default;

result parallel_encoder::compress(std::span<const std::byte> input, bool last,
                                  std::vector<std::byte>& output) {
  if (!state_ || state_->ended || unusable(input) || (!last && input.size() % state_->chunk != 0)) {
    return result::bad_call;
  }
  state& s = *state_;
  try {
    s.next_held.clear(); // none left by a call that failed
    const std::vector<chunk_span> chunks =
        s.chunks_of(std::span(octets(input), input.size()), last);
    if (!s.compress_chunks(chunks, last, output)) {
      s.drain();
      s.ended = true; // the stream is cut: nothing may follow
      return result::no_memory;
    }
    if (!last && !s.next_held.empty()) {
      std::swap(s.held, s.next_held);
      s.next_held.clear();
    }
    if (last && s.holding_half) {
      output.push_back(static_cast<std::byte>(s.half));
    }
  } catch (const std::bad_alloc&) {
    s.drain();
    s.ended = true;
    return result::no_memory;
  }
  s.ended = last;
  return result::ok;
}

void parallel_encoder::reset() {
  if (state_) {
    state_->drain();
    state_->half = 0;
    state_->holding_half = false;
    state_->held.clear();
    state_->ended = false;
  }
}

std::size_t parallel_encoder::chunk_bytes() const {
  return state_ ? state_->chunk : 0;
}

unsigned parallel_encoder::threads() const {
  return state_ ? state_->threads : 0;
}

result compress_parallel(std::span<const std::byte> input, std::vector<std::byte>& output,
                         unsigned threads, std::size_t chunk_bytes, bool joinable) {
  std::vector<std::byte> packed;
  try {
    // Room for the largest stream, which the system gives as its pages are written: joined a
    // piece at a time, a growing vector is copied over and over on the thread that joins.
    packed.reserve(compress_bound(input.size()));
  } catch (const std::bad_alloc&) {
    // It grows as the pieces come.
  }
  parallel_encoder packer(threads, chunk_bytes, joinable);
  const result outcome = packer.compress(input, true, packed);
  if (outcome == result::ok) {
    output = std::move(packed);
  }
  return outcome;
}

} // namespace lzw12

namespace lzw12 {

result compress_joinable(std::span<const std::byte> input, std::vector<std::byte>& output) {
  // One chunk as large as memory's sizes allow: the input is the stream's last chunk.
  return compress_parallel(input, output, 1, SIZE_MAX, true);
}

} // namespace lzw12
