#include "codec/string_index.h"

#include <algorithm>
#include <cstddef>

namespace lzw12 {

template <string_index::matching mode>
const std::uint8_t* string_index::extend(const std::uint8_t* next, const std::uint8_t* const end,
                                         code& w, std::uint16_t*& codes) {
  auto current = static_cast<std::uint32_t>(w);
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
      const std::uint32_t byte = *next++;
      // The entry of string(current) + byte, less its code: what a matching slot holds.
      const std::uint32_t wanted = ((current << 8) | byte) << CODE_BITS;
      std::uint32_t slot = home_slot(current, byte);
      std::uint32_t entry = slots_[slot];
      if constexpr (mode == matching::selecting) {
        // A slot matches when it differs from `wanted` in its code bits only. One branch for
        // "occupied by another string", which is rarely taken.
        while ((static_cast<std::uint64_t>(entry) * ((entry - wanted) >> CODE_BITS)) != 0) {
          slot = (slot + 1) & SLOT_MASK;
          entry = slots_[slot];
        }
        // All ones when the slot is free, that is when the string ends here.
        const std::uint64_t ends = 0 - std::uint64_t{entry < 1};
        slots_[slot] = entry | (static_cast<std::uint32_t>(ends) & (wanted | next_code));
        slot_of_code_[next_code] = static_cast<std::uint16_t>(slot);
        next_code -= static_cast<std::uint32_t>(ends);
        *out = static_cast<std::uint16_t>(current);
        out -= static_cast<std::ptrdiff_t>(ends);
        // A found code is 256 or more, above any byte; a free slot reads as 0.
        current = std::max(entry & RESET_CODE, byte);
      } else {
        // Each outcome a branch of its own, the string found at its home slot first.
        while ((entry - wanted) >> CODE_BITS != 0 && entry != EMPTY) {
          slot = (slot + 1) & SLOT_MASK;
          entry = slots_[slot];
        }
        if (entry != EMPTY) [[likely]] {
          current = entry & RESET_CODE;
          continue;
        }
        slots_[slot] = wanted | next_code;
        slot_of_code_[next_code] = static_cast<std::uint16_t>(slot);
        ++next_code;
        *out++ = static_cast<std::uint16_t>(current);
        current = byte;
      }
    }
  }
  w = static_cast<code>(current);
  next_code_ = static_cast<code>(next_code);
  codes = out;
  return next;
}

template const std::uint8_t*
string_index::extend<string_index::matching::selecting>(const std::uint8_t*, const std::uint8_t*,
                                                        code&, std::uint16_t*&);
template const std::uint8_t*
string_index::extend<string_index::matching::branching>(const std::uint8_t*, const std::uint8_t*,
                                                        code&, std::uint16_t*&);

} // namespace lzw12
