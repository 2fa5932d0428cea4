// The parallel encoder: a call's chunks compressed on worker threads, each worker with an
// encoder of its own kept from chunk to chunk, every chunk but the stream's last ended with
// full blocks, and the pieces joined in order.
//
//   input  | chunk 0 | chunk 1 | chunk 2 |  ...  | last, any size |
//              │ worker    │         │               │
//   pieces [ K0 blocks ][ K1 blocks ][ K2 blocks ] ... [ greedy end ]
//
// A full block is an odd number of codes, so a piece after an odd number of blocks begins on
// a half byte: it is packed from a byte boundary and shifted by four bits as it is joined.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "chunk_end.h"
#include "code_stream.h"
#include "drive.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"

namespace lzw12 {

namespace {

// Codes unpacked at a time from a chunk's greedy stream.
constexpr std::size_t UNPACK_CODES = 4096;

unsigned threads_for(unsigned asked) {
  if (asked != 0) {
    return asked;
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

std::size_t chunk_size_for(std::size_t asked) {
  if (asked == 0) {
    return LZW12_CHUNK_BYTES;
  }
  const std::size_t blocks = asked / BLOCK_DATA_CODES + (asked % BLOCK_DATA_CODES != 0 ? 1 : 0);
  return std::min(blocks, SIZE_MAX / BLOCK_DATA_CODES) * BLOCK_DATA_CODES;
}

// One chunk's part of the stream, packed from a byte boundary.
struct piece {
  std::vector<std::uint8_t> bytes;
  bool odd = false; // an odd number of codes: the last byte's top four bits are padding
};

// A worker's tools, kept from chunk to chunk so that no chunk pays for a fresh encoder.
struct worker {
  encoder packer;
  std::vector<std::byte> packed;
  std::vector<std::uint16_t> codes;
  std::vector<code> batch = std::vector<code>(UNPACK_CODES);
};

void make_piece(worker& tools, std::span<const std::uint8_t> chunk, bool ends_stream, piece& made) {
  tools.packer.reset();
  tools.packed.resize(compress_bound(chunk.size()));
  const step done =
      drive_whole(tools.packer, std::as_bytes(chunk), std::span(tools.packed),
                  [](encoder& codec, std::span<const std::byte> rest, std::span<std::byte> room) {
                    return codec.compress(rest, room);
                  });
  const std::uint8_t* const packed = octets(std::span(tools.packed));
  if (ends_stream) {
    made.bytes.assign(packed, packed + done.produced);
    made.odd = done.produced % 3 == 2; // two codes take three bytes, an odd last one two
    return;
  }
  code_reader reader;
  reader.supply(packed, done.produced);
  tools.codes.clear();
  for (std::size_t count = 0; (count = reader.read_codes(tools.batch.data(), UNPACK_CODES)) > 0;) {
    tools.codes.insert(tools.codes.end(), tools.batch.begin(),
                       tools.batch.begin() + static_cast<std::ptrdiff_t>(count));
  }
  end_with_full_blocks(chunk, tools.codes);
  made.bytes.resize(packed_room(tools.codes.size()));
  code_writer writer;
  writer.set_target(made.bytes.data());
  code_cursor cursor = writer.start_batch();
  cursor.append_codes(tools.codes.data(), tools.codes.size());
  writer.end_batch(cursor);
  writer.flush();
  made.bytes.resize(static_cast<std::size_t>(writer.target() - made.bytes.data()));
  made.odd = tools.codes.size() % 2 == 1;
}

} // namespace

struct parallel_encoder::state {
  // Appends `made` to the stream, after the half byte held where the stream so far has an odd
  // number of codes; holds the piece's own last half byte where it leaves one.
  void join(const piece& made, std::vector<std::byte>& output) {
    if (!holding_half) {
      const std::size_t whole = made.bytes.size() - (made.odd ? 1 : 0);
      const auto* const start = reinterpret_cast<const std::byte*>(made.bytes.data()); // NOLINT
      output.insert(output.end(), start, start + whole);
      if (made.odd) {
        half = made.bytes.back();
        holding_half = true;
      }
      return;
    }
    // Each of the piece's bytes lands on two: its low four bits on top of the byte before.
    const std::size_t start = output.size();
    output.resize(start + made.bytes.size());
    std::byte* out = output.data() + start;
    std::uint8_t low = half;
    for (const std::uint8_t value : made.bytes) {
      *out++ = static_cast<std::byte>(low | (value << 4U));
      low = static_cast<std::uint8_t>(value >> 4U);
    }
    // After an odd piece the stream ends on a byte: what is left is the piece's padding.
    half = low;
    holding_half = !made.odd;
  }

  // Compresses the chunks of `input` on the workers, in pieces[]; false where memory ran out.
  bool compress_chunks(std::span<const std::uint8_t> input, bool last, std::span<piece> pieces) {
    const std::size_t count = pieces.size();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> out_of_memory{false};
    const auto work = [&](worker& tools) {
      try {
        for (std::size_t i = next++; i < count && !out_of_memory; i = next++) {
          const std::size_t start = i * chunk;
          const std::size_t size = std::min(chunk, input.size() - start);
          make_piece(tools, input.subspan(start, size), last && i == count - 1, pieces[i]);
        }
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    };
    const std::size_t helpers = std::min<std::size_t>(threads, count) - 1;
    std::vector<std::thread> running;
    try {
      while (workers.size() < helpers + 1) {
        workers.emplace_back(std::make_unique<worker>());
      }
      for (std::size_t i = 0; i < helpers; ++i) {
        running.emplace_back(work, std::ref(*workers[i + 1]));
      }
    } catch (const std::bad_alloc&) {
      out_of_memory = workers.empty();
    } catch (const std::system_error&) {
      // Fewer threads than asked: those that started, and this one, do the work.
    }
    if (!workers.empty()) {
      work(*workers[0]);
    }
    for (std::thread& helper : running) {
      helper.join();
    }
    return !out_of_memory;
  }

  unsigned threads;
  std::size_t chunk;
  std::vector<std::unique_ptr<worker>> workers;
  std::vector<piece> pieces;
  std::uint8_t half = 0; // the low four bits of the stream's last byte, while holding_half
  bool holding_half = false;
  bool ended = false;
};

parallel_encoder::parallel_encoder(unsigned threads, std::size_t chunk_bytes)
    : state_(std::make_unique<state>()) {
  state_->threads = threads_for(threads);
  state_->chunk = chunk_size_for(chunk_bytes);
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
  // The last call has a piece even when it brings no byte: the stream's end.
  const std::size_t count =
      input.size() / s.chunk + (last && (input.empty() || input.size() % s.chunk != 0) ? 1 : 0);
  try {
    // The pieces' memory is kept from call to call, as a file's batches come one by one.
    std::vector<piece>& pieces = s.pieces;
    pieces.resize(std::max(pieces.size(), count));
    const std::span<piece> these(pieces.data(), count);
    if (!s.compress_chunks(std::span(octets(input), input.size()), last, these)) {
      return result::no_memory;
    }
    const std::size_t joined =
        std::accumulate(these.begin(), these.end(), std::size_t{0},
                        [](std::size_t sum, const piece& made) { return sum + made.bytes.size(); });
    output.reserve(output.size() + joined + 1);
    for (const piece& made : these) {
      s.join(made, output);
    }
    if (last && s.holding_half) {
      output.push_back(static_cast<std::byte>(s.half));
    }
  } catch (const std::bad_alloc&) {
    return result::no_memory;
  }
  s.ended = last;
  return result::ok;
}

void parallel_encoder::reset() {
  if (state_) {
    state_->half = 0;
    state_->holding_half = false;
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
                         unsigned threads, std::size_t chunk_bytes) {
  std::vector<std::byte> packed;
  parallel_encoder packer(threads, chunk_bytes);
  const result outcome = packer.compress(input, true, packed);
  if (outcome == result::ok) {
    output = std::move(packed);
  }
  return outcome;
}

} // namespace lzw12
