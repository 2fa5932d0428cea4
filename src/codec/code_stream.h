// code_stream: the compressed file format and the packing of 12-bit codes into bytes.
//
// A compressed file is nothing but codes: no header, no length, no checksum. Every code is
// CODE_BITS wide and the codes are laid end to end, least significant bit first, so two codes
// take three bytes; after an odd number of codes the last byte carries four zero bits on top.
// Codes 0-255 are single bytes, 256-4094 are string table entries, RESET_CODE tells the decoder
// to start a fresh table. This module knows nothing of LZW itself.
//
// code_writer and code_reader buffer whole blocks of bytes, so per-code calls stay cheap; the
// byte stream they produce or accept is exactly the one described above.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codec/checks.h"

namespace lzw12 {

using code = std::int32_t;
using status = int;

inline constexpr status STATUS_OK = 0;
inline constexpr status STATUS_FAILED = -1;

inline constexpr int CODE_BITS = 12;
inline constexpr code RESET_CODE = (1 << CODE_BITS) - 1;
inline constexpr code NO_CODE = -1;

// Control values for code_writer::write_code, besides the codes 0 to RESET_CODE.
inline constexpr code WRITER_FLUSH = -1;
inline constexpr code WRITER_RESET = -2;

// Bytes moved per call into the C library, in either direction.
inline constexpr std::size_t IO_BLOCK_BYTES = std::size_t{64} * 1024;

// Where a code_writer stands: the bits not yet written and the byte they go to. A loop that
// appends many codes holds one as a local, so this state stays in registers.
class code_cursor {
public:
  // Appends the low `bits` bits of `value`, which has no others set: CODE_BITS for a code, or
  // the zero bits that pad the last byte.
  void append(std::uint32_t value, int bits) {
    accumulator_ |= static_cast<std::uint64_t>(value) << pending_;
    pending_ += bits;
    // Store all eight bytes and keep the whole ones; the rest are written over later.
    store_little_endian(next_, accumulator_);
    const int whole_bytes = pending_ >> 3;
    next_ += whole_bytes;
    accumulator_ >>= whole_bytes * 8;
    pending_ &= 7;
  }

private:
  friend class code_writer;

  static void store_little_endian(std::uint8_t* target, std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(target, &bits, sizeof bits);
    } else {
      for (std::size_t i = 0; i < sizeof bits; ++i) {
        target[i] = static_cast<std::uint8_t>(bits >> (8 * i));
      }
    }
  }

  std::uint64_t accumulator_ = 0; // bits not yet written, the next one at bit 0
  int pending_ = 0;               // how many bits of accumulator_ are in use, 0 to 7
  std::uint8_t* next_ = nullptr;  // where the next whole byte goes
};

// Packs codes into an output stream it does not own.
class code_writer {
public:
  // The most codes one batch may append.
  static constexpr std::size_t MAX_BATCH_CODES = IO_BLOCK_BYTES / 2;

  explicit code_writer(std::FILE* output) : output_(output) { cursor_.next_ = buffer_.data(); }

  // code 0 to RESET_CODE: appends its 12 bits; each completed byte is written. Returns 0.
  // WRITER_FLUSH: writes the last partial byte (zero bits on top) if bits are pending, hands
  //   every byte to the stream and flushes it. Returns -1 if the stream reports a write error,
  //   then or at any earlier write, and 0 otherwise. Use it once, as the last call.
  // WRITER_RESET: drops pending bits without writing anything. Returns 0.
  // Any other negative value: writes nothing and returns -1.
  [[nodiscard]] status write_code(code value) {
    if (value >= 0 && value <= RESET_CODE) {
      code_cursor cursor = start_batch(1);
      cursor.append(static_cast<std::uint32_t>(value), CODE_BITS);
      end_batch(cursor);
      return STATUS_OK;
    }
    return control(value);
  }

  // Hands the writer's position to a loop that appends at most `codes` codes (up to
  // MAX_BATCH_CODES) to it, and takes it back. No other call may come in between.
  [[nodiscard]] code_cursor start_batch(std::size_t codes) {
    LZW12_ASSERT(codes <= MAX_BATCH_CODES);
    const std::size_t room = (codes * CODE_BITS + 7) / 8 + 1;
    if (static_cast<std::size_t>(buffer_.data() + IO_BLOCK_BYTES - cursor_.next_) < room) {
      drain();
    }
    return cursor_;
  }
  void end_batch(const code_cursor& cursor) {
    LZW12_ASSERT(cursor.next_ <= buffer_.data() + IO_BLOCK_BYTES);
    cursor_ = cursor;
  }

private:
  void drain();
  status control(code value);

  std::FILE* output_;
  code_cursor cursor_;
  // The slack takes the spare bytes of the last eight-byte store.
  std::array<std::uint8_t, IO_BLOCK_BYTES + sizeof(std::uint64_t)> buffer_;
};

// Unpacks codes from an input stream it does not own.
class code_reader {
public:
  explicit code_reader(std::FILE* input) : input_(input) {}

  // Returns the next code (0 to RESET_CODE), or NO_CODE when the input ends, or a read fails,
  // before 12 more bits have been gathered; the bits already taken for that code are dropped.
  [[nodiscard]] code read_code() {
    while (left_ < CODE_BITS) {
      if (next_ == end_ && !refill()) {
        current_ = 0;
        left_ = 0;
        return NO_CODE;
      }
      current_ |= static_cast<std::uint32_t>(*next_++) << left_;
      left_ += 8;
    }
    const auto value = static_cast<code>(current_ & RESET_CODE);
    current_ >>= CODE_BITS;
    left_ -= CODE_BITS;
    return value;
  }

  // Reads up to `max` codes into `codes` as read_code() would, and returns how many; fewer
  // than `max` only at the end of the input (or a failed read).
  [[nodiscard]] std::size_t read_codes(code* codes, std::size_t max) {
    std::size_t count = 0;
    while (count < max) {
      // Between pairs of codes no bits are held, and three bytes make the next two codes.
      // The buffer pointer stays in a local: the stores of codes could alias the member.
      if (left_ == 0) {
        const std::uint8_t* next = next_;
        const std::size_t pairs =
            std::min(static_cast<std::size_t>(end_ - next) / 3, (max - count) / 2);
        for (std::size_t pair = 0; pair < pairs; ++pair, next += 3, count += 2) {
          const std::uint32_t middle = next[1];
          codes[count] = static_cast<code>(next[0] | ((middle & 0x0FU) << 8));
          codes[count + 1] = static_cast<code>((middle >> 4) | (std::uint32_t{next[2]} << 4));
        }
        next_ = next;
        if (count == max) {
          break;
        }
      }
      const code value = read_code();
      if (value == NO_CODE) {
        break;
      }
      codes[count++] = value;
    }
    return count;
  }

  // True once a read of the input has failed, as opposed to reaching its end.
  [[nodiscard]] bool failed() const { return failed_; }

private:
  bool refill();

  std::FILE* input_;
  std::uint32_t current_ = 0; // bits read but not yet consumed, the next one at bit 0
  int left_ = 0;              // how many bits of current_ are in use
  bool failed_ = false;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::array<std::uint8_t, IO_BLOCK_BYTES> buffer_;
};

} // namespace lzw12
