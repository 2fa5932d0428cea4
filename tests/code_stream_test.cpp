/*
 * Checks how twelve-bit codes are laid out in bytes, in both directions. Small fixed cases pin the
 * exact bytes or codes, and long random sequences are compared with a separate model and then read
 * back. Reading tests go through read_all_codes, which takes the codes one by one and then again
 * in batches from chunked input, so they also check that both ways agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "codec/common/code_stream.h"
#include "codec_support.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

std::vector<code> read_all_codes(const bytes& content) {
  std::vector<code> codes;
  {
    code_reader reader;
    reader.supply(content.data(), content.size());
    for (code value = reader.read_code(); value != NO_CODE; value = reader.read_code()) {
      codes.push_back(value);
    }
    // The codes are already drained here, so announcing the end must not bring out a leftover part
    // of a code.
    reader.end_input();
    EXPECT_EQ(reader.read_code(), NO_CODE) << "the end stays the end";
  }
  // Reading in batches from chunks of any size gives the same codes: the bits of a code cut
  // between two chunks are kept.
  for (const std::size_t batch_size : {1, 2, 3, 5, 7, 4096}) {
    for (const std::size_t chunk_size : {std::size_t{1}, std::size_t{2}, std::size_t{5},
                                         std::max<std::size_t>(content.size(), 1)}) {
      code_reader reader;
      std::vector<code> batched;
      std::vector<code> batch(batch_size);
      for (std::size_t start = 0; start < content.size(); start += chunk_size) {
        reader.supply(content.data() + start, std::min(chunk_size, content.size() - start));
        // A full batch may mean that more codes are waiting, so only a short one ends the chunk.
        // With three bytes in one chunk, batches of 2 give 2 and then 0 codes, while a batch of 5
        // gives 2 and stops.
        for (std::size_t got = batch_size; got == batch_size;) {
          got = reader.read_codes(batch.data(), batch_size);
          // Only the first `got` entries belong to this call; those after them may be left from an
          // earlier one.
          batched.insert(batched.end(), batch.begin(),
                         batch.begin() + static_cast<std::ptrdiff_t>(got));
        }
        // The reader must have taken in the whole chunk, even bytes that do not complete a code,
        // before the next supply.
        EXPECT_EQ(reader.unread(), 0U);
      }
      EXPECT_EQ(batched, codes) << "batches of " << batch_size << ", chunks of " << chunk_size;
    }
  }
  return codes;
}

struct layout_case {
  const char* name;
  std::vector<code> written; // then the flush
  bytes stored;
};

// GoogleTest finds this by its name and argument types, and shows the case's name in messages.
void PrintTo(const layout_case& c, std::ostream* os) {
  *os << c.name;
}

class code_layout : public ::testing::TestWithParam<layout_case> {};

TEST_P(code_layout, packs_least_significant_bit_first) {
  EXPECT_EQ(pack_codes(GetParam().written), GetParam().stored);
}

// For 97 and 98, 0x061 and 0x062, the first byte is 0x61. The second has the top four bits of 97
// in its low half and the low four of 98 in its high half, 0x20; the third holds the rest of 98,
// 0x06.
INSTANTIATE_TEST_SUITE_P(
    codes, code_layout,
    ::testing::Values(
        layout_case{"nothing", {}, {}}, layout_case{"one_code_padded", {97}, {0x61, 0x00}},
        layout_case{"two_codes_fill_three_bytes", {97, 98}, {0x61, 0x20, 0x06}},
        layout_case{"all_twelve_bits", {0xABC, 0x123}, {0xBC, 0x3A, 0x12}},
        // RESET_CODE with nothing pending: a whole FF byte, then four bits for the flush.
        layout_case{"reset_on_even", {RESET_CODE}, {0xFF, 0x0F}},
        // With four bits pending it tops up that byte and then writes FF.
        layout_case{"reset_on_odd", {97, RESET_CODE}, {0x61, 0xF0, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// A new stream drops the four pending bits of 97 without writing them.
TEST(code_writer, a_clear_drops_pending_bits) {
  bytes stored(packed_room(2));
  code_writer writer;
  writer.set_target(stored.data());
  writer.write_code(97);
  writer.clear();
  writer.write_code(98);
  writer.flush();
  // target() has moved past the last byte written, so the difference is the stored length.
  stored.resize(static_cast<std::size_t>(writer.target() - stored.data()));
  // 0x61 was written before the clear, and 98 then starts on a fresh byte. Without the clear the
  // bytes would be 61 20 06.
  EXPECT_EQ(stored, (bytes{0x61, 0x62, 0x00}));
}

TEST(code_stream, many_codes_match_the_bitwise_model_across_buffer_refills) {
  // The fixed seed repeats the same sequence on each run, and the range includes RESET_CODE
  // itself.
  std::mt19937 generator(12);
  std::uniform_int_distribution<code> any_code(0, RESET_CODE);
  // An odd and an even count: 100001 codes end in half a byte that the flush pads, making 150002
  // bytes, while 100000 fill exactly 150000.
  for (const std::size_t count : {std::size_t{100001}, std::size_t{100000}}) {
    std::vector<code> codes(count);
    std::generate(codes.begin(), codes.end(), [&] { return any_code(generator); });
    const bytes packed = pack_codes(codes);
    EXPECT_EQ(packed, model_pack(codes));
    EXPECT_EQ(read_all_codes(packed), codes);
  }
}

struct reading_case {
  const char* name;
  bytes stored;
  std::vector<code> codes;
};

void PrintTo(const reading_case& c, std::ostream* os) {
  *os << c.name;
}

class code_reading : public ::testing::TestWithParam<reading_case> {};

TEST_P(code_reading, drops_an_incomplete_last_code) {
  EXPECT_EQ(read_all_codes(GetParam().stored), GetParam().codes);
}

// Leftover bits give no code: one byte has only 8 of the 12 needed, and four bytes hold two codes
// with 8 bits over.
INSTANTIATE_TEST_SUITE_P(
    files, code_reading,
    ::testing::Values(reading_case{"empty", {}, {}},
                      reading_case{"one_byte_is_under_twelve_bits", {0x61}, {}},
                      reading_case{"padded_odd_count", {0x61, 0x00}, {97}},
                      reading_case{"three_bytes_two_codes", {0x61, 0x20, 0x06}, {97, 98}},
                      reading_case{"four_bytes_two_codes", {0x61, 0x20, 0x06, 0xFF}, {97, 98}},
                      reading_case{"reset_code", {0xFF, 0x0F}, {RESET_CODE}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lzw12::testing
