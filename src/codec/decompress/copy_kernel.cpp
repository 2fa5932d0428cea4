#include "copy_kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "checks.h"
#include "lzw.h"
#include "stream_rules.h"

namespace lzw12 {

namespace {

// Set in an entry's length once its bytes have left the window, so that the one test that
// sends long strings off the fast path sends these too.
constexpr std::uint16_t GONE_FLAG = 0x8000;
constexpr std::uint16_t LENGTH_MASK = GONE_FLAG - 1;
static_assert(MAX_STRING_BYTES <= LENGTH_MASK);

// How many more codes fit before `write` passes room_end, if each moves FAST_COPY_BYTES.
std::size_t codes_with_room(const std::uint8_t* write, const std::uint8_t* room_end) {
  return write > room_end ? 0 : static_cast<std::size_t>(room_end - write) / FAST_COPY_BYTES + 1;
}

} // namespace

copy_kernel::copy_kernel() {
  // The single bytes, in the window's lead; the entries get theirs as they are defined.
  for (code value = 0; value < FIRST_NEW_CODE; ++value) {
    table_.entries[value] = {value, 1, 0};
  }
}

// A block's first code, a single byte that defines nothing, or the code after a full table,
// which must be RESET_CODE. False, the code not taken, where it breaks the stream.
[[gnu::always_inline]] inline bool copy_kernel::take_block_edge(loop_state& at) {
  const code value = *at.next;
  switch (role_of(value, at.next_code, at.starting)) {
  case code_role::starts_block:
    at.starting = false;
    at.old = value;
    at.old_length = 1;
    *at.write++ = static_cast<std::uint8_t>(value);
    break;
  case code_role::resets:
    at.next_code = FIRST_NEW_CODE;
    at.starting = true;
    break;
  default:
    return false; // only these two come at a block's edge
  }
  ++at.next;
  return true;
}

// The codes between a block's edges, each a string copied to `write`, up to the batch's end,
// the window's room, a RESET_CODE (taken) or a code that breaks the stream (not taken, and
// false returned).
//
//   table_.entries[code] --position--> base ... [string] ... write --> [string][overshoot]
//
// Each code up to `stop` defines an entry or ends the loop, so the table cannot fill before
// it, and each code's role is role_inside_block()'s, by its tests in its order. A short string
// moves at most FAST_COPY_BYTES, so `stop` also keeps the room that each code needs; a longer one
// brings it closer.
[[gnu::always_inline]] inline bool copy_kernel::copy_strings(loop_state& at, const code* last,
                                                             const std::uint8_t* room_end) {
  const std::uint8_t* const base = window_.base();
  std::uint8_t* write = at.write;
  code next_code = at.next_code;
  code old = at.old;
  std::size_t old_length = at.old_length;
  const code* next = at.next;
  bool whole = true;
  const code* stop = next + std::min({static_cast<std::size_t>(last - next),
                                      static_cast<std::size_t>(TABLE_CAPACITY - next_code),
                                      codes_with_room(write, room_end)});
  for (; next != stop; ++next) {
    const code value = *next;
    LZW12_ASSERT(next_code < TABLE_CAPACITY);
    std::size_t length = 0;
    if (is_known(value, next_code)) [[likely]] {
      length = table_.entries[value].length;
      if (length <= FAST_COPY_BYTES) [[likely]] {
        // One fixed-size move: the string's own bytes lie wholly before `write`, so they
        // arrive intact, and what lands past its end is written over by the strings after.
        std::memmove(write, base + table_.entries[value].position, FAST_COPY_BYTES);
      } else {
        length = copy_long_string(value, write);
        stop = std::min(stop, next + 1 + codes_with_room(write + length, room_end));
      }
    } else if (is_reset(value)) {
      next_code = FIRST_NEW_CODE;
      at.starting = true;
      ++next;
      break;
    } else if (is_being_defined(value, next_code)) {
      // The entry being defined: the previous string plus its own first byte. The copy
      // overlaps itself by design, so it goes byte by byte.
      length = old_length + 1;
      const std::uint8_t* const source = write - old_length;
      for (std::size_t i = 0; i < length; ++i) {
        write[i] = source[i];
      }
      stop = std::min(stop, next + 1 + codes_with_room(write + length, room_end));
    } else {
      whole = false;
      break;
    }
    // The window's reserve took the string and the overshoot of its copy.
    LZW12_ASSERT(write + length + FAST_COPY_BYTES <= window_.end());
    table_.entries[next_code].position = static_cast<std::int32_t>(write - base - old_length);
    table_.entries[next_code].length = static_cast<std::uint16_t>(old_length + 1);
    table_.entries[next_code].prefix = static_cast<std::uint16_t>(old);
    ++next_code;
    write += length;
    old = value;
    old_length = length;
  }
  at.write = write;
  at.next_code = next_code;
  at.old = old;
  at.old_length = old_length;
  at.next = next;
  return whole;
}

// A string longer than a fast copy, or one whose bytes have left the window: returns its
// length.
std::size_t copy_kernel::copy_long_string(std::uint32_t value, std::uint8_t* target) const {
  const std::size_t length = table_.entries[value].length & LENGTH_MASK;
  if ((table_.entries[value].length & GONE_FLAG) != 0) {
    rebuild_string(static_cast<code>(value), target);
  } else {
    std::memcpy(target, window_.base() + table_.entries[value].position, length);
  }
  return length;
}

// For an entry last written in full too far back to be still in memory: rebuilt from its
// last byte back along the prefixes that are gone too, down to the first prefix still in
// the window (or a single byte, in its lead), which is copied from there.
void copy_kernel::rebuild_string(code entry, std::uint8_t* target) const {
  std::uint8_t* back = target + (table_.entries[entry].length & LENGTH_MASK) - 1;
  code link = entry;
  while ((table_.entries[link].length & GONE_FLAG) != 0) {
    *back-- = table_.last_byte[link];
    link = table_.entries[link].prefix;
  }
  LZW12_ASSERT(back + 1 == target + table_.entries[link].length);
  std::memcpy(target, window_.base() + table_.entries[link].position, table_.entries[link].length);
}

// Everything the window holds is handed out and it is nearly full: the offsets of the
// entries move back with the bytes kept_. An entry whose bytes go keeps its last byte, the
// one thing a rebuild cannot find elsewhere.
void copy_kernel::make_room() {
  const std::uint8_t* const base = window_.base();
  const auto dropping = static_cast<std::int32_t>(window_.dropped_by_make_room(kept_.write));
  constexpr auto window_start = static_cast<std::int32_t>(output_window::LEAD_BYTES);
  for (code entry = FIRST_NEW_CODE; entry < kept_.next_code; ++entry) {
    table_entry& found = table_.entries[entry];
    if ((found.length & GONE_FLAG) != 0) {
      continue;
    }
    found.position -= dropping;
    if (found.position < window_start) {
      table_.last_byte[entry] = base[found.position + dropping + found.length - 1];
      found.length |= GONE_FLAG;
    }
  }
  [[maybe_unused]] const std::size_t moved = window_.make_room(kept_.write);
  LZW12_ASSERT(moved == static_cast<std::size_t>(dropping));
}

// Decodes codes into the window until they are done, the window needs room, or a code breaks
// the stream.
//
// The first code of a block and the code after each RESET_CODE define nothing; every other
// code defines the entry next_code as the previous string plus its own first byte. When the
// table is full only RESET_CODE may follow. Those edges of a block are taken one code at a
// time, apart from the loop that copies the strings between them.
copy_kernel::decoded copy_kernel::decode(std::span<const code> codes) {
  loop_state at = kept_;
  at.next = codes.data();
  const code* const last = codes.data() + codes.size();
  const std::uint8_t* const room_end = window_.room_end();
  bool whole = true;
  while (whole && at.next != last && at.write <= room_end) {
    if (at.starting || at.next_code == TABLE_CAPACITY) {
      whole = take_block_edge(at);
    } else {
      whole = copy_strings(at, last, room_end);
    }
  }
  kept_ = at;
  return {static_cast<std::size_t>(at.next - codes.data()), !whole};
}

} // namespace lzw12
