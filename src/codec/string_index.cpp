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

// Both halves of a slot, each read on its own: the link half then goes on to the next lookup
// with no operation in between.
void load_halves(const std::uint32_t& slot, std::uint32_t& low, std::uint32_t& high) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("movzwl %2, %0\n\tmovzwl 2+%2, %1" // NOLINT(hicpp-no-assembler)
      : "=&r"(low), "=r"(high)
      : "m"(slot));
#else
  low = slot & 0xFFFFU;
  high = slot >> 16;
#endif
}

// `if_zero` when `value` is 0, else `otherwise`, without a branch: the compiler would branch on
// whether a string ends, which is as good as random on text.
std::uint32_t pick_if_zero(std::uint32_t value, std::uint32_t if_zero, std::uint32_t otherwise) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("test %1, %1\n\tcmovz %2, %0" // NOLINT(hicpp-no-assembler)
      : "+r"(otherwise)
      : "r"(value), "r"(if_zero)
      : "cc");
  return otherwise;
#else
  return value == 0 ? if_zero : otherwise;
#endif
}

} // namespace

string_index::probe_end string_index::probe_on(std::uint32_t home, std::uint32_t prefix,
                                               std::uint32_t byte, std::uint32_t next_code) {
  static_assert(key_of(CODE_MASK, FAR_DISTANCE) < (1U << (32 - KEY_SHIFT)));
  static_assert(
      [] {
        std::array<bool, SLOT_COUNT> taken{};
        for (const std::uint16_t share : BYTE_SHARES) {
          if (taken[share]) {
            return false;
          }
          taken[share] = true;
        }
        return true;
      }(),
      "a home and a prefix must tell the byte");
  const std::uint32_t whole_key = far_key_of(prefix, byte);
  std::uint32_t slot = home;
  for (std::uint32_t distance = 1;; ++distance) {
    slot = (slot + 1) & SLOT_MASK;
    const std::uint32_t entry = slots_[slot];
    const std::uint32_t key = key_of(prefix, distance);
    if (entry == EMPTY) {
      if (distance >= FAR_DISTANCE) {
        far_keys_[next_code] = whole_key;
      }
      return {slot, entry, key};
    }
    // Far out, a slot with this prefix may hold another byte's string: the link read as this
    // byte's then names some other code, whose far key is that code's own string or 0.
    if (entry >> KEY_SHIFT == key &&
        (distance < FAR_DISTANCE || far_keys_[(entry & LINK_MASK) ^ byte] == whole_key)) {
      return {slot, entry, key};
    }
  }
}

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
  // Each code written defines the next entry, so the codes written so far are the entries
  // defined since `first_code`.
  auto next_code = static_cast<std::size_t>(next_code_);
  const std::size_t first_code = next_code;
  std::uint16_t* const out = codes;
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
      std::uint32_t slot = off_the_chain(BYTE_SHARES[byte] ^ last_byte) ^ link;
      std::uint32_t key = key_of(current, 0);
      if constexpr (mode == matching::selecting) {
        std::uint32_t found_link = 0;
        std::uint32_t found_key = 0;
        load_halves(slots_[slot], found_link, found_key);
        // Another string is at home when the slot is in use (its link is never 0) and its key
        // is not this one's. One branch, rarely taken.
        if (found_link * (found_key ^ key) != 0) [[unlikely]] {
          const probe_end end_of_probe =
              probe_on(slot, current, byte, static_cast<std::uint32_t>(next_code));
          slot = end_of_probe.slot;
          key = end_of_probe.key;
          found_link = end_of_probe.entry & LINK_MASK;
        }
        // A free slot ends the string here and takes the new entry; a found string leaves
        // its slot as it is, and the same store goes to the spare slot instead.
        out[next_code - first_code] = static_cast<std::uint16_t>(current);
        slots_[pick_if_zero(found_link, slot, SPARE_SLOT)] =
            key << KEY_SHIFT | link_of(static_cast<std::uint32_t>(next_code), byte);
        next_code += found_link == 0 ? 1 : 0;
        // A free slot's link is 0, which leaves the byte alone as the new string.
        link = found_link;
        last_byte = byte;
      } else {
        const std::uint32_t wanted = key << KEY_SHIFT;
        std::uint32_t entry = slots_[slot];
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
          if ((entry - wanted) >> KEY_SHIFT != 0 && entry != EMPTY) {
            const probe_end end_of_probe =
                probe_on(slot, current, byte, static_cast<std::uint32_t>(next_code));
            slot = end_of_probe.slot;
            key = end_of_probe.key;
            entry = end_of_probe.entry;
          }
        }
        if (entry == EMPTY) {
          slots_[slot] = key << KEY_SHIFT | link_of(static_cast<std::uint32_t>(next_code), byte);
          if constexpr (mode == matching::going_far) {
            if (parent != NO_PARENT) {
              pairs_[pair_home(parent, parent_byte, byte)] =
                  pair_key(parent, parent_byte, byte) << PAIR_KEY_SHIFT |
                  std::uint64_t{current} << CODE_BITS | next_code;
            }
          }
          out[next_code - first_code] = static_cast<std::uint16_t>(current);
          ++next_code;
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
  codes = out + (next_code - first_code);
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
