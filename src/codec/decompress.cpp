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

class decompressor {
public:
  decompressor(std::FILE* input, std::FILE* output, std::FILE* progress)
      : reader_(input), window_(output), meter_(progress, "decompressed") {}

  // The first code of a block and the code after each RESET_CODE define nothing; every other
  // code defines the entry next_code as the previous string plus its own first byte. When the
  // table is full only RESET_CODE may follow, which is why it is tested first.
  status run() {
    code value = reader_.read_code();
    status result = value == NO_CODE ? STATUS_FAILED : start_block(value);
    while (result == STATUS_OK) {
      value = reader_.read_code();
      if (value == NO_CODE) {
        break;
      }
      count_code();
      if (value == RESET_CODE) {
        table_.reset();
        value = reader_.read_code();
        count_code(); // counted even when it turns out to be the end
        if (value == NO_CODE) {
          break;
        }
        result = start_block(value);
      } else {
        result = continue_block(value);
      }
    }
    const status written = window_.finish();
    return (result == STATUS_OK && written == STATUS_OK && !reader_.failed()) ? STATUS_OK
                                                                               : STATUS_FAILED;
  }

private:
  void count_code() {
    if (++codes_read_ == CODES_PER_KILOBYTE) {
      codes_read_ = 0;
      meter_.show_up_to(meter_.shown() + 1);
    }
  }

  status start_block(code value) {
    if (value >= FIRST_NEW_CODE) {
      return STATUS_FAILED;
    }
    old_ = value;
    old_position_ = window_.position();
    old_length_ = 1;
    *window_.reserve() = static_cast<std::uint8_t>(value);
    window_.commit(1);
    return STATUS_OK;
  }

  status continue_block(code value) {
    if (table_.full() || value > table_.next_code) {
      return STATUS_FAILED;
    }
    const std::uint64_t position = window_.position();
    std::uint8_t* const target = window_.reserve();
    std::size_t length = 1;
    if (value < FIRST_NEW_CODE) {
      *target = static_cast<std::uint8_t>(value);
    } else if (value < table_.next_code) {
      length = table_.length[value];
      write_string(value, target);
    } else {
      // The entry being defined: the previous string plus its own first byte. The copy
      // overlaps itself by design, so it goes byte by byte.
      length = old_length_ + 1;
      const std::uint8_t* const source = window_.find(old_position_);
      for (std::size_t i = 0; i < length; ++i) {
        target[i] = source[i];
      }
    }
    window_.commit(length);
    table_.add(old_, *target, static_cast<std::uint16_t>(old_length_ + 1), old_position_);
    old_ = value;
    old_position_ = position;
    old_length_ = length;
    return STATUS_OK;
  }

  // Writes the string of a defined entry at `target`: copied from where it was last written
  // when that is still in memory, else rebuilt from its last byte back along the prefixes.
  void write_string(code entry, std::uint8_t* target) const {
    const std::size_t length = table_.length[entry];
    const std::uint8_t* const source = window_.find(table_.position[entry]);
    if (source != nullptr) {
      if (length <= FAST_COPY_BYTES && static_cast<std::size_t>(target - source) >= FAST_COPY_BYTES) {
        std::memcpy(target, source, FAST_COPY_BYTES);
      } else {
        std::memcpy(target, source, length);
      }
      return;
    }
    std::uint8_t* back = target + length - 1;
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
  code old_ = NO_CODE;
  std::uint64_t old_position_ = 0;
  std::size_t old_length_ = 0;
  int codes_read_ = 0;
};

} // namespace

status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  return std::make_unique<decompressor>(input, output, progress)->run();
}

} // namespace lzw12
