// output_window: the decoder's output buffer. Decoded strings are written into it, handed out
// to the caller's output from there, and kept after that, so that later strings can be copied
// from where they were last written. The decoder keeps the write pointer itself, so that it
// stays in a register while bytes are stored, and the offsets of what it wants to copy, which
// it moves back at each make_room().
//
// Before the window's start lies a lead that holds every byte value in order, never written
// over: a single-byte string is copied from there like any other, from an offset that never
// moves, so the decoder does not tell the two apart.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "checks.h"
#include "lzw.h"
#include "string_table.h"
#include "uninitialized.h"

namespace lzw12 {

// Strings up to this long are copied in one fixed-size move, which may write past their end:
// the window keeps room for that after whatever it copies from or to.
inline constexpr std::size_t FAST_COPY_BYTES = 16;

class output_window {
public:
  // Room that make_room() guarantees: the longest string plus the overshoot of a fast copy.
  static constexpr std::size_t RESERVE_BYTES = MAX_STRING_BYTES + FAST_COPY_BYTES;

  // The lead: byte value v at base() + v, then room for the overshoot of a fast copy of 255.
  static constexpr std::size_t LEAD_BYTES = FIRST_NEW_CODE + FAST_COPY_BYTES;

  output_window() : lead_(make_uninitialized<std::uint8_t[]>(LEAD_BYTES + CAPACITY)) {
    for (std::size_t value = 0; value < LEAD_BYTES; ++value) {
      lead_[value] = static_cast<std::uint8_t>(value);
    }
  }

  // Where offsets count from: the lead, then the window from LEAD_BYTES on.
  [[nodiscard]] const std::uint8_t* base() const { return lead_.get(); }
  [[nodiscard]] std::uint8_t* start() const { return lead_.get() + LEAD_BYTES; }
  // Writing beyond this point needs make_room() first.
  [[nodiscard]] const std::uint8_t* room_end() const { return start() + CAPACITY - RESERVE_BYTES; }
  [[nodiscard]] const std::uint8_t* end() const { return start() + CAPACITY; }

  // Copies what it can of the bytes written before `write` and not yet handed out to
  // `target`, which has room for `room`; returns how many.
  std::size_t hand_out(const std::uint8_t* write, std::uint8_t* target, std::size_t room) {
    const std::size_t moved = std::min(room, static_cast<std::size_t>(write - handed_));
    if (moved > 0) {
      std::memcpy(target, handed_, moved);
      handed_ += moved;
    }
    return moved;
  }
  // All the bytes written before `write` and not yet handed out, now counted as handed out.
  [[nodiscard]] std::span<const std::uint8_t> hand_out_all(const std::uint8_t* write) {
    const std::span<const std::uint8_t> all(handed_, write);
    handed_ = write;
    return all;
  }
  [[nodiscard]] bool all_handed_out(const std::uint8_t* write) const { return handed_ == write; }

  // How many bytes make_room(write) drops from the start, and so moves everything kept back by.
  [[nodiscard]] std::size_t dropped_by_make_room(const std::uint8_t* write) const {
    return static_cast<std::size_t>(write - start()) - KEPT;
  }

  // Once everything before `write` is handed out: moves the last KEPT bytes to the start, so
  // that RESERVE_BYTES are free again. Moves `write` with them, and returns by how many bytes
  // everything kept has moved back.
  [[nodiscard]] std::size_t make_room(std::uint8_t*& write) {
    LZW12_ASSERT(write > room_end() && write <= end() && all_handed_out(write));
    const std::size_t dropped = dropped_by_make_room(write);
    std::memmove(start(), start() + dropped, KEPT);
    write = start() + KEPT;
    handed_ = write;
    return dropped;
  }

  // Back to empty, for a new stream.
  void clear() { handed_ = start(); }

private:
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
  // What stays in memory after older bytes go: far more than the longest string, so the
  // previous string can always be copied, and most strings of the current block too.
  static constexpr std::size_t KEPT = std::size_t{256} << 10;
  static_assert(KEPT >= RESERVE_BYTES && KEPT <= CAPACITY - RESERVE_BYTES);
  // The room the public header advises for a decompress call takes all the window holds.
  static_assert(CAPACITY == LZW12_DECOMPRESS_OUT_SIZE);

  std::unique_ptr<std::uint8_t[]> lead_;
  const std::uint8_t* handed_ = start();
};

} // namespace lzw12
