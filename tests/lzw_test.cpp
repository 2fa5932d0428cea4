#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "chunking.h"
#include "codec/lzw.h"
#include "codec_support.h"
#include "front_end/progress_meter.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

// Compresses, checks the stored bytes if given, and checks that they decompress to the input.
void expect_round_trip(const bytes& input, const bytes* stored = nullptr) {
  const codec_run compressed = run_compress(input);
  ASSERT_EQ(compressed.result, STATUS_OK);
  if (stored != nullptr) {
    EXPECT_EQ(compressed.output, *stored);
  }
  const codec_run restored = run_decompress(compressed.output);
  ASSERT_EQ(restored.result, STATUS_OK);
  EXPECT_TRUE(restored.output == input) << "input of " << input.size() << " bytes";
}

struct vector_case {
  const char* name;
  std::string input;
  bytes stored;
};

void PrintTo(const vector_case& c, std::ostream* os) {
  *os << c.name;
}

class codec_vectors : public ::testing::TestWithParam<vector_case> {};

TEST_P(codec_vectors, compress_to_these_bytes_and_back) {
  expect_round_trip(to_bytes(GetParam().input), &GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    inputs, codec_vectors,
    ::testing::Values(
        vector_case{"empty", "", {}}, vector_case{"a", "a", {0x61, 0x00}},
        vector_case{"ab", "ab", {0x61, 0x20, 0x06}}, vector_case{"aaa", "aaa", {0x61, 0x00, 0x10}},
        // 97 98 256 258 257 260
        vector_case{"abab", "abababababab", {0x61, 0x20, 0x06, 0x00, 0x21, 0x10, 0x01, 0x41, 0x10}},
        // 97 256 257 258: the last three are each the entry being defined
        vector_case{"ten_a", "aaaaaaaaaa", {0x61, 0x00, 0x10, 0x01, 0x21, 0x10}}),
    [](const auto& info) { return std::string(info.param.name); });

bytes seeded_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  return random_bytes(random, size);
}

TEST(blocks, a_full_block_ends_with_its_byte_code_and_the_reset_code) {
  // Random bytes rarely repeat a pair, so the first block ends early in the input.
  const bytes source = seeded_bytes(20000, 7);
  const std::size_t block_end = model_encode(source).block_ends.at(0);
  const bytes input(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(block_end));

  const codec_run compressed = run_compress(input);
  ASSERT_EQ(compressed.result, STATUS_OK);
  // 3,841 codes: an odd count, so one flushed byte 0F after the FF that RESET_CODE completes.
  ASSERT_EQ(compressed.output.size(), (3 * BLOCK_CODES + 1) / 2);
  EXPECT_EQ(compressed.output[compressed.output.size() - 2], 0xFF);
  EXPECT_EQ(compressed.output.back(), 0x0F);
  expect_round_trip(input);

  // One byte more starts the next block: an even count, no padding.
  const bytes longer(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(block_end + 1));
  EXPECT_EQ(run_compress(longer).output.size(), 3 * (BLOCK_CODES + 1) / 2);
  expect_round_trip(longer);
}

TEST(blocks, many_blocks_round_trip) {
  expect_round_trip(seeded_bytes(300000, 3));
}

TEST(blocks, strings_reused_long_after_they_were_written) {
  // A long run grows strings of up to thousands of bytes in one block; "qj" is defined at the
  // start and used again megabytes later, when its first copy has long left memory.
  std::string text = "qjqj";
  text.append(2'500'000, 'a');
  text += "qjqj";
  const bytes input = to_bytes(text);
  ASSERT_EQ(model_encode(input).block_ends.size(), 0U) << "all of it in one block";
  expect_round_trip(input);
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

struct stream_case {
  const char* name;
  std::vector<code> codes;
  result verdict;
  std::string output; // what decoded before the end or the fault
};

void PrintTo(const stream_case& c, std::ostream* os) {
  *os << c.name;
}

class decoder_streams : public ::testing::TestWithParam<stream_case> {};

// The same verdict and bytes through the command's file side, the one-shot form, and the
// streaming calls handed one byte at a time.
TEST_P(decoder_streams, decode_or_fail_safely) {
  const bytes stream = pack_codes(GetParam().codes);
  const bytes expected = to_bytes(GetParam().output);
  const codec_run run = run_decompress(stream);
  // The command takes an empty stream for what an empty input compresses to.
  const bool decodes = GetParam().verdict == result::ok || stream.empty();
  EXPECT_EQ(run.result, decodes ? STATUS_OK : STATUS_FAILED);
  EXPECT_EQ(run.output, expected);
  const chunked_run at_once = decompress_at_once(stream);
  EXPECT_EQ(at_once.outcome, GetParam().verdict);
  EXPECT_EQ(at_once.output, expected);
  const chunked_run by_bytes = decompress_in_chunks(stream, chunk_sizes({1}), chunk_sizes({1}));
  EXPECT_EQ(by_bytes.outcome, GetParam().verdict);
  EXPECT_EQ(by_bytes.output, expected);
}

std::vector<code> full_block_then(code last) {
  // A block but its RESET_CODE: each code after the first defines an entry, 256 to 4094.
  std::vector<code> codes(BLOCK_CODES - 1, 'a');
  codes.push_back(last);
  return codes;
}

INSTANTIATE_TEST_SUITE_P(
    codes, decoder_streams,
    ::testing::Values(
        stream_case{"no_code_at_all", {}, result::no_code, ""},
        // The first code of a stream must be a single byte.
        stream_case{"starts_with_an_entry", {256}, result::malformed, ""},
        stream_case{"starts_with_reset", {RESET_CODE}, result::malformed, ""},
        // ...and so must the first code after RESET_CODE.
        stream_case{"entry_after_reset", {'a', RESET_CODE, 256}, result::malformed, "a"},
        // After 'a' the next free entry is 256; 257 is not defined yet.
        stream_case{"code_above_next_free", {'a', 257}, result::malformed, "a"},
        // A full table takes nothing but RESET_CODE.
        stream_case{"code_after_full_table", full_block_then('a'), result::malformed,
                    std::string(BLOCK_CODES - 1, 'a')},
        stream_case{"reset_after_full_table", full_block_then(RESET_CODE), result::ok,
                    std::string(BLOCK_CODES - 1, 'a')},
        // RESET_CODE before the table is full starts a fresh table all the same.
        stream_case{"early_reset", {'a', 'b', RESET_CODE, 'c', 256}, result::ok, "abccc"},
        stream_case{"ends_after_reset", {'a', RESET_CODE}, result::ok, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(faults, a_compressed_file_cut_anywhere_gives_a_prefix_of_the_input) {
  // Long enough to cross a block boundary, so some cuts fall around RESET_CODE.
  const bytes plain = seeded_bytes(6000, 11);
  const bytes packed = run_compress(plain).output;
  for (std::size_t cut = 0; cut <= packed.size(); ++cut) {
    const codec_run run =
        run_decompress(bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)));
    // One byte holds no whole code; no bytes at all are an empty stream.
    ASSERT_EQ(run.result, cut == 1 ? STATUS_FAILED : STATUS_OK) << "cut at " << cut;
    ASSERT_LE(run.output.size(), plain.size());
    ASSERT_TRUE(std::equal(run.output.begin(), run.output.end(), plain.begin()))
        << "cut at " << cut;
  }
}

// The operation fails, and says on which side and why.
TEST(faults, a_failing_input_or_output_fails_the_operation) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows opens no directory as a stream and has no /dev/full";
#endif
  const bytes plain = seeded_bytes(5000, 1);
  const bytes compressed = run_compress(plain).output;
  using operation_type = status (*)(std::FILE*, std::FILE*, std::FILE*, failure*);
  const std::pair<operation_type, const bytes*> cases[] = {{compress_stream, &plain},
                                                           {decompress_stream, &compressed}};
  for (const auto& [operation, input] : cases) {
    const file_handle directory(std::fopen(".", "rb"));
    const file_handle sink = scratch_file();
    failure why;
    EXPECT_EQ(operation(directory.get(), sink.get(), nullptr, &why), STATUS_FAILED);
    EXPECT_EQ(why.where, failure::side::input);
    EXPECT_EQ(why.error, EISDIR);

    const file_handle source = file_holding(*input);
    const file_handle full(std::fopen("/dev/full", "wb"));
    EXPECT_EQ(operation(source.get(), full.get(), nullptr, &why), STATUS_FAILED);
    EXPECT_EQ(why.where, failure::side::output);
    EXPECT_EQ(why.error, ENOSPC);
  }
}

} // namespace
} // namespace lzw12::testing
