// The fast codec against the plain model, byte for byte, on many generated inputs and on
// well-formed code streams drawn at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "chunking.h"
#include "data_kinds.h"
#include "reference_model.h"
#include "verify.h"

namespace lzw12::testing {
namespace {

using generator = std::mt19937;

// Text and random bytes taken turn about, so the compressor changes its way of matching
// back and forth in the middle of blocks.
bytes mixed_input(generator64& random, std::size_t size) {
  constexpr std::size_t STRETCH = 20000;
  bytes data;
  while (data.size() < size) {
    const data_kind kind =
        (data.size() / STRETCH) % 2 == 0 ? data_kind::words : data_kind::uniform_bytes;
    const bytes stretch = generate(kind, random, STRETCH);
    data.insert(data.end(), stretch.begin(), stretch.end());
  }
  data.resize(size);
  return data;
}

TEST(against_model, generated_inputs) {
  const unsigned seed = test_seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (LZW12_TEST_SEED to run it again)");
  generator64 random(seed);
  verifier reused;
  for (const data_kind kind : ALL_DATA_KINDS) {
    for (const std::size_t size : {0, 1, 2, 3, 100, 4096, 20000, 150000}) {
      EXPECT_EQ(reused.verify(generate(kind, random, size), random), "")
          << name_of(kind) << ", " << size << " bytes";
    }
  }
  for (const std::size_t size : {20000, 150000}) {
    EXPECT_EQ(reused.verify(mixed_input(random, size), random), "") << "mixed, " << size;
  }
}

TEST(against_model, sizes_around_block_boundaries) {
  const unsigned seed = test_seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (LZW12_TEST_SEED to run it again)");
  generator64 random(seed);
  verifier reused;
  for (const data_kind kind : {data_kind::uniform_bytes, data_kind::words}) {
    const bytes source = generate(kind, random, 400000);
    const std::vector<std::size_t> ends = model_encode(source).block_ends;
    ASSERT_GE(ends.size(), 2U);
    for (const std::size_t end : {ends[0], ends[1]}) {
      for (const std::size_t size : {end - 1, end, end + 1}) {
        EXPECT_EQ(
            reused.verify(bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size)),
                          random),
            "")
            << name_of(kind) << ", " << size << " bytes";
      }
    }
  }
}

// Long runs of a byte, 0 or 1, between stretches of random bytes, over more blocks than the
// compressor numbers them by: the runs are matched two bytes a step, and nothing of that may
// carry over from one block to another. A run's strings also crowd one stretch of the index,
// so the random bytes after it find their strings, or room for them, far from home.
TEST(against_model, long_runs_over_many_blocks) {
  generator64 random(12);
  bytes input;
  for (int stretch = 0; stretch < 280; ++stretch) {
    input.insert(input.end(), 20000, static_cast<std::uint8_t>(random() % 2));
    const bytes noise = generate(data_kind::uniform_bytes, random, 4000);
    input.insert(input.end(), noise.begin(), noise.end());
  }
  ASSERT_GT(model_encode(input).block_ends.size(), 256U);
  EXPECT_EQ(verify(input), "");
}

// Well-formed code streams drawn at random, decoded by the codec and by the model. Each code
// after a block's first is the entry being defined (strings grow by one byte), one of the
// newest entries, any older entry of the block, or a single byte, with the row's weights in
// percent. Long strings, and entries used again megabytes after they were written, make the
// decoder's window slide and rebuild strings that have left it.
struct stream_shape {
  const char* name;
  unsigned defining;
  unsigned newest;
  unsigned older;
  int blocks; // full blocks, then half a block
};

void PrintTo(const stream_shape& c, std::ostream* os) {
  *os << c.name;
}

std::vector<code> random_stream(generator& random, const stream_shape& shape) {
  constexpr code NEWEST = 8;
  std::vector<code> codes;
  std::vector<std::size_t> length(TABLE_CAPACITY, 1);
  const auto block = [&](code last_entry) {
    code old = static_cast<code>(random() % FIRST_NEW_CODE);
    codes.push_back(old);
    for (code next_code = FIRST_NEW_CODE; next_code <= last_entry; ++next_code) {
      const unsigned pick = random() % 100;
      const code defined = next_code - FIRST_NEW_CODE; // entries so far
      code value = static_cast<code>(random() % FIRST_NEW_CODE);
      if (pick < shape.defining) {
        value = next_code;
      } else if (pick < shape.defining + shape.newest && defined > 0) {
        value = next_code - 1 - static_cast<code>(random() % std::min(defined, NEWEST));
      } else if (pick < shape.defining + shape.newest + shape.older && defined > 0) {
        value = FIRST_NEW_CODE + static_cast<code>(random() % defined);
      }
      length[next_code] = length[old] + 1;
      codes.push_back(value);
      old = value;
    }
  };
  for (int full = 0; full < shape.blocks; ++full) {
    block(TABLE_CAPACITY - 1);
    codes.push_back(RESET_CODE);
  }
  block((FIRST_NEW_CODE + TABLE_CAPACITY) / 2);
  return codes;
}

class random_streams : public ::testing::TestWithParam<stream_shape> {};

TEST_P(random_streams, decode_as_the_model_does) {
  const unsigned seed = test_seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (LZW12_TEST_SEED to run it again)");
  generator random(seed);
  const std::vector<code> codes = random_stream(random, GetParam());
  const bytes expected = model_decode(codes);
  ASSERT_GT(expected.size(), std::size_t{3} << 20) << "long enough for the window to slide";
  const bytes packed = model_pack(codes);
  const chunked_run at_once = decompress_at_once(packed);
  ASSERT_EQ(at_once.outcome, result::ok);
  ASSERT_TRUE(at_once.output == expected) << at_once.output.size() << " bytes decoded at once";
  const chunked_run in_chunks =
      decompress_in_chunks(packed, chunk_sizes({4093, 1, 70000}), chunk_sizes({65536, 3}));
  ASSERT_EQ(in_chunks.outcome, result::ok);
  ASSERT_TRUE(in_chunks.output == expected) << in_chunks.output.size() << " bytes in chunks";
}

INSTANTIATE_TEST_SUITE_P(shapes, random_streams,
                         ::testing::Values(stream_shape{"strings_growing_by_a_byte", 99, 1, 0, 1},
                                           stream_shape{"newest_entries_again", 60, 35, 5, 16},
                                           stream_shape{"rare_old_entries", 99, 0, 1, 6},
                                           stream_shape{"old_entries_long_after", 98, 0, 2, 6},
                                           stream_shape{"many_old_entries", 95, 0, 5, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lzw12::testing
