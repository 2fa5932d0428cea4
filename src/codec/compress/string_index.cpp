#include "string_index.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "cpu_hints.h"

namespace lzw12 {

namespace {

// The link half of a slot, loaded on its own, so that it goes on to the next lookup with no
// mask in between.
std::uint32_t link_half(const std::uint32_t* slots, std::uint32_t slot) {
  constexpr std::size_t link_offset = std::endian::native == std::endian::little ? 0 : 2;
  std::uint16_t link = 0;
  std::memcpy(&link, reinterpret_cast<const unsigned char*>(slots + slot) + link_offset, // NOLINT
              sizeof link);
  return link;
}

} // namespace

string_index::lookup_end string_index::probe_on(std::uint32_t home, std::uint32_t prefix,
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

// Text: each byte's slot is read, and one store serves both outcomes. A found string leaves
// its slot as it is and the entry goes to the spare slot; a free slot takes the entry.
//
//   byte --> home = share[byte] ^ last_byte ^ link --> slot: link | key
//                                                        |
//     free (link 0): code of current out, entry in --+--+-- found (key matches): link goes on
//                    the byte alone goes on          |
//                                    other key: probe_on, rarely
//
// Where this loop falls in its cache line moves its time a little; nothing pins it, and
// bench/compare.sh prints the offset of each build it times.
const std::uint8_t* string_index::select(const std::uint8_t* next, const std::uint8_t* const stop,
                                         position& at) {
  std::uint32_t link = at.link;
  std::uint32_t last_byte = at.last_byte;
  std::uint32_t next_code = at.next_code;
  // The codes written are the entries defined, so next_code says where the next one goes.
  const std::uint32_t first_code = next_code;
  std::uint16_t* const codes = at.codes;
  while (next != stop) {
    const std::uint32_t byte = *next++;
    const std::uint32_t current = link ^ last_byte;
    std::uint32_t slot = computed_apart(BYTE_SHARES[byte] ^ last_byte) ^ link;
    std::uint32_t key = key_of(current, 0);
    std::uint32_t found_link = link_half(slots_.data(), slot);
    const std::uint32_t found_key = slots_[slot] >> KEY_SHIFT;
    // holds_another as one branch, rarely taken: on text whether the slot is in use is a
    // surprise, and a branch on it alone would often be mispredicted.
    if (found_link * (found_key ^ key) != 0) [[unlikely]] {
      const lookup_end end = probe_on(slot, current, byte, next_code);
      slot = end.slot;
      key = end.key;
      found_link = end.entry & LINK_MASK;
    }
    codes[next_code - first_code] = static_cast<std::uint16_t>(current);
    slots_[select_if_zero(found_link, slot, SPARE_SLOT)] = slot_of(key, link_of(next_code, byte));
    next_code += found_link == 0 ? 1 : 0;
    // A free slot's link is 0, which leaves the byte alone as the new string.
    link = found_link;
    last_byte = byte;
  }
  at = {link, last_byte, next_code, codes + (next_code - first_code)};
  return next;
}

// Long runs: eight bytes at a time where the jump cache knows them, two where the pair cache
// does, else one, the string found at home tested first. An entry defined here also enters its
// pair, from the string before; a walk eight bytes on from where it last knew its string
// enters that jump.
//
//   anchor: a string, and where the bytes after it begin
//     |-------- eight bytes --------|
//   anchor_at                     next   --> jumps_[home(anchor, bytes)] = {bytes, anchor, current}
const std::uint8_t* string_index::go_far(const std::uint8_t* next, const std::uint8_t* const stop,
                                         position& at) {
  std::uint32_t link = at.link;
  std::uint32_t last_byte = at.last_byte;
  std::uint32_t next_code = at.next_code;
  std::uint16_t* codes = at.codes;
  // The current string's prefix and last byte, when known, for the pairs.
  std::uint32_t parent = NO_PARENT;
  std::uint32_t parent_byte = 0;
  std::uint32_t anchor = link ^ last_byte;
  const std::uint8_t* anchor_at = next;
  while (next != stop) {
    const std::uint32_t current = link ^ last_byte;
    if (static_cast<std::size_t>(stop - next) >= JUMP_BYTES) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, next, JUMP_BYTES);
      const jump& known = jumps_[jump_home(current, bytes)];
      if (known.key == jump_key(current) && known.bytes == bytes) {
        parent = known.before;
        parent_byte = next[JUMP_BYTES - 1];
        link = known.to;
        last_byte = 0;
        next += JUMP_BYTES;
        anchor = link;
        anchor_at = next;
        continue;
      }
    }
    if (static_cast<std::size_t>(next - anchor_at) >= JUMP_BYTES) {
      // Eight bytes on from the anchor, one by one or in pairs, with no string ended: the jump.
      // A pair that steps past the eighth byte only moves the anchor on.
      if (next - anchor_at == JUMP_BYTES && parent != NO_PARENT) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, anchor_at, JUMP_BYTES);
        jumps_[jump_home(anchor, bytes)] = {bytes, jump_key(anchor),
                                            static_cast<std::uint16_t>(current),
                                            static_cast<std::uint16_t>(parent)};
      }
      anchor = current;
      anchor_at = next;
    }
    if (stop - next >= 2) {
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
    const std::uint32_t byte = *next++;
    const std::uint32_t home = computed_apart(BYTE_SHARES[byte] ^ last_byte) ^ link;
    lookup_end found{home, slots_[home], key_of(current, 0)};
    if (found.entry != EMPTY && !holds_another(found)) [[likely]] { // found at home
      parent = current;
      parent_byte = byte;
      link = found.entry & LINK_MASK;
      last_byte = byte;
      continue;
    }
    if (holds_another(found)) {
      found = probe_on(home, current, byte, next_code);
    }
    if (found.entry == EMPTY) {
      enter(found, next_code, byte);
      if (parent != NO_PARENT) {
        pairs_[pair_home(parent, parent_byte, byte)] =
            pair_key(parent, parent_byte, byte) << PAIR_KEY_SHIFT |
            std::uint64_t{current} << CODE_BITS | next_code;
      }
      *codes++ = static_cast<std::uint16_t>(current);
      ++next_code;
      parent = NO_PARENT;
      // The byte alone is the new string, which is known from here on.
      anchor = byte;
      anchor_at = next;
    } else {
      parent = current;
      parent_byte = byte;
    }
    link = found.entry & LINK_MASK;
    last_byte = byte;
  }
  at = {link, last_byte, next_code, codes};
  return next;
}

// Random or compressed data: nearly every byte ends the string, and its home slot is free.
const std::uint8_t* string_index::end_strings(const std::uint8_t* next,
                                              const std::uint8_t* const stop, position& at) {
  std::uint32_t link = at.link;
  std::uint32_t last_byte = at.last_byte;
  std::uint32_t next_code = at.next_code;
  std::uint16_t* codes = at.codes;
  while (next != stop) {
    const std::uint32_t byte = *next++;
    const std::uint32_t current = link ^ last_byte;
    const std::uint32_t home = computed_apart(BYTE_SHARES[byte] ^ last_byte) ^ link;
    lookup_end found{home, slots_[home], key_of(current, 0)};
    if (holds_another(found)) {
      found = probe_on(home, current, byte, next_code);
    }
    if (found.entry == EMPTY) {
      enter(found, next_code, byte);
      *codes++ = static_cast<std::uint16_t>(current);
      ++next_code;
    }
    link = found.entry & LINK_MASK;
    last_byte = byte;
  }
  at = {link, last_byte, next_code, codes};
  return next;
}

const std::uint8_t* string_index::extend(matching mode, const std::uint8_t* next,
                                         const std::uint8_t* const end, code& w,
                                         std::uint16_t*& codes) {
  position at{static_cast<std::uint32_t>(w), 0, static_cast<std::uint32_t>(next_code_), codes};
  for (;;) {
    const std::size_t room = TABLE_CAPACITY - at.next_code;
    if (room == 0 || next == end) {
      break;
    }
    const std::uint8_t* const stop = next + std::min(static_cast<std::size_t>(end - next), room);
    switch (mode) {
    case matching::selecting:
      next = select(next, stop, at);
      break;
    case matching::going_far:
      next = go_far(next, stop, at);
      break;
    case matching::ending:
      next = end_strings(next, stop, at);
      break;
    }
  }
  w = static_cast<code>(at.link ^ at.last_byte);
  next_code_ = static_cast<code>(at.next_code);
  codes = at.codes;
  return next;
}

// Whether a byte ends the current string is predictable where strings nearly never end (long
// runs) and where they nearly always do (random or compressed data): there the bytes are
// matched by branching on the likely outcome. Elsewhere the outcome is too often a surprise
// to the branch predictor, and the bytes are matched by selecting: on text, and still on
// markup, tables and repeated records whose strings run five to fifteen bytes.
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
