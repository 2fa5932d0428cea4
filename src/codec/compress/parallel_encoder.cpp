// The parallel encoder: a call's chunks compressed on worker threads, each worker with an
// encoder of its own kept from chunk to chunk, every chunk but the stream's last ended with
// full blocks, and the pieces joined in order.
//
//   input  | chunk 0 | chunk 1 | chunk 2 |  ...  | last, any size |
//              │ worker    │         │               │
//   pieces [ K0 blocks ][ K1 blocks ][ K2 blocks ] ... [ greedy end ]
//
// A full block is an odd number of codes, so a piece after an odd number of blocks begins on
// a half byte: it is packed from a byte boundary and shifted by four bits as it is joined. The
// stream's last chunk ends otherwise than the others, so a call's last chunk waits for the next
// call, which tells whether the stream ends with it. A joinable stream ends at a split point,
// an even number of codes in all, which its last piece settles once the pieces before it are
// made.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <numeric>
#include <span>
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
  // Where it joins the stream: shifted by four bits after `carry`, the stream's half byte
  // before it, and `whole` bytes of it written now.
  bool shifted = false;
  std::uint8_t carry = 0;
  std::size_t whole = 0;
};

// A worker's tools, kept from chunk to chunk so that no chunk pays for a fresh encoder.
struct worker {
  encoder packer;
  std::vector<std::uint16_t> codes;
  std::vector<const std::uint8_t*> block_ends;
  std::vector<std::size_t> block_offsets;
};

} // namespace

struct parallel_encoder::state {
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

  // Plans where each piece goes: after the half byte held where the stream so far has an odd
  // number of codes, shifted by four bits, and holding the stream's last half byte back where
  // it leaves one. Reads the pieces' bytes as they were made.
  void plan_joins(std::span<piece> pieces) {
    for (piece& made : pieces) {
      const std::span<const std::uint8_t> bytes = made.room.first(made.size);
      made.shifted = holding_half;
      made.carry = half;
      made.whole = made.size;
      if (made.shifted) {
        // After an odd piece the stream ends on a byte: what is left is the piece's padding.
        holding_half = !made.odd;
        if (!bytes.empty()) {
          half = static_cast<std::uint8_t>(bytes.back() >> 4U);
        }
      } else if (made.odd) {
        half = bytes.back();
        holding_half = true;
        --made.whole;
      }
    }
  }

  // Shifts a piece that begins on a half byte where it lies: each byte lands on two, its low
  // four bits on top of the byte before.
  static void shift(piece& made) {
    std::uint8_t low = made.carry;
    for (std::uint8_t& value : made.room.first(made.size)) {
      const auto high = static_cast<std::uint8_t>(value >> 4U);
      value = static_cast<std::uint8_t>(low | (value << 4U));
      low = high;
    }
  }

  // Runs `job(tools, i)` for i below `count` on the workers, each with tools of its own.
  template <typename Job> bool on_workers(std::size_t count, Job job) {
    const std::size_t used = std::min<std::size_t>(threads, count);
    while (workers.size() < used) {
      workers.emplace_back(std::make_unique<worker>());
    }
    return on_worker_threads(static_cast<unsigned>(used), count,
                             [&](std::size_t at, std::size_t i) { job(*workers[at], i); });
  }

  // The stream of `chunks` onto `output`, the last of them ending it where `last` says so;
  // false where memory ran out.
  bool compress_chunks(std::span<const chunk_span> chunks, bool last, std::span<piece> pieces,
                       std::vector<std::byte>& output) {
    const std::size_t count = chunks.size();
    const bool made = on_workers(count, [&](worker& tools, std::size_t i) {
      make_piece(tools, chunks[i], last && i == count - 1, pieces[i]);
    });
    if (!made) {
      return false;
    }
    if (last && joinable) {
      plan_joins(pieces.first(count - 1));
      end_joinable(chunks.back(), pieces.back());
      plan_joins(pieces.last(1));
    } else {
      plan_joins(pieces);
    }
    on_workers(count, [&](worker&, std::size_t i) {
      if (pieces[i].shifted) {
        shift(pieces[i]);
      }
    });
    const std::size_t joined =
        std::accumulate(pieces.begin(), pieces.end(), std::size_t{0},
                        [](std::size_t sum, const piece& each) { return sum + each.whole; });
    output.reserve(output.size() + joined + 1);
    for (const piece& each : pieces) {
      const std::span<const std::byte> bytes = std::as_bytes(each.room.first(each.whole));
      output.insert(output.end(), bytes.begin(), bytes.end());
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

  unsigned threads;
  std::size_t chunk;
  bool joinable;
  std::vector<std::unique_ptr<worker>> workers;
  std::vector<piece> pieces;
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
    // The pieces' memory is kept from call to call, as a file's batches come one by one.
    std::vector<piece>& pieces = s.pieces;
    pieces.resize(std::max(pieces.size(), chunks.size()));
    const std::span<piece> these(pieces.data(), chunks.size());
    if (!s.compress_chunks(chunks, last, these, output)) {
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
    s.ended = true;
    return result::no_memory;
  }
  s.ended = last;
  return result::ok;
}

void parallel_encoder::reset() {
  if (state_) {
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
