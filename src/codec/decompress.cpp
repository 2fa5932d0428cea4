#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/checks.h"
#include "codec/code_stream.h"
#include "codec/lzw.h"
#include "codec/output_window.h"
#include "codec/progress_meter.h"
#include "codec/string_table.h"

namespace lzw12 {

namespace {

// 682 codes of 12 bits are 8,184 bits: about one kilobyte of compressed input.
constexpr std::uint64_t CODES_PER_KILOBYTE = 682;
// Strings up to this long are copied in one fixed-size move, which may write past their end.
constexpr std::size_t FAST_COPY_BYTES = 16;
static_assert(output_window::RESERVE_BYTES >= MAX_STRING_BYTES + FAST_COPY_BYTES);
constexpr std::size_t BATCH_CODES = 4096;

// Every byte value in order, and room for a fast copy from the last one: the source of the
// single-byte codes.
constexpr auto ALL_BYTES = [] {
  std::array<std::uint8_t, FIRST_NEW_CODE + FAST_COPY_BYTES> bytes{};
  for (std::size_t value = 0; value < FIRST_NEW_CODE; ++value) {
    bytes[value] = static_cast<std::uint8_t>(value);
  }
  return bytes;
}();

class decompressor {
public:
  decompressor(std::FILE* input, std::FILE* output, std::FILE* progress)
      : reader_(input), window_(output), meter_(progress, "decompressed") {
    table_.length.fill(1); // the single bytes; the entries get theirs as they are defined
  }

  // The first code of a block and the code after each RESET_CODE define nothing; every other
  // code defines the entry next_code as the previous string plus its own first byte. When the
  // table is full only RESET_CODE may follow, which is why it is tested first.
  //
  // The state of the loop lives in locals rather than in the object: every byte stored could
  // otherwise alias it and force it back to memory.
  status run() {
    std::uint8_t* const data = window_.start();
    const std::uint8_t* const room_end = window_.room_end();
    std::uint8_t* write = data;
    code next_code = FIRST_NEW_CODE;
    // Codes below this one are known: next_code, or 0 once the table is full, when nothing
    // but RESET_CODE may follow.
    code known_limit = FIRST_NEW_CODE;
    code old = NO_CODE;
    std::int32_t old_position = 0;
    std::size_t old_length = 0;
    bool starting = true; // the next code starts a block and defines nothing
    // Every code but the stream's first counts for progress; the lines go out per batch.
    std::uint64_t counted = 0;
    std::size_t uncounted = 1;

    status result = STATUS_OK;
    std::size_t batched = reader_.read_codes(batch_.data(), batch_.size());
    if (batched == 0) {
      result = STATUS_FAILED; // not a single code
    }
    while (result == STATUS_OK && batched > 0) {
      std::size_t taken = 0;
      for (; taken < batched; ++taken) {
        const code value = batch_[taken];
        if (write > room_end) [[unlikely]] {
          const auto moved = static_cast<std::int32_t>(window_.make_room(write));
          if (window_.failed()) {
            result = STATUS_FAILED; // nothing more can be stored, so nothing more is read
            break;
          }
          for (code entry = FIRST_NEW_CODE; entry < next_code; ++entry) {
            table_.position[entry] -= moved;
          }
          old_position -= moved;
        }
        const auto position = static_cast<std::int32_t>(write - data);
        if (starting) {
          if (value >= FIRST_NEW_CODE) {
            result = STATUS_FAILED;
            break;
          }
          starting = false;
          old = value;
          old_position = position;
          old_length = 1;
          *write++ = static_cast<std::uint8_t>(value);
          continue;
        }
        std::size_t length = 0;
        if (value < known_limit) [[likely]] {
          length = table_.length[value];
          // A single byte comes from the table of all bytes, an entry from where it was last
          // written; selected rather than branched on, as the two are mixed at random.
          const bool single = value < FIRST_NEW_CODE;
          const std::int32_t at = single ? 0 : table_.position[value];
          if (at < 0) [[unlikely]] {
            rebuild_string(value, write);
          } else {
            copy_string(single ? ALL_BYTES.data() + value : data + at, length, write);
          }
        } else if (value == RESET_CODE) {
          next_code = FIRST_NEW_CODE;
          known_limit = FIRST_NEW_CODE;
          starting = true;
          continue;
        } else if (value == next_code) {
          // The entry being defined: the previous string plus its own first byte. The copy
          // overlaps itself by design, so it goes byte by byte.
          length = old_length + 1;
          const std::uint8_t* const source = data + old_position;
          for (std::size_t i = 0; i < length; ++i) {
            write[i] = source[i];
          }
        } else {
          result = STATUS_FAILED;
          break;
        }
        // The window's reserve took the string and the overshoot of its copy.
        LZW12_ASSERT(write + length + FAST_COPY_BYTES <= room_end + output_window::RESERVE_BYTES);
        table_.prefix[next_code] = static_cast<std::uint16_t>(old);
        table_.last_byte[next_code] = *write;
        table_.length[next_code] = static_cast<std::uint16_t>(old_length + 1);
        table_.position[next_code] = old_position;
        ++next_code;
        known_limit = next_code < TABLE_CAPACITY ? next_code : 0;
        write += length;
        old = value;
        old_position = position;
        old_length = length;
      }
      // A code that failed was counted before it was looked at.
      const std::size_t looked_at = result == STATUS_OK ? batched : taken + 1;
      counted += looked_at - std::min(uncounted, looked_at);
      uncounted = 0;
      meter_.show_up_to(counted / CODES_PER_KILOBYTE);
      if (result == STATUS_OK) {
        batched = reader_.read_codes(batch_.data(), batch_.size());
      }
    }
    if (result == STATUS_OK && starting) {
      // The read after RESET_CODE counts even when it finds the end.
      meter_.show_up_to((counted + 1) / CODES_PER_KILOBYTE);
    }
    const status written = window_.finish(write);
    return (result == STATUS_OK && written == STATUS_OK && !reader_.failed()) ? STATUS_OK
                                                                              : STATUS_FAILED;
  }

private:
  // A short string is moved as one block of FAST_COPY_BYTES: its own bytes lie wholly before
  // `target`, so they arrive intact, and what lands past its end is written over by the
  // strings that follow.
  static void copy_string(const std::uint8_t* source, std::size_t length, std::uint8_t* target) {
    if (length <= FAST_COPY_BYTES) [[likely]] {
      std::memmove(target, source, FAST_COPY_BYTES);
    } else {
      std::memcpy(target, source, length);
    }
  }

  // For an entry last written in full too far back to be still in memory: rebuilt from its
  // last byte back along the prefixes.
  void rebuild_string(code entry, std::uint8_t* target) const {
    std::uint8_t* back = target + table_.length[entry] - 1;
    code link = entry;
    while (link >= FIRST_NEW_CODE) {
      *back-- = table_.last_byte[link];
      link = table_.prefix[link];
    }
    *back = static_cast<std::uint8_t>(link);
  }

  code_reader reader_;
  output_window window_;
  progress_meter meter_;
  string_table table_;
  std::array<code, BATCH_CODES> batch_;
};

} // namespace

status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  return std::make_unique<decompressor>(input, output, progress)->run();
}

} // namespace lzw12
