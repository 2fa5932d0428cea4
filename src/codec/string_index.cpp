#include "codec/string_index.h"

#include <algorithm>
#include <cstddef>

namespace lzw12 {

namespace {

// The value as it is, computed on its own: keeps the compiler from folding it back into the
// current string, which would put one more operation on the chain of lookups.
std::uint32_t off_the_chain(std::uint32_t value) {
#if defined(__GNUC__)
  asm("" : "+r"(value)); // NOLINT(hicpp-no-assembler)
#endif
  return value;
}

} // namespace

template <string_index::matching mode>
const std::uint8_t* string_index::extend_as(const std::uint8_t* next, const std::uint8_t* const end,
                                            code& w, std::uint16_t*& codes) {
  // The current string is `link ^ last_byte`: the low bits of the slot the previous lookup
  // read, and the byte it looked up. The next home slot is then
  // (BYTE_SHARES[byte] ^ last_byte) ^ link, whose first half does not wait for the lookup.
  auto link = static_cast<std::uint32_t>(w);
  std::uint32_t last_byte = 0;
  // In `going_far`, the current string's prefix and last byte, when known, for the pairs.
  std::uint32_t parent = NO_PARENT;
  std::uint32_t parent_byte = 0;
  auto next_code = static_cast<std::uint32_t>(next_code_);
  std::uint16_t* out = codes;
  // Each byte adds at most one entry, so up to `stop` the table cannot fill.
  for (;;) {
    const std::size_t room = TABLE_CAPACITY - next_code;
    if (room == 0 || next == end) {
      break;
    }
    const std::uint8_t* const stop = next + std::min(static_cast<std::size_t>(end - next), room);
    while (next != stop) {
      if constexpr (mode == matching::going_far) {
        // Two bytes at once where the string goes on by both.
        if (stop - next >= 2) {
          const std::uint32_t current = link ^ last_byte;
          const std::uint32_t first = next[0];
          const std::uint32_t second = next[1];
          const std::uint64_t pair = pairs_[pair_home(current, first, second)];
          if (pair >> PAIR_KEY_SHIFT == pair_key(current, first, second)) {
            parent = (pair >> CODE_BITS) & LINK_MASK;
            parent_byte = second;
            link = pair & LINK_MASK;
            last_byte = 0;
            next += 2;
            continue;
          }
        }
      }
      const std::uint32_t byte = *next++;
      const std::uint32_t current = link ^ last_byte;
      // The entry of string(current) + byte, less its link: what a matching slot holds.
      const std::uint32_t wanted = ((current << 8) | byte) << CODE_BITS;
      std::uint32_t slot = off_the_chain(BYTE_SHARES[byte] ^ last_byte) ^ link;
      std::uint32_t entry = slots_[slot];
      if constexpr (mode == matching::selecting) {
        // A slot matches when it differs from `wanted` in its link bits only. One branch for
        // "occupied by another string", which is rarely taken.
        if ((static_cast<std::uint64_t>(entry) * ((entry - wanted) >> CODE_BITS)) != 0)
            [[unlikely]] {
          do {
            slot = (slot + 1) & SLOT_MASK;
            entry = slots_[slot];
          } while ((static_cast<std::uint64_t>(entry) * ((entry - wanted) >> CODE_BITS)) != 0);
        }
        // All ones when the slot is free, that is when the string ends here.
        const std::uint64_t ends = 0 - std::uint64_t{entry < 1};
        slots_[slot] =
            entry | (static_cast<std::uint32_t>(ends) & (wanted | link_of(next_code, byte)));
        next_code -= static_cast<std::uint32_t>(ends);
        *out = static_cast<std::uint16_t>(current);
        out -= static_cast<std::ptrdiff_t>(ends);
        // A free slot's link is 0, which leaves the byte alone as the new string.
        link = entry & LINK_MASK;
        last_byte = byte;
      } else {
        // The likely outcome at the home slot first, then each outcome a branch of its own.
        // A found link is 256 or more, which tells a found string from a free slot even for
        // the key (0, 0).
        if constexpr (mode == matching::going_far) {
          if (entry - (wanted + FIRST_NEW_CODE) < LINK_MASK + 1 - FIRST_NEW_CODE) [[likely]] {
            parent = current;
            parent_byte = byte;
            link = entry & LINK_MASK;
            last_byte = byte;
            continue;
          }
        }
        // In `ending`, a free home slot, the likely outcome, needs no probing.
        if (mode != matching::ending || entry != EMPTY) {
          while ((entry - wanted) >> CODE_BITS != 0 && entry != EMPTY) {
            slot = (slot + 1) & SLOT_MASK;
            entry = slots_[slot];
          }
        }
        if (entry == EMPTY) {
          slots_[slot] = wanted | link_of(next_code, byte);
          if constexpr (mode == matching::going_far) {
            if (parent != NO_PARENT) {
              pairs_[pair_home(parent, parent_byte, byte)] =
                  pair_key(parent, parent_byte, byte) << PAIR_KEY_SHIFT |
                  std::uint64_t{current} << CODE_BITS | next_code;
            }
          }
          ++next_code;
          *out++ = static_cast<std::uint16_t>(current);
          parent = NO_PARENT;
        } else {
          parent = current;
          parent_byte = byte;
        }
        link = entry & LINK_MASK;
        last_byte = byte;
      }
    }
  }
  w = static_cast<code>(link ^ last_byte);
  next_code_ = static_cast<code>(next_code);
  codes = out;
  return next;
}

const std::uint8_t* string_index::extend(matching mode, const std::uint8_t* next,
                                         const std::uint8_t* end, code& w, std::uint16_t*& codes) {
  switch (mode) {
  case matching::selecting:
    return extend_as<matching::selecting>(next, end, w, codes);
  case matching::going_far:
    return extend_as<matching::going_far>(next, end, w, codes);
  case matching::ending:
    return extend_as<matching::ending>(next, end, w, codes);
  }
  return next;
}

// Whether a byte ends the current string is predictable where strings nearly never end (long
// runs) and where they nearly always do (random or compressed data): there the bytes are
// matched by branching on the likely outcome. Elsewhere the outcome is too often a surprise
// to the branch predictor, and the bytes are matched by selecting: on text, and still on
// markup, tables and repeated records whose strings run five to fifteen bytes, where
// selecting was 3 to 20 percent faster than branching.
string_index::matching string_index::mode_after(std::size_t codes, std::size_t bytes) {
  constexpr std::size_t going_far_below = 16; // ends under one byte in sixteen
  constexpr std::size_t ending_numerator = 3;
  constexpr std::size_t ending_denominator = 4; // at three bytes in four or more
  if (codes * going_far_below < bytes) {
    return matching::going_far;
  }
  if (codes * ending_denominator >= bytes * ending_numerator) {
    return matching::ending;
  }
  return matching::selecting;
}

} // namespace lzw12
