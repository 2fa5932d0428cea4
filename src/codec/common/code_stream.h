// code_stream: the compressed format and the packing of 12-bit codes into bytes, in memory.
//
// A compressed stream is nothing but codes: no header, no length, no checksum. Every code is
// CODE_BITS wide and the codes are laid end to end, least significant bit first, so two codes
// take three bytes; after an odd number of codes the last byte carries four zero bits on top.
// Codes 0-255 are single bytes, 256-4094 are string table entries, RESET_CODE tells the decoder
// to start a fresh table; beyond those values, this module knows nothing of LZW: lzw.h does.
// docs/format.md has the format byte by byte.
//
// code_writer packs codes into memory that the caller points it at; code_reader unpacks them
// from memory the caller supplies chunk by chunk, keeping the bits of a code cut between two
// chunks. Either way the bytes are exactly the ones described above.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "checks.h"

namespace lzw12 {

using code = std::int32_t;

inline constexpr int CODE_BITS = 12;
inline constexpr code RESET_CODE = (1 << CODE_BITS) - 1;
inline constexpr std::uint32_t CODE_MASK = (1U << CODE_BITS) - 1;
inline constexpr code NO_CODE = -1;
// The zero bits on top of the last byte after an odd number of codes.
inline constexpr int PADDING_BITS = 4;

// Bytes that `codes` codes can complete when appended to a partial byte, plus the spare bytes
// of the cursor's last eight-byte store: the room a batch needs.
[[nodiscard]] constexpr std::size_t packed_room(std::size_t codes) {
  return (codes * CODE_BITS + 7) / 8 + 1 + sizeof(std::uint64_t);
}

// Eight bytes as a little-endian number, either way.
inline void store_little_endian(std::uint8_t* target, std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(target, &bits, sizeof bits);
  } else {
    for (std::size_t i = 0; i < sizeof bits; ++i) {
      target[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
  }
}
inline std::uint64_t load_little_endian(const std::uint8_t* source) {
  std::uint64_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, source, sizeof bits);
  } else {
    for (std::size_t i = 0; i < sizeof bits; ++i) {
      bits |= std::uint64_t{source[i]} << (8 * i);
    }
  }
  return bits;
}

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

  // Appends `count` codes; the same bits as appending them one by one. Four codes are 48
  // bits, six whole bytes, so a group of four leaves the partial byte as it was.
  void append_codes(const std::uint16_t* codes, std::size_t count) {
    constexpr std::size_t group = 4;
    constexpr int group_bits = static_cast<int>(group) * CODE_BITS;
    const std::uint16_t* const groups_end = codes + count / group * group;
    for (; codes != groups_end; codes += group) {
      const std::uint64_t bits = std::uint64_t{codes[0]} | std::uint64_t{codes[1]} << CODE_BITS |
                                 std::uint64_t{codes[2]} << (2 * CODE_BITS) |
                                 std::uint64_t{codes[3]} << (3 * CODE_BITS);
      accumulator_ |= bits << pending_;
      store_little_endian(next_, accumulator_);
      next_ += group_bits / 8;
      accumulator_ >>= group_bits;
    }
    for (std::size_t i = 0; i < count % group; ++i) {
      append(codes[i], CODE_BITS);
    }
  }

private:
  friend class code_writer;

  std::uint64_t accumulator_ = 0; // bits not yet written, the next one at bit 0
  int pending_ = 0;               // how many bits of accumulator_ are in use, 0 to 7
  std::uint8_t* next_ = nullptr;  // where the next whole byte goes
};

// Packs codes into memory. The partial last byte stays in the writer between targets.
class code_writer {
public:
  // Whole bytes go to `target` from now on; it must have packed_room() for what follows.
  void set_target(std::uint8_t* target) { cursor_.next_ = target; }
  // Where the next whole byte goes.
  [[nodiscard]] std::uint8_t* target() const { return cursor_.next_; }

  // Appends the 12 bits of a code, 0 to RESET_CODE; each completed byte is stored.
  void write_code(code value) {
    LZW12_ASSERT(value >= 0 && value <= RESET_CODE);
    code_cursor cursor = start_batch();
    cursor.append(static_cast<std::uint32_t>(value), CODE_BITS);
    end_batch(cursor);
  }
  // Stores the last partial byte, zero bits on top, if bits are pending: the stream's end.
  void flush() {
    code_cursor cursor = start_batch();
    cursor.append(0, (8 - cursor.pending_) & 7);
    end_batch(cursor);
  }
  // Drops pending bits without storing anything, for a new stream.
  void clear() {
    cursor_.accumulator_ = 0;
    cursor_.pending_ = 0;
  }

  // Hands the writer's position to a loop that appends codes to it, and takes it back. No
  // other call may come in between.
  [[nodiscard]] code_cursor start_batch() const { return cursor_; }
  void end_batch(const code_cursor& cursor) {
    LZW12_ASSERT(cursor.pending_ >= 0 && cursor.pending_ < 8);
    cursor_ = cursor;
  }

private:
  code_cursor cursor_;
};

// Unpacks codes from memory supplied chunk by chunk.
class code_reader {
public:
  // The next bytes of the stream; what was left of the previous chunk is given up.
  void supply(const std::uint8_t* data, std::size_t size) {
    next_ = data;
    end_ = data + size;
  }
  // Bytes of the current chunk not yet taken.
  [[nodiscard]] std::size_t unread() const { return static_cast<std::size_t>(end_ - next_); }

  // Returns the next code (0 to RESET_CODE), or NO_CODE when the chunk runs out before 12
  // more bits have been gathered; those bits are kept for the next chunk.
  [[nodiscard]] code read_code() {
    while (left_ < CODE_BITS) {
      if (next_ == end_) {
        return NO_CODE;
      }
      current_ |= static_cast<std::uint32_t>(*next_++) << left_;
      left_ += 8;
    }
    const auto value = static_cast<code>(current_ & CODE_MASK);
    current_ >>= CODE_BITS;
    left_ -= CODE_BITS;
    return value;
  }

  // Reads up to `max` codes into `codes` as read_code() would, and returns how many; fewer
  // than `max` only when the chunk runs out.
  [[nodiscard]] std::size_t read_codes(code* codes, std::size_t max) {
    std::size_t count = 0;
    while (count < max) {
      // Between pairs of codes no bits are held, and three bytes make the next two codes.
      // The chunk's pointer stays in a local: the stores of codes could alias the member.
      if (left_ == 0) {
        const std::uint8_t* next = next_;
        // Four codes from one eight-byte load while eight bytes remain; six of them are used.
        const auto remaining = static_cast<std::size_t>(end_ - next);
        const std::size_t groups = remaining < sizeof(std::uint64_t)
                                       ? 0
                                       : std::min((remaining - 2) / 6, (max - count) / 4);
        for (std::size_t group = 0; group < groups; ++group, next += 6, count += 4) {
          const std::uint64_t bits = load_little_endian(next);
          codes[count] = static_cast<code>(bits & CODE_MASK);
          codes[count + 1] = static_cast<code>((bits >> CODE_BITS) & CODE_MASK);
          codes[count + 2] = static_cast<code>((bits >> (2 * CODE_BITS)) & CODE_MASK);
          codes[count + 3] = static_cast<code>((bits >> (3 * CODE_BITS)) & CODE_MASK);
        }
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

  // Whether bits are held that make no whole code: part of a cut code, or a last byte's padding.
  [[nodiscard]] bool holds_bits() const { return left_ > 0; }
  // Whether what is held after the last whole code is what a writer leaves at a stream's end:
  // nothing, or the four zero bits that pad a last byte. Eight bits (a length of 3k + 1 bytes)
  // or padding with a bit set come only from a cut inside a code or bytes added.
  [[nodiscard]] bool ends_as_written() const {
    return left_ == 0 || (left_ == PADDING_BITS && current_ == 0);
  }

  // The stream has ended: the bits of an incomplete last code are dropped.
  void end_input() {
    current_ = 0;
    left_ = 0;
  }

private:
  std::uint32_t current_ = 0; // bits read but not yet consumed, the next one at bit 0
  int left_ = 0;              // how many bits of current_ are in use
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

} // namespace lzw12
