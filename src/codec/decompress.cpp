#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/code_stream.h"
#include "codec/lzw.h"
#include "codec/output_window.h"
#include "codec/progress_meter.h"
#include "codec/string_table.h"

namespace lzw12 {

namespace {

// 682 codes of 12 bits are 8,184 bits: about one kilobyte of compressed input.
constexpr int CODES_PER_KILOBYTE = 682;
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
    std::size_t batched = 0;
    std::size_t taken = 0;
    const auto take_code = [&]() -> code {
      if (taken == batched) {
        batched = reader_.read_codes(batch_.data(), batch_.size());
        taken = 0;
        if (batched == 0) {
          return NO_CODE;
        }
      }
      return batch_[taken++];
    };
    int codes_read = 0;
    const auto count_code = [&] {
      if (++codes_read == CODES_PER_KILOBYTE) {
        codes_read = 0;
        meter_.show_up_to(meter_.shown() + 1);
      }
    };

    std::uint8_t* write = window_.start();
    code next_code = FIRST_NEW_CODE;
    code old = NO_CODE;
    std::uint64_t old_position = 0;
    std::size_t old_length = 0;
    const auto start_block = [&](code value) {
      if (value >= FIRST_NEW_CODE) {
        return STATUS_FAILED;
      }
      write = window_.make_room(write);
      old = value;
      old_position = window_.position_of(write);
      old_length = 1;
      *write++ = static_cast<std::uint8_t>(value);
      return STATUS_OK;
    };

    code value = take_code();
    status result = value == NO_CODE ? STATUS_FAILED : start_block(value);
    while (result == STATUS_OK) {
      value = take_code();
      if (value == NO_CODE) {
        break;
      }
      count_code();
      if (value == RESET_CODE) {
        next_code = FIRST_NEW_CODE;
        value = take_code();
        count_code(); // counted even when it turns out to be the end
        if (value == NO_CODE) {
          break;
        }
        result = start_block(value);
        continue;
      }
      if (next_code == TABLE_CAPACITY || value > next_code) {
        result = STATUS_FAILED;
        break;
      }
      write = window_.make_room(write);
      const std::uint64_t position = window_.position_of(write);
      std::size_t length = 0;
      if (value < next_code) [[likely]] {
        length = table_.length[value];
        write_string(value, write);
      } else {
        // The entry being defined: the previous string plus its own first byte. The copy
        // overlaps itself by design, so it goes byte by byte.
        length = old_length + 1;
        const std::uint8_t* const source = window_.find(old_position);
        for (std::size_t i = 0; i < length; ++i) {
          write[i] = source[i];
        }
      }
      table_.prefix[next_code] = static_cast<std::uint16_t>(old);
      table_.last_byte[next_code] = *write;
      table_.length[next_code] = static_cast<std::uint16_t>(old_length + 1);
      table_.position[next_code] = old_position;
      ++next_code;
      write += length;
      old = value;
      old_position = position;
      old_length = length;
    }
    const status written = window_.finish(write);
    return (result == STATUS_OK && written == STATUS_OK && !reader_.failed()) ? STATUS_OK
                                                                               : STATUS_FAILED;
  }

private:
  // Writes the string of a known code at `target`: a single byte from the table of all bytes,
  // an entry from where it was last written when that is still in memory, else rebuilt from
  // its last byte back along the prefixes. A short string is moved as one block of
  // FAST_COPY_BYTES: its own bytes lie wholly before `target`, so they arrive intact, and
  // what lands past its end is written over by the strings that follow.
  void write_string(code value, std::uint8_t* target) const {
    const std::size_t length = table_.length[value];
    const std::uint8_t* source = ALL_BYTES.data() + value;
    if (value >= FIRST_NEW_CODE) {
      source = window_.find(table_.position[value]);
      if (source == nullptr) [[unlikely]] {
        rebuild_string(value, target);
        return;
      }
    }
    if (length <= FAST_COPY_BYTES) [[likely]] {
      std::memmove(target, source, FAST_COPY_BYTES);
    } else {
      std::memcpy(target, source, length);
    }
  }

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
