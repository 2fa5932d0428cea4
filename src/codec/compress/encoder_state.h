// encoder_state: the streaming encoder's state, which encoder.cpp drives for the public calls
// and the parallel encoder for its chunks, whose codes it takes as they are matched.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "checks.h"
#include "code_stream.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "string_index.h"

namespace lzw12 {

namespace encoding {

// Input bytes matched between two batches of the code writer.
constexpr std::size_t RUN_BYTES = 4096;
// Each byte of a run ends at most one string, and so does the string carried in from the run
// before. Each block close adds RESET_CODE, and a block spans at least BLOCK_CODES - 1 bytes,
// so a run that starts just before one close can reach the next.
constexpr std::size_t MAX_RUN_CLOSES = RUN_BYTES / (BLOCK_CODES - 1) + 1;
constexpr std::size_t MAX_RUN_CODES = RUN_BYTES + 1 + MAX_RUN_CLOSES;
// What the public header promises of the hold, and of the room that takes a run whole.
static_assert(packed_room(MAX_RUN_CODES) == LZW12_ENCODER_HOLD_BYTES);

enum class phase { taking, finishing, finished };

// Whether a byte ends the current string is predictable where strings nearly never end (long
// runs) and where they nearly always do (random or compressed data): there the bytes are
// matched by branching on the likely outcome. Elsewhere the outcome is too often a surprise
// to the branch predictor, and the bytes are matched by selecting: on text, and still on
// markup, tables and repeated records whose strings run five to fifteen bytes. The mode for
// the bytes that follow a run of `bytes` that gave `codes` codes:
inline string_index::matching mode_after(std::size_t codes, std::size_t bytes) {
  constexpr std::size_t going_far_below = 16; // ends under one byte in sixteen
  constexpr std::size_t ending_numerator = 3;
  constexpr std::size_t ending_denominator = 4; // at three bytes in four or more
  if (codes * going_far_below < bytes) {
    return string_index::matching::going_far;
  }
  if (codes * ending_denominator >= bytes * ending_numerator) {
    return string_index::matching::ending;
  }
  return string_index::matching::selecting;
}

} // namespace encoding

using encoding::MAX_RUN_CODES;
using encoding::phase;

// Codes of a run go straight into the caller's output when it has room for the run's worst
// case, and otherwise into `held`, which hands them out over the calls that follow.
struct encoder::state {
  // Matches a run of input: the index turns bytes into codes, and each full block is
  // closed with the code of its last byte and RESET_CODE; the next byte starts a new block.
  // How the previous run went picks the index's mode for this one. Returns the codes' count.
  std::size_t match(const std::uint8_t* next, const std::uint8_t* const end) {
    const auto run_bytes = static_cast<std::size_t>(end - next);
    code current = pending;
    if (current == NO_CODE && next != end) {
      current = *next++;
    }
    std::uint16_t* codes = run_codes.data();
    while (next != end) {
      next = index.extend(mode, next, end, current, codes);
      if (index.full()) {
        if (block_ends != nullptr) {
          block_ends->push_back(next); // after the block's last byte, the code below
        }
        *codes++ = static_cast<std::uint16_t>(current);
        *codes++ = RESET_CODE;
        index.reset();
        current = next != end ? code{*next++} : NO_CODE;
      }
    }
    pending = current;
    const auto count = static_cast<std::size_t>(codes - run_codes.data());
    LZW12_ASSERT(count <= MAX_RUN_CODES);
    mode = encoding::mode_after(count, run_bytes);
    return count;
  }

  // Packs the first `count` run codes at `target`, which has packed_room(count); returns where
  // the whole bytes end.
  std::uint8_t* pack(std::size_t count, std::uint8_t* target) {
    writer.set_target(target);
    code_cursor out = writer.start_batch();
    out.append_codes(run_codes.data(), count);
    writer.end_batch(out);
    LZW12_ASSERT(writer.target() <= target + packed_room(count));
    return writer.target();
  }

  // Moves held bytes to the output; returns how many.
  std::size_t hand_out(std::span<std::byte> output) {
    const std::size_t moved = std::min(output.size(), held_end - held_next);
    if (moved > 0) {
      std::memcpy(output.data(), held.data() + held_next, moved);
      held_next += moved;
    }
    return moved;
  }
  [[nodiscard]] bool holding() const { return held_next != held_end; }

  void hold(std::size_t count) {
    held_next = 0;
    held_end = static_cast<std::size_t>(pack(count, held.data()) - held.data());
  }

  string_index index;
  code_writer writer;
  code pending = NO_CODE; // the string a run ended in, which the next one goes on from
  string_index::matching mode = string_index::matching::selecting; // for the next run
  phase stage = phase::taking;
  std::uint64_t taken = 0;
  std::uint64_t given = 0;
  std::array<std::uint16_t, MAX_RUN_CODES> run_codes{};
  std::array<std::uint8_t, packed_room(MAX_RUN_CODES)> held{};
  std::size_t held_next = 0;
  std::size_t held_end = 0;
  // Where each full block's input ends, for the parallel encoder; none kept where null.
  std::vector<const std::uint8_t*>* block_ends = nullptr;
};

} // namespace lzw12
