// The parallel encoder: its streams keep the block rules, decode (by the model and the
// library) to the input, and are the same bytes for any number of threads, in one call or in
// pieces of whole chunks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "block_rules.h"
#include "chunking.h"
#include "data_kinds.h"
#include "lzw12/lzw12.h"
#include "lzw12/lzw12.hpp"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

constexpr std::size_t BLOCK = LZW12_BLOCK_BYTES;

bytes parallel_stream(const bytes& input, unsigned threads, std::size_t chunk,
                      bool joinable = false) {
  std::vector<std::byte> packed;
  EXPECT_EQ(compress_parallel(std::as_bytes(std::span(input)), packed, threads, chunk, joinable),
            result::ok);
  const auto* const start = reinterpret_cast<const std::uint8_t*>(packed.data());
  return {start, start + packed.size()};
}

struct parallel_case {
  const char* name;
  bytes input;
  std::size_t chunk;
};

void PrintTo(const parallel_case& c, std::ostream* os) {
  *os << c.name;
}

bytes of_kind(data_kind kind, std::size_t size, std::uint64_t seed) {
  generator64 random(seed);
  return generate(kind, random, size);
}

// Random data fills a block with barely more than its codes; zeros fill one with millions of
// bytes; pairs_once with exactly one byte a code; chunks of one block and of a few, inputs of
// whole chunks, with a last chunk of one byte, and of two.
std::vector<parallel_case> parallel_cases() {
  std::vector<parallel_case> cases = {
      {"empty", {}, 0},
      {"one_byte", {'a'}, BLOCK},
      {"under_a_chunk", of_kind(data_kind::words, 1000, 1), BLOCK},
      {"random_in_one_block_chunks", of_kind(data_kind::uniform_bytes, 20 * BLOCK, 2), BLOCK},
      {"random_in_three_block_chunks", of_kind(data_kind::uniform_bytes, 40 * BLOCK + 7, 3),
       3 * BLOCK},
      {"zeros_in_one_block_chunks", bytes(9 * BLOCK, 0), BLOCK},
      {"zeros_default_chunks", bytes(3 * LZW12_CHUNK_BYTES + 1, 0), 0},
      {"pairs_once_whole_chunks", of_kind(data_kind::pairs_once, 12 * BLOCK, 4), 2 * BLOCK},
      {"text_last_chunk_of_one_byte", of_kind(data_kind::words, 30 * BLOCK + 1, 5), 5 * BLOCK},
      {"random_last_chunk_of_two_bytes", of_kind(data_kind::uniform_bytes, 3 * BLOCK + 2, 15),
       BLOCK},
      {"pairs_once_last_chunk_of_one_byte", of_kind(data_kind::pairs_once, 3 * BLOCK + 1, 16),
       BLOCK},
      {"chunk_size_rounded_up", of_kind(data_kind::records, 50 * BLOCK, 6), BLOCK + 1},
  };
  for (const data_kind kind : ALL_DATA_KINDS) {
    cases.push_back({name_of(kind).data(), of_kind(kind, 64 * BLOCK + 100, 7), 4 * BLOCK});
  }
  return cases;
}

// The stream of `c.input` given to one encoder in pieces of whole chunks, as a file is read:
// `growing`, one chunk, then two, three and so on, with an empty piece after each; otherwise a
// chunk at a time. Then the rest as the stream's end, empty where the chunks took it all.
bytes in_pieces(const parallel_case& c, bool joinable, bool growing) {
  parallel_encoder packer(3, c.chunk, joinable);
  std::vector<std::byte> pieces;
  const std::span<const std::byte> all = std::as_bytes(std::span(c.input));
  std::size_t at = 0;
  for (std::size_t chunks = 1; all.size() - at >= chunks * packer.chunk_bytes();
       chunks += growing ? 1 : 0) {
    EXPECT_EQ(packer.compress(all.subspan(at, chunks * packer.chunk_bytes()), false, pieces),
              result::ok);
    if (growing) {
      EXPECT_EQ(packer.compress({}, false, pieces), result::ok);
    }
    at += chunks * packer.chunk_bytes();
  }
  EXPECT_EQ(packer.compress(all.subspan(at), true, pieces), result::ok);
  const auto* const start = reinterpret_cast<const std::uint8_t*>(pieces.data());
  return {start, start + pieces.size()};
}

class parallel : public ::testing::TestWithParam<parallel_case> {};

TEST_P(parallel, keeps_the_block_rules_and_decodes_the_same_for_any_threads) {
  const parallel_case& c = GetParam();
  const bytes stream = parallel_stream(c.input, 1, c.chunk);
  EXPECT_EQ(block_rule_fault(stream), "");
  const model_decoding model = model_decompress(stream);
  EXPECT_EQ(model.verdict, model_verdict::decoded);
  EXPECT_TRUE(model.output == c.input);
  const chunked_run restored = decompress_at_once(stream);
  EXPECT_EQ(restored.outcome, result::ok);
  EXPECT_TRUE(restored.output == c.input);
  EXPECT_LE(stream.size(), compress_bound(c.input.size()));
  for (const unsigned threads : {2U, 3U, 8U}) {
    EXPECT_TRUE(parallel_stream(c.input, threads, c.chunk) == stream) << threads << " threads";
  }
  EXPECT_TRUE(in_pieces(c, false, true) == stream);
  EXPECT_TRUE(in_pieces(c, false, false) == stream);
}

// Joinable: the stream ends at a split point, its blocks closed early only at its end, and
// another stream after it decodes on from there; the same bytes for any number of threads.
TEST_P(parallel, joinable_streams_end_at_a_split_point_and_join) {
  const parallel_case& c = GetParam();
  const bytes stream = parallel_stream(c.input, 1, c.chunk, true);
  EXPECT_EQ(joinable_rule_fault(stream), "");
  EXPECT_LE(stream.size(), compress_bound(c.input.size()) + LZW12_JOINABLE_EXTRA_BYTES);
  for (const unsigned threads : {2U, 8U}) {
    EXPECT_TRUE(parallel_stream(c.input, threads, c.chunk, true) == stream) << threads;
  }
  EXPECT_TRUE(in_pieces(c, true, true) == stream);
  EXPECT_TRUE(in_pieces(c, true, false) == stream);
  const bytes tail = of_kind(data_kind::words, std::size_t{3} * LZW12_SPLIT_BYTES, 9);
  const bytes tail_stream = compress_at_once(tail).output;
  bytes joined = stream;
  joined.insert(joined.end(), tail_stream.begin(), tail_stream.end());
  bytes expected = c.input;
  expected.insert(expected.end(), tail.begin(), tail.end());
  const model_decoding model = model_decompress(joined);
  EXPECT_EQ(model.verdict, model_verdict::decoded);
  EXPECT_TRUE(model.output == expected);
  const chunked_run restored = decompress_at_once(joined);
  EXPECT_EQ(restored.outcome, result::ok);
  EXPECT_TRUE(restored.output == expected);
}

INSTANTIATE_TEST_SUITE_P(inputs, parallel, ::testing::ValuesIn(parallel_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The one-thread stream keeps the rules too: the checker finds no fault the writer never makes.
TEST(block_rules, hold_for_the_one_thread_stream_and_catch_an_early_reset) {
  const bytes text = of_kind(data_kind::words, 40 * BLOCK, 8);
  EXPECT_EQ(block_rule_fault(compress_at_once(text).output), "");
  EXPECT_NE(block_rule_fault(model_pack({'a', 'b', RESET_CODE, 'c'})), "");
  EXPECT_NE(block_rule_fault(model_pack({FIRST_NEW_CODE})), "");
}

// The one-thread stream with a joinable end, where the last table is full and where it must
// be closed early: an odd count of codes made even by splitting a string, by a last byte as a
// block of its own, and by the byte before it too, or by the last byte of a full block.
TEST(joinable, the_one_thread_stream_ends_at_a_split_point) {
  const bytes one_block = of_kind(data_kind::pairs_once, BLOCK, 10);
  bytes block_and_byte = one_block;
  block_and_byte.push_back('x');
  const std::vector<bytes> inputs = {
      {},
      one_block, // a full block, and no room for a second
      {'a'},
      {'a', 'b'},
      {'a', 'a', 'a'},
      block_and_byte,
      of_kind(data_kind::words, 100000, 11),
      of_kind(data_kind::uniform_bytes, 100000, 12),
      bytes(5'000'000, 0),
  };
  for (const bytes& input : inputs) {
    std::vector<std::byte> packed;
    ASSERT_EQ(compress_joinable(std::as_bytes(std::span(input)), packed), result::ok);
    const auto* const start = reinterpret_cast<const std::uint8_t*>(packed.data());
    const bytes stream(start, start + packed.size());
    EXPECT_EQ(joinable_rule_fault(stream), "") << input.size() << " bytes";
    bytes twice = stream;
    twice.insert(twice.end(), stream.begin(), stream.end());
    bytes expected = input;
    expected.insert(expected.end(), input.begin(), input.end());
    const chunked_run restored = decompress_at_once(twice);
    EXPECT_EQ(restored.outcome, result::ok) << input.size() << " bytes";
    EXPECT_TRUE(restored.output == expected) << input.size() << " bytes";
    EXPECT_TRUE(model_decompress(twice).output == expected) << input.size() << " bytes";
  }
}

// The parallel decoder gives the one decoder's bytes and outcome: on the one-thread, the
// parallel and joined streams, and where a fault or a bad end lies in any part of them.
TEST(parallel_decoder, gives_the_one_decoders_bytes_and_outcome) {
  const bytes random_data = of_kind(data_kind::uniform_bytes, 5'000'000, 13);
  const bytes text = of_kind(data_kind::words, 12'000'000, 14);
  const bytes one_thread = compress_at_once(random_data).output;
  const bytes chunked = parallel_stream(text, 4, 0);
  bytes joined = parallel_stream(random_data, 2, 0, true);
  joined.insert(joined.end(), chunked.begin(), chunked.end());
  const auto flipped = [](bytes stream, std::size_t at) {
    stream[at] ^= 0x5A;
    return stream;
  };
  const auto cut = [](bytes stream, std::ptrdiff_t drop) {
    stream.erase(stream.end() - drop, stream.end());
    return stream;
  };
  const std::vector<std::pair<const char*, bytes>> streams = {
      {"empty", {}},
      {"one byte", {0x61}},
      {"one-thread", one_thread},
      {"chunked", chunked},
      {"joined", joined},
      {"a fault early", flipped(one_thread, 1000)},
      {"a fault in the middle", flipped(chunked, chunked.size() / 2)},
      {"a fault near the end", flipped(joined, joined.size() - 5000)},
      {"cut inside a code", cut(chunked, 2)},
      {"cut after a pair", cut(one_thread, 3)},
  };
  for (const auto& [name, stream] : streams) {
    const chunked_run one = decompress_at_once(stream);
    const std::span<const std::byte> input = std::as_bytes(std::span(stream));
    for (const unsigned threads : {1U, 2U, 3U, 8U}) {
      std::vector<std::byte> output;
      EXPECT_EQ(decompress_parallel(input, output, threads), one.outcome)
          << name << ", " << threads;
      EXPECT_TRUE(std::equal(
          output.begin(), output.end(), reinterpret_cast<const std::byte*>(one.output.data()),
          reinterpret_cast<const std::byte*>(one.output.data() + one.output.size())))
          << name << ", " << threads;
    }
    // Into the caller's room: as the one-thread form into the same room, with room to spare,
    // exactly enough, and a byte short.
    const std::size_t needed = one.output.size();
    std::vector<std::size_t> sizes = {needed + 1, needed};
    if (needed > 0) {
      sizes.push_back(needed - 1);
    }
    for (const std::size_t size : sizes) {
      std::vector<std::uint8_t> room(size);
      std::vector<std::uint8_t> one_room(size);
      std::size_t written = 0;
      std::size_t one_written = 0;
      EXPECT_EQ(lzw12_decompress_parallel(stream.data(), stream.size(), room.data(), room.size(),
                                          &written, 3),
                lzw12_decompress_buffer(stream.data(), stream.size(), one_room.data(),
                                        one_room.size(), &one_written))
          << name << ", room " << size;
      EXPECT_EQ(written, one_written) << name << ", room " << size;
      EXPECT_EQ(room, one_room) << name << ", room " << size;
    }
  }
}

// Chunks still on their way when a stream is dropped: reset() waits for them and starts
// afresh, and an encoder that goes with chunks queued ends its threads (the thread sanitizer
// watches both).
TEST(parallel_encoder, drops_the_chunks_on_their_way_at_reset_and_at_its_end) {
  const bytes input = of_kind(data_kind::words, 40 * BLOCK, 3);
  const std::span<const std::byte> all = std::as_bytes(std::span(input));
  std::vector<std::byte> dropped;
  {
    parallel_encoder going(4, 2 * BLOCK);
    ASSERT_EQ(going.compress(all.first(20 * BLOCK), false, dropped), result::ok);
  }
  parallel_encoder packer(4, 2 * BLOCK);
  ASSERT_EQ(packer.compress(all.first(20 * BLOCK), false, dropped), result::ok);
  packer.reset();
  std::vector<std::byte> packed;
  ASSERT_EQ(packer.compress(all, true, packed), result::ok);
  const auto* const start = reinterpret_cast<const std::uint8_t*>(packed.data());
  EXPECT_TRUE(bytes(start, start + packed.size()) == parallel_stream(input, 1, 2 * BLOCK));
}

TEST(parallel_encoder, refuses_a_piece_of_part_of_a_chunk_and_calls_after_the_last) {
  parallel_encoder packer(2, BLOCK);
  std::vector<std::byte> output;
  const std::vector<std::byte> input(BLOCK + 1);
  EXPECT_EQ(packer.compress(input, false, output), result::bad_call);
  EXPECT_EQ(packer.compress(input, true, output), result::ok);
  EXPECT_EQ(packer.compress(input, true, output), result::bad_call);
  packer.reset();
  std::vector<std::byte> again;
  EXPECT_EQ(packer.compress(input, true, again), result::ok);
  EXPECT_EQ(again, output);

  std::size_t written = 0;
  std::vector<std::byte> room(output.size());
  EXPECT_EQ(lzw12_compress_parallel(input.data(), input.size(), room.data(), room.size(), &written,
                                    2, BLOCK, 0),
            LZW12_OK);
  EXPECT_EQ(room, output);
  EXPECT_EQ(lzw12_compress_parallel(input.data(), input.size(), room.data(), room.size() - 1,
                                    &written, 2, BLOCK, 0),
            LZW12_OUTPUT_FULL);
  EXPECT_EQ(written, room.size() - 1);
}

} // namespace
} // namespace lzw12::testing
