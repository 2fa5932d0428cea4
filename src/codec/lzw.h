// lzw: the LZW side of the codec, beneath the public encoder and decoder of lzw12/lzw12.hpp.
//
// The string table holds the 256 single bytes and up to TABLE_CAPACITY - FIRST_NEW_CODE strings,
// each a table string plus one byte. When the compressor defines the last entry it writes the
// pending single-byte code and RESET_CODE, and both sides start a fresh table; so every block
// but the last is exactly BLOCK_CODES codes long. The bytes are those of code_stream.
//
// encoder.cpp and decoder.cpp implement the public classes over string_index (the compressor's
// index), string_table and output_window (the decoder's table and recent output); one_shot.cpp
// and c_binding.cpp are thin layers on top. Nothing here prints, opens a file or keeps state
// outside the objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/code_stream.h"

namespace lzw12 {

inline constexpr code FIRST_NEW_CODE = 256;
inline constexpr code TABLE_CAPACITY = RESET_CODE;
inline constexpr int BLOCK_CODES = TABLE_CAPACITY - FIRST_NEW_CODE + 2;

// The API speaks std::byte and the codec works on octets as numbers: the same memory.
inline const std::uint8_t* octets(std::span<const std::byte> bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data()); // NOLINT(*-reinterpret-cast)
}
inline std::uint8_t* octets(std::span<std::byte> bytes) {
  return reinterpret_cast<std::uint8_t*>(bytes.data()); // NOLINT(*-reinterpret-cast)
}

// A buffer that cannot be what the caller meant: no memory, but a size.
template <typename Byte> bool unusable(std::span<Byte> buffer) {
  return buffer.data() == nullptr && !buffer.empty();
}

} // namespace lzw12
