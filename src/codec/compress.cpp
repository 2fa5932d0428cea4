#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "codec/checks.h"
#include "codec/code_stream.h"
#include "codec/lzw.h"
#include "codec/progress_meter.h"
#include "codec/string_index.h"

namespace lzw12 {

namespace {

constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;
// Input bytes compressed between two batches of the code writer.
constexpr std::size_t RUN_BYTES = 4096;
static_assert(2 * RUN_BYTES <= code_writer::MAX_BATCH_CODES);
// A run that ends a string at three bytes in four or more is taken as incompressible data,
// and the next run is matched by branching.
constexpr std::size_t UNMATCHED_NUMERATOR = 3;
constexpr std::size_t UNMATCHED_DENOMINATOR = 4;

// What lives from one read of the input to the next; large, so it lives on the heap.
struct compressor {
  explicit compressor(std::FILE* output) : writer(output) {}

  // Compresses a run of input: the index turns bytes into codes, and each full block is
  // closed with the code of its last byte and RESET_CODE; the next byte starts a new block.
  // How the previous run went picks the index's mode for this one.
  void consume(const std::uint8_t* next, const std::uint8_t* const end) {
    const auto run_bytes = static_cast<std::size_t>(end - next);
    code current = w;
    if (current == NO_CODE && next != end) {
      current = *next++;
    }
    std::uint16_t* codes = staged_codes.data();
    while (next != end) {
      next = mostly_unmatched
                 ? index.extend<string_index::matching::branching>(next, end, current, codes)
                 : index.extend<string_index::matching::selecting>(next, end, current, codes);
      if (index.full()) {
        *codes++ = static_cast<std::uint16_t>(current);
        *codes++ = RESET_CODE;
        index.reset();
        current = next != end ? code{*next++} : NO_CODE;
      }
    }
    w = current;

    const auto count = static_cast<std::size_t>(codes - staged_codes.data());
    LZW12_ASSERT(count <= staged_codes.size());
    mostly_unmatched = count * UNMATCHED_DENOMINATOR >= run_bytes * UNMATCHED_NUMERATOR;
    code_cursor out = writer.start_batch(count);
    for (const std::uint16_t* staged = staged_codes.data(); staged != codes; ++staged) {
      out.append(*staged, CODE_BITS);
    }
    writer.end_batch(out);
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
  bool mostly_unmatched = false;
  // Each byte of a run ends at most one string, and a block close adds two codes.
  std::array<std::uint16_t, 2 * RUN_BYTES> staged_codes;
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
    const std::uint8_t* const end = state->input_block.data() + got;
    for (const std::uint8_t* run = state->input_block.data(); run != end;) {
      const std::uint8_t* const run_end = run + std::min<std::size_t>(end - run, RUN_BYTES);
      state->consume(run, run_end);
      run = run_end;
    }
    bytes_read += got;
    meter.show_up_to(bytes_read / BYTES_PER_KILOBYTE);
    // Once a write has failed nothing more can be stored, so nothing more is read.
    if (std::ferror(output) != 0) {
      break;
    }
  }
  const status finished = state->finish();
  return (finished == STATUS_OK && std::ferror(input) == 0) ? STATUS_OK : STATUS_FAILED;
}

} // namespace lzw12
