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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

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
inline constexpr std::size_t IO_BLOCK_BYTES = 64 * 1024;

// Packs codes into an output stream it does not own.
class code_writer {
public:
  explicit code_writer(std::FILE* output) : output_(output) {}

  // code 0 to RESET_CODE: appends its 12 bits; each completed byte is written. Returns 0.
  // WRITER_FLUSH: writes the last partial byte (zero bits on top) if bits are pending, hands
  //   every byte to the stream and flushes it. Returns -1 if the stream reports a write error,
  //   then or at any earlier write, and 0 otherwise. Use it once, as the last call.
  // WRITER_RESET: drops pending bits without writing anything. Returns 0.
  // Any other negative value: writes nothing and returns -1.
  [[nodiscard]] status write_code(code value) {
    if (value >= 0 && value <= RESET_CODE) {
      accumulator_ |= static_cast<std::uint32_t>(value) << pending_;
      pending_ += CODE_BITS;
      while (pending_ >= 8) {
        put_byte(static_cast<std::uint8_t>(accumulator_));
        accumulator_ >>= 8;
        pending_ -= 8;
      }
      return STATUS_OK;
    }
    return control(value);
  }

private:
  void put_byte(std::uint8_t byte) {
    buffer_[filled_++] = byte;
    if (filled_ == buffer_.size()) {
      drain();
    }
  }
  void drain();
  status control(code value);

  std::FILE* output_;
  std::uint32_t accumulator_ = 0; // bits not yet written, the next one at bit 0
  int pending_ = 0;               // how many bits of accumulator_ are in use
  std::size_t filled_ = 0;
  std::array<std::uint8_t, IO_BLOCK_BYTES> buffer_;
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
