#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "checks.h"
#include "code_stream.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "output_window.h"
#include "spans.h"
#include "stream_rules.h"
#include "string_table.h"
#include "whole_stream.h"

namespace lzw12 {

namespace {

constexpr std::size_t BATCH_CODES = 4096;

// Set in an entry's length once its bytes have left the window, so that the one test that
// sends long strings off the fast path sends these too.
constexpr std::uint16_t GONE_FLAG = 0x8000;
constexpr std::uint16_t LENGTH_MASK = GONE_FLAG - 1;
static_assert(MAX_STRING_BYTES <= LENGTH_MASK);

} // namespace

// Codes are unpacked a batch at a time, decoded into the window, and handed out from there
// as the caller's output has room; the window is slid only once all it holds is handed out,
// so decoding waits for a caller that takes little output at a time. The one-shot form takes
// everything the window holds onto the end of its vector instead.
class decoding {
public:
  decoding() {
    // The single bytes, in the window's lead; the entries get theirs as they are defined.
    for (code value = 0; value < FIRST_NEW_CODE; ++value) {
      table.entries[value] = {value, 1, 0};
    }
  }

private:
  // The decoding loop's state. While the loop runs it lives in a local copy of `kept`, handed
  // by reference to the loop's two parts, which are inlined: every byte stored could otherwise
  // alias it and force it back to memory. The previous string always ends where the next one
  // is written, so its offset is never kept.
  struct loop_state {
    std::uint8_t* write;
    // Codes below this one are known; once it is TABLE_CAPACITY only RESET_CODE may follow.
    code next_code;
    code old;
    std::size_t old_length;
    bool starting; // the next code starts a block and defines nothing
    const code* next;
  };

  [[nodiscard]] loop_state start_of_stream() const {
    return {window.start(), FIRST_NEW_CODE, NO_CODE, 0, true, nullptr};
  }

  // Decodes batched codes into the window until the batch is done, the window needs room,
  // or a code breaks the stream.
  //
  // The first code of a block and the code after each RESET_CODE define nothing; every other
  // code defines the entry next_code as the previous string plus its own first byte. When the
  // table is full only RESET_CODE may follow. Those edges of a block are taken one code at a
  // time, apart from the loop that copies the strings between them.
  void decode() {
    loop_state at = kept;
    at.next = batch.data() + batch_next;
    const code* const first = at.next;
    const code* const last = batch.data() + batch_size;
    const std::uint8_t* const room_end = window.room_end();
    while (at.next != last && at.write <= room_end && !broken) {
      if (at.starting || at.next_code == TABLE_CAPACITY) {
        broken = !take_block_edge(at);
      } else {
        copy_strings(at, last, room_end);
      }
    }
    // A code that breaks the stream was read, so it counts.
    const auto taken = static_cast<std::size_t>(at.next - first);
    codes_read += taken + (broken ? 1 : 0);
    batch_next = broken ? batch_size : batch_next + taken;
    kept = at;
  }

  // A block's first code, a single byte that defines nothing, or the code after a full table,
  // which must be RESET_CODE. False, the code not taken, where it breaks the stream.
  [[gnu::always_inline]] static bool take_block_edge(loop_state& at) {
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
  // the window's room, a RESET_CODE (taken) or a code that breaks the stream (not taken).
  //
  //   table.entries[code] --position--> base ... [string] ... write --> [string][overshoot]
  //
  // Each code up to `stop` defines an entry or ends the loop, so the table cannot fill before
  // it, and the codes below next_code are the known ones: role_of() for a code that starts no
  // block on a table not full, tested in the order of their frequency. A short string moves at most
  // FAST_COPY_BYTES, so `stop` also keeps the room that each code needs; a longer one brings
  // it closer.
  [[gnu::always_inline]] void copy_strings(loop_state& at, const code* last,
                                           const std::uint8_t* room_end) {
    const std::uint8_t* const base = window.base();
    std::uint8_t* write = at.write;
    code next_code = at.next_code;
    code old = at.old;
    std::size_t old_length = at.old_length;
    const code* next = at.next;
    const code* stop = next + std::min({static_cast<std::size_t>(last - next),
                                        static_cast<std::size_t>(TABLE_CAPACITY - next_code),
                                        codes_with_room(write, room_end)});
    for (; next != stop; ++next) {
      const auto value = static_cast<std::uint32_t>(*next);
      LZW12_ASSERT(next_code < TABLE_CAPACITY);
      std::size_t length = 0;
      if (value < static_cast<std::uint32_t>(next_code)) [[likely]] {
        length = table.entries[value].length;
        if (length <= FAST_COPY_BYTES) [[likely]] {
          // One fixed-size move: the string's own bytes lie wholly before `write`, so they
          // arrive intact, and what lands past its end is written over by the strings after.
          std::memmove(write, base + table.entries[value].position, FAST_COPY_BYTES);
        } else {
          length = copy_long_string(value, write);
          stop = std::min(stop, next + 1 + codes_with_room(write + length, room_end));
        }
      } else if (value == RESET_CODE) {
        next_code = FIRST_NEW_CODE;
        at.starting = true;
        ++next;
        break;
      } else if (value == static_cast<std::uint32_t>(next_code)) {
        // The entry being defined: the previous string plus its own first byte. The copy
        // overlaps itself by design, so it goes byte by byte.
        length = old_length + 1;
        const std::uint8_t* const source = write - old_length;
        for (std::size_t i = 0; i < length; ++i) {
          write[i] = source[i];
        }
        stop = std::min(stop, next + 1 + codes_with_room(write + length, room_end));
      } else {
        broken = true;
        break;
      }
      // The window's reserve took the string and the overshoot of its copy.
      LZW12_ASSERT(write + length + FAST_COPY_BYTES <= window.end());
      table.entries[next_code].position = static_cast<std::int32_t>(write - base - old_length);
      table.entries[next_code].length = static_cast<std::uint16_t>(old_length + 1);
      table.entries[next_code].prefix = static_cast<std::uint16_t>(old);
      ++next_code;
      write += length;
      old = static_cast<code>(value);
      old_length = length;
    }
    at.write = write;
    at.next_code = next_code;
    at.old = old;
    at.old_length = old_length;
    at.next = next;
  }

  // How many more codes fit before `write` passes room_end, if each moves FAST_COPY_BYTES.
  static std::size_t codes_with_room(const std::uint8_t* write, const std::uint8_t* room_end) {
    return write > room_end ? 0 : static_cast<std::size_t>(room_end - write) / FAST_COPY_BYTES + 1;
  }

  // A string longer than a fast copy, or one whose bytes have left the window: returns its
  // length.
  std::size_t copy_long_string(std::uint32_t value, std::uint8_t* target) const {
    const std::size_t length = table.entries[value].length & LENGTH_MASK;
    if ((table.entries[value].length & GONE_FLAG) != 0) {
      rebuild_string(static_cast<code>(value), target);
    } else {
      std::memcpy(target, window.base() + table.entries[value].position, length);
    }
    return length;
  }

  // For an entry last written in full too far back to be still in memory: rebuilt from its
  // last byte back along the prefixes that are gone too, down to the first prefix still in
  // the window (or a single byte, in its lead), which is copied from there.
  void rebuild_string(code entry, std::uint8_t* target) const {
    std::uint8_t* back = target + (table.entries[entry].length & LENGTH_MASK) - 1;
    code link = entry;
    while ((table.entries[link].length & GONE_FLAG) != 0) {
      *back-- = table.last_byte[link];
      link = table.entries[link].prefix;
    }
    LZW12_ASSERT(back + 1 == target + table.entries[link].length);
    std::memcpy(target, window.base() + table.entries[link].position, table.entries[link].length);
  }

  // Everything the window holds is handed out and it is nearly full: the offsets of the
  // entries move back with the bytes kept. An entry whose bytes go keeps its last byte, the
  // one thing a rebuild cannot find elsewhere.
  void make_room() {
    const std::uint8_t* const base = window.base();
    const auto dropping = static_cast<std::int32_t>(window.dropped_by_make_room(kept.write));
    constexpr auto window_start = static_cast<std::int32_t>(output_window::LEAD_BYTES);
    for (code entry = FIRST_NEW_CODE; entry < kept.next_code; ++entry) {
      table_entry& found = table.entries[entry];
      if ((found.length & GONE_FLAG) != 0) {
        continue;
      }
      found.position -= dropping;
      if (found.position < window_start) {
        table.last_byte[entry] = base[found.position + dropping + found.length - 1];
        found.length |= GONE_FLAG;
      }
    }
    [[maybe_unused]] const std::size_t moved = window.make_room(kept.write);
    LZW12_ASSERT(moved == static_cast<std::size_t>(dropping));
  }

  // Both calls and the one-shot form: hand out, take codes, decode, hand out again, for as
  // long as `take` takes all the window holds and there are codes; `ending` says that `input`
  // is the last of the stream. `take` hands out what it has room for and says how much.
  template <typename Take> step run(std::span<const std::byte> input, bool ending, Take take) {
    step done{0, take(), result::ok};
    for (;;) {
      if (!window.all_handed_out(kept.write)) {
        done.outcome = ending ? result::output_full : result::ok;
        return done;
      }
      if (broken) {
        finished = ending;
        done.outcome = result::malformed;
        return done;
      }
      if (kept.write > window.room_end()) {
        make_room();
      }
      if (batch_next == batch_size) {
        const std::uint8_t* const bytes = octets(input);
        reader.supply(bytes + done.consumed, input.size() - done.consumed);
        batch_size = reader.read_codes(batch.data(), batch.size());
        batch_next = 0;
        done.consumed = input.size() - reader.unread();
        if (batch_size == 0) {
          if (ending) {
            end_of_stream(done);
          }
          return done;
        }
      }
      decode();
      done.produced += take();
    }
  }

public:
  // Into the caller's output, as far as it has room.
  step run(std::span<const std::byte> input, std::span<std::byte> output, bool ending) {
    std::uint8_t* const out = octets(output);
    std::size_t handed = 0;
    return run(input, ending, [&] {
      const std::size_t moved = window.hand_out(kept.write, out + handed, output.size() - handed);
      handed += moved;
      return moved;
    });
  }

  // All of `input`, the whole stream, onto the end of `output`.
  result run_whole(std::span<const std::byte> input, std::vector<std::byte>& output) {
    return run(input, true,
               [&] {
                 const std::span<const std::uint8_t> decoded = window.hand_out_all(kept.write);
                 const auto* const start =
                     reinterpret_cast<const std::byte*>(decoded.data()); // NOLINT
                 output.insert(output.end(), start, start + decoded.size());
                 return decoded.size();
               })
        .outcome;
  }

private:
  void end_of_stream(step& done) {
    reader.end_input();
    finished = true;
    if (codes_read == 0) {
      done.outcome = result::no_code;
    } else if (kept.starting) {
      ended_after_reset = true; // the read that found the end counts
    }
  }

public:
  void clear() {
    reader.end_input();
    reader.supply(nullptr, 0);
    window.clear();
    batch_size = 0;
    batch_next = 0;
    kept = start_of_stream();
    broken = false;
    finished = false;
    ended_after_reset = false;
    codes_read = 0;
  }

  [[nodiscard]] bool is_finished() const { return finished; }

  // Every code read but the stream's first, and one more for the read that found the end
  // right after a RESET_CODE.
  [[nodiscard]] std::uint64_t codes_counted() const {
    return codes_read == 0 ? 0 : codes_read - 1 + (ended_after_reset ? 1 : 0);
  }

private:
  code_reader reader;
  output_window window;
  string_table table;
  std::array<code, BATCH_CODES> batch{};
  std::size_t batch_size = 0;
  std::size_t batch_next = 0;

  // The loop's state between calls; `next` is set afresh by each decode().
  loop_state kept = start_of_stream();
  bool broken = false; // a code broke the stream; nothing after it is decoded
  bool finished = false;
  bool ended_after_reset = false;
  std::uint64_t codes_read = 0;
};

struct decoder::state : decoding {};

result decode_whole(std::span<const std::byte> input, std::vector<std::byte>& output) {
  return std::make_unique<decoding>()->run_whole(input, output);
}

decoder::decoder() : state_(std::make_unique<state>()) {}
decoder::~decoder() = default;
decoder::decoder(decoder&& other) noexcept = default;
decoder& decoder::operator=(decoder&& other) noexcept = default;

step decoder::decompress(std::span<const std::byte> input, std::span<std::byte> output) {
  if (!state_ || state_->is_finished() || unusable(input) || unusable(output)) {
    return {0, 0, result::bad_call};
  }
  return state_->run(input, output, false);
}

step decoder::finish(std::span<std::byte> output) {
  if (!state_ || state_->is_finished() || unusable(output)) {
    return {0, 0, result::bad_call};
  }
  return state_->run({}, output, true);
}

void decoder::reset() {
  if (state_) {
    state_->clear();
  }
}

std::uint64_t decoder::codes_counted() const {
  return state_ ? state_->codes_counted() : 0;
}

} // namespace lzw12
