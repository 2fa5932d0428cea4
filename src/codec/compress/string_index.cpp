// The index's slots and probing, and `extend`, the matching's one entry, which runs the mode
// that the encoder asks for.
#include "string_index.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace lzw12 {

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

const std::uint8_t* string_index::extend(matching mode, const std::uint8_t* next,
                                         const std::uint8_t* const end, code& current,
                                         std::uint16_t*& codes) {
  position at{static_cast<std::uint32_t>(current), 0, static_cast<std::uint32_t>(next_code_),
              codes};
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
  current = static_cast<code>(at.link ^ at.last_byte);
  next_code_ = static_cast<code>(at.next_code);
  codes = at.codes;
  return next;
}

} // namespace lzw12
