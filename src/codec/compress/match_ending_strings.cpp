// The index's matching on random or compressed data, where nearly every byte ends a string.
#include "string_index.h"

#include <cstdint>

#include "cpu_hints.h"

namespace lzw12 {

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

} // namespace lzw12
