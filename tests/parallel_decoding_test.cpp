// The command decodes the pieces of a stream between its fresh starts side by side. Whatever
// the stream, the result must be one decoder's: the same bytes, the same verdict, the same
// progress count, wherever the pieces are cut.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codec_support.h"
#include "lzw12/lzw12.hpp"

namespace lzw12::testing {
namespace {

// Four of the compressor's fresh starts, the command's unit of work.
constexpr std::size_t PIECE = 4 * split_bytes;

struct one_decoder_run {
  result outcome = result::ok;
  bytes output;
  std::uint64_t counted = 0;
};

one_decoder_run one_decoder(const bytes& stream) {
  decoder unpacker;
  one_decoder_run run;
  std::vector<std::byte> room(std::size_t{1} << 16);
  std::span<const std::byte> rest(reinterpret_cast<const std::byte*>(stream.data()), stream.size());
  const auto keep = [&run, &room](std::size_t produced) {
    const auto* const start = reinterpret_cast<const std::uint8_t*>(room.data());
    run.output.insert(run.output.end(), start, start + produced);
  };
  step done{};
  while (done.outcome == result::ok && (!rest.empty() || done.produced == room.size())) {
    done = unpacker.decompress(rest, room);
    keep(done.produced);
    rest = rest.subspan(done.consumed);
  }
  while (done.outcome == result::ok || done.outcome == result::output_full) {
    done = unpacker.finish(room);
    keep(done.produced);
    if (done.outcome != result::output_full) {
      break;
    }
  }
  run.outcome = done.outcome;
  run.counted = unpacker.codes_counted();
  return run;
}

// How far the progress lines counted.
std::uint64_t lines_in(const std::string& progress) {
  std::uint64_t lines = 0;
  for (std::size_t at = progress.find("Kb"); at != std::string::npos;
       at = progress.find("Kb", at + 1)) {
    ++lines;
  }
  return lines;
}

void expect_one_decoders_result(const codec_run& run, const bytes& stream) {
  const one_decoder_run expected = one_decoder(stream);
  EXPECT_EQ(run.result, expected.outcome == result::ok ? STATUS_OK : STATUS_FAILED);
  EXPECT_EQ(run.output.size(), expected.output.size());
  EXPECT_TRUE(run.output == expected.output);
  EXPECT_EQ(lines_in(run.progress), expected.counted / 682);
}

// Codes a decoder accepts: each block `lengths[i]` codes long (a first code below 256, then
// codes up to the next free entry), each but the last closed by RESET_CODE, full or not.
std::vector<code> blocks_of(std::mt19937& random, const std::vector<int>& lengths) {
  std::vector<code> codes;
  for (std::size_t block = 0; block < lengths.size(); ++block) {
    codes.push_back(static_cast<code>(random() % FIRST_NEW_CODE));
    for (int i = 1; i < lengths[block]; ++i) {
      codes.push_back(static_cast<code>(random() % (FIRST_NEW_CODE + i)));
    }
    if (block + 1 < lengths.size()) {
      codes.push_back(RESET_CODE);
    }
  }
  return codes;
}

struct stream_case {
  const char* name;
  bytes stream;
};

void PrintTo(const stream_case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<stream_case> stream_cases() {
  std::mt19937 random(11);
  constexpr int FULL = BLOCK_CODES - 1; // a full block's codes before RESET_CODE
  std::vector<stream_case> cases;

  bytes plain = random_bytes(random, 150000);
  for (std::size_t i = 0; i < 300000; ++i) {
    plain.push_back(static_cast<std::uint8_t>("the quick brown fox "[random() % 20]));
  }
  const bytes compressed = run_compress(plain).output; // some seven pieces
  cases.push_back({"the_compressors_stream", compressed});
  for (const std::size_t cut : {PIECE - 1, PIECE, PIECE + 1, 2 * PIECE + 2}) {
    cases.push_back(
        {"cut", bytes(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(cut))});
  }

  // Full blocks only, ending right after the fresh start that ends the second piece.
  cases.push_back({"ends_at_a_fresh_start", pack_codes(blocks_of(random, std::vector(9, FULL)))});
  const std::vector<code> ending = blocks_of(random, std::vector(9, FULL));
  cases.push_back(
      {"ends_at_a_fresh_start", pack_codes(std::vector<code>(ending.begin(), ending.end() - 1))});

  // Blocks closed early, at random: the pieces' cuts seldom meet a fresh start.
  std::vector<int> early(60);
  for (int& length : early) {
    length = 1 + static_cast<int>(random() % FULL);
  }
  cases.push_back({"blocks_closed_early", pack_codes(blocks_of(random, early))});
  // Blocks closed early that still meet the first cut with a fresh start: 30 of 1,001 codes
  // and one of 698 are the 30,728 codes before it.
  std::vector<int> meeting(30, 1000);
  meeting.push_back(697);
  meeting.insert(meeting.end(), 20, FULL);
  cases.push_back({"early_blocks_meeting_a_cut", pack_codes(blocks_of(random, meeting))});

  // Faults in a later piece: a code above the next entry, and a full table not reset where a
  // piece ends.
  std::vector<code> faulty = blocks_of(random, std::vector(20, FULL));
  faulty[std::size_t{10} * BLOCK_CODES + 50] = TABLE_CAPACITY - 1;
  cases.push_back({"code_above_the_next_entry", pack_codes(faulty)});
  std::vector<code> unreset = blocks_of(random, std::vector(20, FULL));
  unreset[std::size_t{8} * BLOCK_CODES - 1] = 'a';
  cases.push_back({"full_table_not_reset_at_a_cut", pack_codes(unreset)});
  std::vector<code> late_start = blocks_of(random, std::vector(20, FULL));
  late_start[std::size_t{12} * BLOCK_CODES] = FIRST_NEW_CODE;
  cases.push_back({"block_starting_with_an_entry", pack_codes(late_start)});
  return cases;
}

class parallel_decoding : public ::testing::TestWithParam<stream_case> {};

TEST_P(parallel_decoding, gives_what_one_decoder_gives) {
  const bytes& stream = GetParam().stream;
  expect_one_decoders_result(run_decompress(stream), stream);
}

// A pipe's reads end anywhere, so pieces end there too and go on with the same decoder.
TEST_P(parallel_decoding, gives_what_one_decoder_gives_through_a_slow_pipe) {
  const bytes& stream = GetParam().stream;
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  std::thread feeder([&stream, write_end = ends[1]] {
    std::mt19937 random(3);
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t size = std::min<std::size_t>(1 + random() % 9000, stream.size() - at);
      if (write(write_end, stream.data() + at, size) != static_cast<ssize_t>(size)) {
        break;
      }
      at += size;
      if (random() % 4 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    close(write_end);
  });
  const file_handle in(fdopen(ends[0], "rb"));
  const file_handle out(std::tmpfile());
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* progress = open_memstream(&text, &size);
  const status result = decompress_stream(in.get(), out.get(), progress);
  feeder.join();
  std::fclose(progress);
  const codec_run run{result, content_of(out.get()), std::string(text, size)};
  std::free(text);
  expect_one_decoders_result(run, stream);
}

// Streams of random shape: tables closed early or full, the odd code that breaks the stream,
// cut at any length.
TEST(parallel_decoding_of, random_streams_gives_what_one_decoder_gives) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 40; ++round) {
    std::vector<int> lengths(8 + random() % 40);
    for (int& length : lengths) {
      length =
          random() % 3 == 0 ? 1 + static_cast<int>(random() % (BLOCK_CODES - 1)) : BLOCK_CODES - 1;
    }
    std::vector<code> codes = blocks_of(random, lengths);
    if (random() % 2 == 0) {
      codes[random() % codes.size()] = static_cast<code>(random() % (RESET_CODE + 1));
    }
    bytes stream = pack_codes(codes);
    stream.resize(stream.size() - random() % std::min<std::size_t>(stream.size(), PIECE));
    SCOPED_TRACE("round " + std::to_string(round));
    expect_one_decoders_result(run_decompress(stream), stream);
  }
}

// On a single processor the pieces are decoded on the caller's thread, one after another.
TEST_P(parallel_decoding, gives_what_one_decoder_gives_on_one_processor) {
  const bytes& stream = GetParam().stream;
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &all)) {
      CPU_SET(processor, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const codec_run run = run_decompress(stream);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  expect_one_decoders_result(run, stream);
}

INSTANTIATE_TEST_SUITE_P(streams, parallel_decoding, ::testing::ValuesIn(stream_cases()),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

} // namespace
} // namespace lzw12::testing
