#include <array>
#include <cstdint>
#include <memory>

#include "codec/code_stream.h"
#include "codec/lzw.h"
#include "codec/progress_meter.h"
#include "codec/string_index.h"

namespace lzw12 {

namespace {

constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;

// State that lives across input blocks. Large members, so it lives on the heap.
struct compressor {
  explicit compressor(std::FILE* output) : writer(output) {}

  // Greedy LZW over one block of input: `w` is the longest string read so far that the table
  // holds. Each byte either extends it (one index probe) or ends it: its code goes out, the
  // extended string becomes an entry, and the byte starts the next string. Filling the last
  // entry closes the block with the byte's own code and RESET_CODE.
  status consume(const std::uint8_t* bytes, std::size_t count) {
    const std::uint8_t* const end = bytes + count;
    for (const std::uint8_t* next = bytes; next != end; ++next) {
      const std::uint8_t byte = *next;
      if (w == NO_CODE) {
        w = byte;
        continue;
      }
      const code extended = index.find_or_add(w, byte);
      if (extended != NO_CODE) {
        w = extended;
        continue;
      }
      if (writer.write_code(w) != STATUS_OK) {
        return STATUS_FAILED;
      }
      w = byte;
      if (index.full()) {
        if (writer.write_code(w) != STATUS_OK || writer.write_code(RESET_CODE) != STATUS_OK) {
          return STATUS_FAILED;
        }
        index.reset();
        w = NO_CODE;
      }
    }
    return STATUS_OK;
  }

  status finish() {
    if (w != NO_CODE && writer.write_code(w) != STATUS_OK) {
      return STATUS_FAILED;
    }
    return writer.write_code(WRITER_FLUSH);
  }

  code_writer writer;
  string_index index;
  code w = NO_CODE;
  std::array<std::uint8_t, IO_BLOCK_BYTES> input_block;
};

} // namespace

status compress_stream(std::FILE* input, std::FILE* output, std::FILE* progress) {
  const auto state = std::make_unique<compressor>(output);
  progress_meter meter(progress, "compressed");
  std::uint64_t bytes_read = 0;
  for (;;) {
    const std::size_t got = std::fread(state->input_block.data(), 1, IO_BLOCK_BYTES, input);
    if (got == 0) {
      break;
    }
    if (state->consume(state->input_block.data(), got) != STATUS_OK) {
      return STATUS_FAILED;
    }
    bytes_read += got;
    meter.show_up_to(bytes_read / BYTES_PER_KILOBYTE);
  }
  const status finished = state->finish();
  return (finished == STATUS_OK && std::ferror(input) == 0) ? STATUS_OK : STATUS_FAILED;
}

} // namespace lzw12
