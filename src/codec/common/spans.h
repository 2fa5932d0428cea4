// spans: the API's byte spans as the codec works on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lzw12 {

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
