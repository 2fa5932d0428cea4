// The index's matching on long runs, through its pair and jump caches.
#include "string_index.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu_hints.h"

namespace lzw12 {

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

} // namespace lzw12
