// string_index: the compressor's view of the string table, an index from (prefix code, byte)
// to the code of that string.
//
// Every (prefix, byte) pair is entered at most once per block, so a hash lookup returns exactly
// the entry a scan of the table would find. 4,095 entries at most, in 8,192 slots of 4 bytes:
// linear probing stays short at under half load, and the 32 KiB stay in the first-level cache.
// A reset empties only the slots the block filled, which the index remembers per code.
#pragma once

#include <array>
#include <cstdint>

#include "codec/lzw.h"

namespace lzw12 {

class string_index {
public:
  // Returns the code of string(prefix) + byte if the table holds it. Otherwise enters it as
  // the next code and returns NO_CODE. `prefix` must be a code of the table.
  [[nodiscard]] code find_or_add(code prefix, std::uint8_t byte) {
    const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | byte;
    std::uint32_t slot = (key * HASH_MULTIPLIER) >> (32 - SLOT_BITS);
    for (;;) {
      const std::uint32_t entry = slots_[slot];
      if (entry == EMPTY) {
        slots_[slot] = (key << CODE_BITS) | static_cast<std::uint32_t>(next_code_);
        slot_of_code_[next_code_] = static_cast<std::uint16_t>(slot);
        ++next_code_;
        return NO_CODE;
      }
      if ((entry >> CODE_BITS) == key) {
        return static_cast<code>(entry & RESET_CODE);
      }
      slot = (slot + 1) & (SLOT_COUNT - 1);
    }
  }

  [[nodiscard]] bool full() const { return next_code_ == TABLE_CAPACITY; }

  // Back to the 256 single bytes.
  void reset() {
    for (code entry = FIRST_NEW_CODE; entry < next_code_; ++entry) {
      slots_[slot_of_code_[entry]] = EMPTY;
    }
    next_code_ = FIRST_NEW_CODE;
  }

private:
  static constexpr int SLOT_BITS = 13;
  static constexpr std::uint32_t SLOT_COUNT = 1U << SLOT_BITS;
  static constexpr std::uint32_t HASH_MULTIPLIER = 0x9E3779B1U; // Fibonacci hashing
  // A slot holds key << CODE_BITS | code; no entry has code 0, so 0 marks a free slot.
  static constexpr std::uint32_t EMPTY = 0;
  static_assert(SLOT_COUNT >= 2 * TABLE_CAPACITY, "keep the load under one half");

  code next_code_ = FIRST_NEW_CODE;
  std::array<std::uint32_t, SLOT_COUNT> slots_{};
  std::array<std::uint16_t, TABLE_CAPACITY> slot_of_code_{};
};

} // namespace lzw12
