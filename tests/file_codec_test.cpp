// The command's file side of the codec: what it writes and prints over an open stream, and
// how it fails when a side fails or the stream breaks.
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "chunking.h"
#include "codec_support.h"
#include "data_kinds.h"
#include "file_support.h"
#include "front_end/progress_meter.h"

namespace lzw12::testing {
namespace {

// Over many blocks of reading and writing, the library's bytes each way.
TEST(file_side, gives_the_library_bytes_over_many_reads) {
  generator64 random(5);
  const bytes plain = generate(data_kind::words, random, std::size_t{5} << 20);
  const codec_run compressed = run_compress(plain);
  ASSERT_EQ(compressed.result, STATUS_OK);
  EXPECT_TRUE(compressed.output == compress_at_once(plain).output);
  const codec_run restored = run_decompress(compressed.output);
  ASSERT_EQ(restored.result, STATUS_OK);
  EXPECT_TRUE(restored.output == plain);
}

// An empty stream is what an empty input compresses to, and decodes to nothing; a stream with
// no whole code, or one the compressor does not make, fails once what decoded before the fault
// is written.
TEST(file_side, a_broken_stream_fails_and_keeps_what_decoded_before_it) {
  const struct {
    bytes stream;
    status result;
    std::string output;
  } cases[] = {
      {{}, STATUS_OK, ""},
      {{0x61}, STATUS_FAILED, ""},
      {pack_codes({'a', 'b'}), STATUS_OK, "ab"},
      {pack_codes({'a', 257}), STATUS_FAILED, "a"},
      {pack_codes({'a', RESET_CODE}), STATUS_OK, "a"},
  };
  for (const auto& c : cases) {
    const codec_run run = run_decompress(c.stream);
    EXPECT_EQ(run.result, c.result) << c.output;
    EXPECT_EQ(run.output, to_bytes(c.output));
  }
}

TEST(progress, compression_shows_a_line_per_kilobyte_read) {
  EXPECT_EQ(run_compress(bytes(1023, 'x')).progress, "");
  const std::string line_end(28, '\r');
  EXPECT_EQ(run_compress(bytes(1024, 'x')).progress, "         1 Kb compressed..." + line_end);
  EXPECT_EQ(run_compress(bytes(2 * 1024 + 5, 'x')).progress,
            "         1 Kb compressed..." + line_end + "         2 Kb compressed..." + line_end);
}

TEST(progress, counts_beyond_32_bits_print_whole) {
  const file_handle console = scratch_file();
  print_progress_line(console.get(), "compressed", 4'294'967'297ULL);
  print_progress_line(console.get(), "decompressed", 12'345'678'901'234ULL);
  const bytes text = content_of(console.get());
  const std::string line_end(28, '\r');
  EXPECT_EQ(std::string(text.begin(), text.end()), "4294967297 Kb compressed..." + line_end +
                                                       "12345678901234 Kb decompressed..." +
                                                       line_end);
}

TEST(progress, decompression_shows_a_line_per_682_codes_after_the_first) {
  const std::string line = "         1 Kb decompressed..." + std::string(28, '\r');
  std::vector<code> codes(682, 'a');
  EXPECT_EQ(run_decompress(pack_codes(codes)).progress, "") << "681 counted";
  codes.push_back('a');
  EXPECT_EQ(run_decompress(pack_codes(codes)).progress, line);
  // After RESET_CODE the next read counts even when it finds the end: 680 + reset + end.
  std::vector<code> ends_after_reset(681, 'a');
  ends_after_reset.push_back(RESET_CODE);
  const codec_run run = run_decompress(pack_codes(ends_after_reset));
  EXPECT_EQ(run.result, STATUS_OK);
  EXPECT_EQ(run.progress, line);
  // A code that breaks the stream is counted before it is refused: 681 + 1.
  std::vector<code> ends_in_fault(682, 'a');
  ends_in_fault.push_back(4000);
  const codec_run faulty = run_decompress(pack_codes(ends_in_fault));
  EXPECT_EQ(faulty.result, STATUS_FAILED);
  EXPECT_EQ(faulty.progress, line);
}

// The operation fails, and says on which side and why.
TEST(faults, a_failing_input_or_output_fails_the_operation) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows opens no directory as a stream and has no /dev/full";
#endif
  const bytes plain = random_bytes(5000, 1);
  const bytes compressed = run_compress(plain).output;
  using operation_type = verdict (*)(const input_file&, std::FILE*, std::FILE*);
  const std::pair<operation_type, const bytes*> cases[] = {{compress_stream, &plain},
                                                           {decompress_stream, &compressed}};
  for (const auto& [operation, input] : cases) {
    const input_file directory(platform::open_for_reading("."));
    const file_handle sink = scratch_file();
    verdict why = operation(directory, sink.get(), nullptr);
    EXPECT_FALSE(why.succeeded());
    EXPECT_EQ(why.where, verdict::side::input);
    EXPECT_EQ(why.error, EISDIR);

    const file_handle source = file_holding(*input);
    const file_handle full(std::fopen("/dev/full", "wb"));
    why = operation(input_over(source.get()), full.get(), nullptr);
    EXPECT_FALSE(why.succeeded());
    EXPECT_EQ(why.where, verdict::side::output);
    EXPECT_EQ(why.error, ENOSPC);
  }
}

} // namespace
} // namespace lzw12::testing
