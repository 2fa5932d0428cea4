// The one-shot decompress forms: into the caller's room; or into a vector, reserved by a
// sizing pass over the codes, with the whole stream decoded onto its end.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "drive.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"
#include "stream_rules.h"
#include "whole_stream.h"

namespace lzw12 {

namespace {

// Codes are sized a batch at a time; a batch whose strings are shorter than this on average
// ends the sizing, which would then cost about as much as decoding.
constexpr std::size_t SIZING_BATCH_CODES = 1024;
constexpr std::size_t LONG_STRING_BYTES = 16;
// Strings grow longer as a table fills, so a size guessed from the codes sized so far is
// taken half as large again: no more than a vector's doubling could leave spare.
constexpr std::uint64_t GUESS_NUMERATOR = 3;
constexpr std::uint64_t GUESS_DENOMINATOR = 2;
// Nor more than this many times the input (text decodes to about two and a half, records to
// about five), so that a stream whose strings shorten after its first codes asks for little
// memory it will not use.
constexpr std::uint64_t GUESS_LIMIT = 8;

// The capacity to reserve for what `input` decodes to. Where the strings are long, exactly
// how many bytes it decodes to up to its first fault, from the strings' lengths alone, none
// written; elsewhere a guess from the first codes, so that the output is seldom moved. Only
// a capacity: the decoder's own output is what counts.
std::uint64_t decoded_capacity(std::span<const std::byte> input) {
  std::array<std::uint16_t, TABLE_CAPACITY> lengths; // NOLINT(*-member-init): set before read
  std::fill_n(lengths.begin(), FIRST_NEW_CODE, std::uint16_t{1});
  std::array<code, SIZING_BATCH_CODES> batch; // NOLINT(*-member-init): read only as filled
  code_reader reader;
  reader.supply(octets(input), input.size());
  std::uint64_t total = 0;
  code next_code = FIRST_NEW_CODE;
  std::uint32_t previous_length = 0; // 0 where the next code starts a block
  for (;;) {
    const std::size_t count = reader.read_codes(batch.data(), batch.size());
    if (count == 0) {
      return total;
    }
    const std::uint64_t batch_start = total;
    for (std::size_t i = 0; i < count; ++i) {
      const code value = batch[i];
      std::uint32_t length = 1;
      switch (role_of(value, next_code, previous_length == 0)) {
      case code_role::starts_block:
        break;
      case code_role::resets:
        next_code = FIRST_NEW_CODE;
        previous_length = 0;
        continue;
      case code_role::breaks:
        return total;
      case code_role::known:
      case code_role::being_defined:
        length = value < next_code ? lengths[value] : previous_length + 1;
        lengths[next_code++] = static_cast<std::uint16_t>(previous_length + 1);
        break;
      }
      total += length;
      previous_length = length;
    }
    if (count == batch.size() && total - batch_start < count * LONG_STRING_BYTES) {
      const std::uint64_t codes_left = std::uint64_t{reader.unread()} * 8 / CODE_BITS;
      const std::uint64_t codes_seen =
          std::uint64_t{input.size() - reader.unread()} * 8 / CODE_BITS;
      return std::min(total +
                          codes_left * total * GUESS_NUMERATOR / (codes_seen * GUESS_DENOMINATOR),
                      std::uint64_t{input.size()} * GUESS_LIMIT);
    }
  }
}

} // namespace

step decompress_buffer(std::span<const std::byte> input, std::span<std::byte> output) {
  decoder unpacker;
  return drive_whole(unpacker, input, output,
                     [](decoder& codec, std::span<const std::byte> rest,
                        std::span<std::byte> space) { return codec.decompress(rest, space); });
}

result decompress(std::span<const std::byte> input, std::vector<std::byte>& output) {
  // Reserved first, so that the output is seldom moved (never where the strings are long),
  // and never zeroed: the decoded bytes go onto the vector's end.
  std::vector<std::byte> unpacked;
  if (const std::uint64_t capacity = decoded_capacity(input); capacity <= unpacked.max_size()) {
    unpacked.reserve(static_cast<std::size_t>(capacity));
  }
  const result outcome = decode_whole(input, unpacked);
  output = std::move(unpacked);
  return outcome;
}

} // namespace lzw12
