// The codec through the library: fixed vectors, block ends, long strings, and the decoder's
// verdict on streams that break the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chunking.h"
#include "codec/common/lzw.h"
#include "codec_support.h"
#include "data_kinds.h"
#include "reference_model.h"
#include "verify.h"

namespace lzw12::testing {
namespace {

// Checked against the model every way, and compressed to `stored` when given.
void expect_verified(const bytes& input, const bytes* stored = nullptr) {
  EXPECT_EQ(verify(input), "") << "input of " << input.size() << " bytes";
  if (stored != nullptr) {
    EXPECT_EQ(compress_at_once(input).output, *stored);
  }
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
  expect_verified(to_bytes(GetParam().input), &GetParam().stored);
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

TEST(blocks, a_full_block_ends_with_its_byte_code_and_the_reset_code) {
  // Random bytes rarely repeat a pair, so the first block ends early in the input.
  const bytes source = random_bytes(20000, 7);
  const std::size_t block_end = model_encode(source).block_ends.at(0);
  const bytes input(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(block_end));

  const chunked_run compressed = compress_at_once(input);
  ASSERT_EQ(compressed.outcome, result::ok);
  // 3,841 codes: an odd count, so one flushed byte 0F after the FF that RESET_CODE completes.
  ASSERT_EQ(compressed.output.size(), (3 * BLOCK_CODES + 1) / 2);
  EXPECT_EQ(compressed.output[compressed.output.size() - 2], 0xFF);
  EXPECT_EQ(compressed.output.back(), 0x0F);
  expect_verified(input);

  // One byte more starts the next block: an even count, no padding.
  const bytes longer(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(block_end + 1));
  EXPECT_EQ(compress_at_once(longer).output.size(), 3 * (BLOCK_CODES + 1) / 2);
  expect_verified(longer);
}

TEST(blocks, many_blocks_round_trip) {
  expect_verified(random_bytes(300000, 3));
}

TEST(blocks, strings_reused_long_after_they_were_written) {
  // A long run grows strings of up to thousands of bytes in one block; "qj" is defined at the
  // start and used again megabytes later, when its first copy has long left memory.
  std::string text = "qjqj";
  text.append(2'500'000, 'a');
  text += "qjqj";
  const bytes input = to_bytes(text);
  ASSERT_EQ(model_encode(input).block_ends.size(), 0U) << "all of it in one block";
  expect_verified(input);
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

// The same verdict and bytes through the one-shot form and the streaming calls handed one
// byte at a time.
TEST_P(decoder_streams, decode_or_fail_safely) {
  const bytes stream = pack_codes(GetParam().codes);
  const bytes expected = to_bytes(GetParam().output);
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
        // What an empty input compresses to.
        stream_case{"no_code_at_all", {}, result::ok, ""},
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

// Ends that no compressor writes: a cut at every offset of a stream that crosses a block end,
// a byte added after an even or an odd number of codes, padding bits set. The library gives
// the model's verdict and bytes, every whole code decoded first, in one piece and byte by byte.
TEST(faults, an_end_that_no_compressor_writes_is_its_own_fault) {
  const bytes plain = random_bytes(6000, 11);
  const bytes packed = compress_at_once(plain).output;
  std::vector<std::pair<std::string, bytes>> streams;
  for (std::size_t cut = 0; cut <= packed.size(); ++cut) {
    streams.emplace_back("cut at " + std::to_string(cut),
                         bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  const bytes even = pack_codes({'a', 'b'});
  const bytes odd = pack_codes({'a'});
  streams.emplace_back("a line break after an even number of codes", even);
  streams.back().second.push_back('\n');
  streams.emplace_back("an odd number of codes", odd);
  streams.emplace_back("a byte after an odd number of codes", odd);
  streams.back().second.push_back(0);
  streams.emplace_back("padding set", bytes{0x61, 0xF0});
  streams.emplace_back("one padding bit set", bytes{0x61, 0x10});
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    const model_decoding model = model_decompress(stream);
    const std::size_t left_bits = stream.size() * 8 % CODE_BITS;
    const bool as_written = left_bits == 0 || (left_bits == 4 && stream.back() < 0x10);
    ASSERT_EQ(verdict_of(model.verdict), stream.size() == 1 ? result::no_code
                                         : as_written       ? result::ok
                                                            : result::bad_end);
    for (const chunked_run& run :
         {decompress_at_once(stream),
          decompress_in_chunks(stream, chunk_sizes({1}), chunk_sizes({1}))}) {
      ASSERT_EQ(run.outcome, verdict_of(model.verdict));
      ASSERT_EQ(run.output, model.output);
    }
    if (name.starts_with("cut")) {
      ASSERT_TRUE(std::equal(model.output.begin(), model.output.end(), plain.begin()));
    }
  }
}

} // namespace
} // namespace lzw12::testing
