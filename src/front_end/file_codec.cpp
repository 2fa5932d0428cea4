#include "front_end/file_codec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "front_end/progress_meter.h"
#include "front_end/read_ahead.h"
#include "lzw12/lzw12.hpp"

namespace lzw12 {

namespace {

constexpr std::size_t READ_BYTES = std::size_t{64} * 1024;
// Room for all a read compresses to, so one call takes it all.
constexpr std::size_t COMPRESSED_ROOM = READ_BYTES / 2 * 3 + 64;
constexpr std::size_t DECOMPRESSED_ROOM = std::size_t{256} * 1024;
constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;
// 682 codes of 12 bits are 8,184 bits: about one kilobyte of compressed input.
constexpr std::uint64_t CODES_PER_KILOBYTE = 682;

// Hands `produced` output bytes to the stream; false once a write has failed, so that
// nothing more is read.
bool store(std::span<const std::byte> bytes, std::size_t produced, std::FILE* output) {
  return std::fwrite(bytes.data(), 1, produced, output) == produced;
}

} // namespace

status compress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  read_ahead source(input, READ_BYTES);
  // On the heap: larger than a thread's stack should hold.
  const auto room = std::make_unique<std::array<std::byte, COMPRESSED_ROOM>>();
  encoder packer;
  progress_meter meter(progress, "compressed");
  bool written = true;
  while (written) {
    std::span<const std::byte> rest = source.next();
    if (rest.empty()) {
      break;
    }
    while (written && !rest.empty()) {
      const step done = packer.compress(rest, *room);
      written = store(*room, done.produced, output);
      rest = rest.subspan(done.consumed);
    }
    meter.show_up_to(packer.bytes_in() / BYTES_PER_KILOBYTE);
  }
  step done{};
  do {
    done = packer.finish(*room);
    written = written && store(*room, done.produced, output);
  } while (written && done.outcome == result::output_full);
  const bool flushed = std::fflush(output) == 0;
  return (written && flushed && !source.failed()) ? 0 : -1;
}

status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  read_ahead source(input, READ_BYTES);
  // On the heap: larger than a thread's stack should hold.
  const auto room = std::make_unique<std::array<std::byte, DECOMPRESSED_ROOM>>();
  decoder unpacker;
  progress_meter meter(progress, "decompressed");
  bool written = true;
  step done{};
  while (written && done.outcome == result::ok) {
    std::span<const std::byte> rest = source.next();
    if (rest.empty()) {
      break;
    }
    // A call stops when the output is full or the input is taken.
    do {
      done = unpacker.decompress(rest, *room);
      written = store(*room, done.produced, output);
      rest = rest.subspan(done.consumed);
      meter.show_up_to(unpacker.codes_counted() / CODES_PER_KILOBYTE);
    } while (written && done.outcome == result::ok &&
             (!rest.empty() || done.produced == room->size()));
  }
  if (written && done.outcome == result::ok) {
    do {
      done = unpacker.finish(*room);
      written = store(*room, done.produced, output);
    } while (written && done.outcome == result::output_full);
  }
  meter.show_up_to(unpacker.codes_counted() / CODES_PER_KILOBYTE);
  const bool flushed = std::fflush(output) == 0;
  return (written && flushed && done.outcome == result::ok && !source.failed()) ? 0 : -1;
}

} // namespace lzw12
