#include "file_codec.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "lzw12/lzw12.hpp"
#include "progress_meter.h"

namespace lzw12 {

namespace {

constexpr std::size_t READ_BYTES = std::size_t{64} * 1024;
// Room for all a read compresses to, so one call takes it all.
constexpr std::size_t COMPRESSED_ROOM = READ_BYTES / 2 * 3 + 64;
constexpr std::size_t DECOMPRESSED_ROOM = std::size_t{256} * 1024;
constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;
// 682 codes of 12 bits are 8,184 bits: about one kilobyte of compressed input.
constexpr std::uint64_t CODES_PER_KILOBYTE = 682;

// The buffers live on the heap: together they are larger than a stack should hold.
template <std::size_t OUTPUT_BYTES> struct buffers {
  std::array<std::byte, READ_BYTES> input;
  std::array<std::byte, OUTPUT_BYTES> output;
};

// Reads the next block of `input` through its descriptor: the bytes read, none at the end of
// the input. A failed read ends the input too, and says so in `failed`.
std::span<const std::byte> read_block(std::FILE* input, std::span<std::byte> block, bool& failed) {
  for (;;) {
    const ssize_t got = read(fileno(input), block.data(), block.size());
    if (got >= 0) {
      return block.first(static_cast<std::size_t>(got));
    }
    if (errno != EINTR) {
      failed = true;
      return {};
    }
  }
}

// Hands `produced` output bytes to the stream; false once a write has failed, so that
// nothing more is read.
bool store(std::span<const std::byte> bytes, std::size_t produced, std::FILE* output) {
  return std::fwrite(bytes.data(), 1, produced, output) == produced;
}

} // namespace

status compress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  const auto room = std::make_unique<buffers<COMPRESSED_ROOM>>();
  encoder packer;
  progress_meter meter(progress, "compressed");
  bool read_failed = false;
  bool written = true;
  while (written) {
    std::span<const std::byte> rest = read_block(input, room->input, read_failed);
    if (rest.empty()) {
      break;
    }
    while (written && !rest.empty()) {
      const step done = packer.compress(rest, room->output);
      written = store(room->output, done.produced, output);
      rest = rest.subspan(done.consumed);
    }
    meter.show_up_to(packer.bytes_in() / BYTES_PER_KILOBYTE);
  }
  step done{};
  do {
    done = packer.finish(room->output);
    written = written && store(room->output, done.produced, output);
  } while (written && done.outcome == result::output_full);
  const bool flushed = std::fflush(output) == 0;
  return (written && flushed && !read_failed) ? 0 : -1;
}

status decompress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  const auto room = std::make_unique<buffers<DECOMPRESSED_ROOM>>();
  decoder unpacker;
  progress_meter meter(progress, "decompressed");
  bool read_failed = false;
  bool written = true;
  step done{};
  while (written && done.outcome == result::ok) {
    std::span<const std::byte> rest = read_block(input, room->input, read_failed);
    if (rest.empty()) {
      break;
    }
    // A call stops when the output is full or the input is taken.
    do {
      done = unpacker.decompress(rest, room->output);
      written = store(room->output, done.produced, output);
      rest = rest.subspan(done.consumed);
      meter.show_up_to(unpacker.codes_counted() / CODES_PER_KILOBYTE);
    } while (written && done.outcome == result::ok &&
             (!rest.empty() || done.produced == room->output.size()));
  }
  if (written && done.outcome == result::ok) {
    do {
      done = unpacker.finish(room->output);
      written = store(room->output, done.produced, output);
    } while (written && done.outcome == result::output_full);
  }
  meter.show_up_to(unpacker.codes_counted() / CODES_PER_KILOBYTE);
  const bool flushed = std::fflush(output) == 0;
  return (written && flushed && done.outcome == result::ok && !read_failed) ? 0 : -1;
}

} // namespace lzw12
