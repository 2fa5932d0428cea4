// The index's matching on text: both outcomes of each byte worked out, one kept.
#include "string_index.h"

#include <bit>
#include <cstddef>
#include <cstdint>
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

} // namespace lzw12
