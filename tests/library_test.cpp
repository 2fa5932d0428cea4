// The library's interfaces: the same bytes whatever the chunking, in both directions; the C
// binding's answers to bad calls; versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "child_process.h"
#include "chunking.h"
#include "codec_support.h"
#include "data_kinds.h"
#include "lzw12/lzw12.h"
#include "reference_model.h"
#include "verify.h"

namespace lzw12::testing {
namespace {

struct chunking_case {
  const char* name;
  std::vector<std::size_t> input_sizes;
  std::vector<std::size_t> output_sizes;
};

void PrintTo(const chunking_case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::size_t> random_sizes(unsigned seed, std::size_t largest) {
  std::mt19937 random(seed);
  std::vector<std::size_t> sizes(97);
  for (std::size_t& size : sizes) {
    size = 1 + random() % largest;
  }
  return sizes;
}

// Text that crosses block boundaries, random bytes, and a long run whose strings outgrow the
// decoder's fast copy and whose output slides its window several times.
std::vector<bytes> chunking_inputs() {
  generator64 random(2);
  const bytes text = generate(data_kind::words, random, 200000);
  constexpr std::ptrdiff_t TAIL = 5000;
  bytes run(3'000'000 + TAIL, 'a');
  std::copy(text.begin(), text.begin() + TAIL, run.end() - TAIL);
  return {{}, {'a'}, generate(data_kind::uniform_bytes, random, 20000), text, run};
}

class chunking : public ::testing::TestWithParam<chunking_case> {};

TEST_P(chunking, gives_the_bytes_of_the_one_shot_forms) {
  const chunking_case& c = GetParam();
  generator64 random(3);
  verifier reused;
  for (const bytes& input : chunking_inputs()) {
    EXPECT_EQ(reused.verify(input, chunk_sizes(c.input_sizes), chunk_sizes(c.output_sizes), random),
              "")
        << input.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(sizes, chunking,
                         ::testing::Values(chunking_case{"one_byte_each", {1}, {1}},
                                           chunking_case{"one_byte_in_large_out", {1}, {1 << 20}},
                                           chunking_case{"large_in_one_byte_out", {1 << 20}, {1}},
                                           chunking_case{"small_random", random_sizes(1, 16),
                                                         random_sizes(2, 16)},
                                           chunking_case{"large_random", random_sizes(3, 100000),
                                                         random_sizes(4, 100000)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(streaming, a_context_is_reset_for_a_new_stream_and_moved_from_ones_refuse) {
  const bytes input = to_bytes("abababababab");
  const bytes packed = model_pack(model_encode(input).codes);
  encoder packer;
  std::vector<std::byte> room(64);
  for (int stream = 0; stream < 2; ++stream) {
    const step taken = packer.compress(std::as_bytes(std::span(input)), room);
    const step last = packer.finish(std::span(room).subspan(taken.produced));
    ASSERT_EQ(last.outcome, result::ok);
    EXPECT_EQ(taken.produced + last.produced, packed.size());
    EXPECT_EQ(packer.bytes_in(), input.size());
    EXPECT_EQ(packer.finish(room).outcome, result::bad_call) << "finished";
    packer.reset();
  }
  encoder taker(std::move(packer));
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(packer.compress({}, room).outcome, result::bad_call);
  decoder unpacker;
  decoder other(std::move(unpacker));
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(unpacker.finish(room).outcome, result::bad_call);
}

// A context of each direction and a buffer pair, through the C interface.
struct c_contexts {
  c_contexts() : encoder(lzw12_encoder_create()), decoder(lzw12_decoder_create()) {}
  ~c_contexts() {
    lzw12_encoder_free(encoder);
    lzw12_decoder_free(decoder);
  }
  c_contexts(const c_contexts&) = delete;
  c_contexts& operator=(const c_contexts&) = delete;
  c_contexts(c_contexts&&) = delete;
  c_contexts& operator=(c_contexts&&) = delete;
  lzw12_encoder* encoder;
  lzw12_decoder* decoder;
  std::array<unsigned char, 64> data{};
};

// The counts are facts of the stream, the same in C and C++: bytes taken and given in either
// direction, the codes read, and whether a finished stream ended right after a reset; a
// reset starts them again.
TEST(streaming, counts_what_was_taken_and_given) {
  const bytes input = to_bytes("abababababab");
  std::vector<std::byte> stream;
  ASSERT_EQ(compress(std::as_bytes(std::span(input)), stream), result::ok);
  encoder packer;
  std::vector<std::byte> room(64);
  const step packed = packer.compress(std::as_bytes(std::span(input)), room);
  ASSERT_EQ(packer.finish(std::span(room).subspan(packed.produced)).outcome, result::ok);
  EXPECT_EQ(packer.bytes_in(), input.size());
  EXPECT_EQ(packer.bytes_out(), stream.size());

  // The same six codes, then a block of one; and a stream that ends right after a reset.
  const bytes two_blocks = pack_codes({'a', 'b', 256, 258, 257, 260, RESET_CODE, 'c'});
  const bytes reset_last = pack_codes({'a', RESET_CODE});
  struct counted {
    std::span<const std::byte> stream;
    std::uint64_t bytes_out;
    std::uint64_t codes;
    bool ended_after_reset;
  };
  decoder unpacker;
  c_contexts c;
  for (const counted& expected : {counted{stream, input.size(), 6, false},
                                  counted{std::as_bytes(std::span(two_blocks)), 13, 8, false},
                                  counted{std::as_bytes(std::span(reset_last)), 1, 2, true}}) {
    unpacker.reset();
    ASSERT_EQ(lzw12_decoder_reset(c.decoder), LZW12_OK);
    const step decoded = unpacker.decompress(expected.stream, room);
    ASSERT_EQ(unpacker.finish(std::span(room).subspan(decoded.produced)).outcome, result::ok);
    lzw12_input c_input{expected.stream.data(), expected.stream.size(), 0};
    lzw12_output c_output{c.data.data(), c.data.size(), 0};
    ASSERT_EQ(lzw12_decompress(c.decoder, &c_input, &c_output), LZW12_OK);
    ASSERT_EQ(lzw12_decompress_finish(c.decoder, &c_output), LZW12_OK);
    EXPECT_EQ(unpacker.bytes_in(), expected.stream.size());
    EXPECT_EQ(unpacker.bytes_out(), expected.bytes_out);
    EXPECT_EQ(unpacker.codes_read(), expected.codes);
    EXPECT_EQ(unpacker.ended_after_reset(), expected.ended_after_reset);
    EXPECT_EQ(lzw12_decoder_bytes_in(c.decoder), expected.stream.size());
    EXPECT_EQ(lzw12_decoder_bytes_out(c.decoder), expected.bytes_out);
    EXPECT_EQ(lzw12_decoder_codes_read(c.decoder), expected.codes);
    EXPECT_EQ(lzw12_decoder_ended_after_reset(c.decoder), expected.ended_after_reset ? 1 : 0);
  }
  unpacker.reset();
  packer.reset();
  EXPECT_EQ(unpacker.bytes_in() + unpacker.bytes_out() + unpacker.codes_read(), 0U);
  EXPECT_EQ(packer.bytes_in() + packer.bytes_out(), 0U);
}

TEST(c_binding, answers_bad_calls_with_a_status) {
  c_contexts c;
  ASSERT_NE(c.encoder, nullptr);
  ASSERT_NE(c.decoder, nullptr);
  lzw12_input input{c.data.data(), 4, 0};
  lzw12_output output{c.data.data(), c.data.size(), 0};
  lzw12_input null_data{nullptr, 4, 0};
  lzw12_output null_room{nullptr, 4, 0};
  lzw12_input past_end{c.data.data(), 4, 5};
  lzw12_output past_room{c.data.data(), 4, 5};
  // A context of the other direction, as a cast or another language could hand over.
  auto* const decoder_as_encoder = reinterpret_cast<lzw12_encoder*>(c.decoder);
  auto* const encoder_as_decoder = reinterpret_cast<lzw12_decoder*>(c.encoder);
  const lzw12_status statuses[] = {
      lzw12_compress(nullptr, &input, &output),
      lzw12_compress(c.encoder, nullptr, &output),
      lzw12_compress(c.encoder, &input, nullptr),
      lzw12_compress(c.encoder, &null_data, &output),
      lzw12_compress(c.encoder, &input, &null_room),
      lzw12_compress(c.encoder, &past_end, &output),
      lzw12_compress(c.encoder, &input, &past_room),
      lzw12_compress(decoder_as_encoder, &input, &output),
      lzw12_compress_finish(decoder_as_encoder, &output),
      lzw12_encoder_reset(decoder_as_encoder),
      lzw12_decompress(nullptr, &input, &output),
      lzw12_decompress(c.decoder, &null_data, &output),
      lzw12_decompress(c.decoder, &input, &past_room),
      lzw12_decompress(encoder_as_decoder, &input, &output),
      lzw12_decompress_finish(encoder_as_decoder, &output),
      lzw12_decoder_reset(nullptr),
      lzw12_compress_buffer(nullptr, 4, c.data.data(), c.data.size(), &output.pos),
      lzw12_decompress_buffer(c.data.data(), 4, nullptr, 4, &output.pos),
      lzw12_compress_buffer(c.data.data(), 4, c.data.data(), c.data.size(), nullptr),
  };
  for (std::size_t i = 0; i < std::size(statuses); ++i) {
    EXPECT_EQ(statuses[i], LZW12_BAD_CALL) << "call " << i;
  }
  EXPECT_EQ(input.pos, 0U) << "a bad call moves nothing";
  EXPECT_EQ(output.pos, 0U);
  lzw12_encoder_free(nullptr);
  lzw12_decoder_free(nullptr);
  lzw12_encoder_free(decoder_as_encoder); // refused, so c still frees it once
}

TEST(c_binding, refuses_calls_after_finishing_and_stays_failed_after_a_fault) {
  c_contexts c;
  const unsigned char text[] = "abababababab";
  lzw12_input input{text, 12, 0};
  lzw12_output output{c.data.data(), c.data.size(), 0};
  ASSERT_EQ(lzw12_compress(c.encoder, &input, &output), LZW12_OK);
  ASSERT_EQ(lzw12_compress_finish(c.encoder, &output), LZW12_OK);
  EXPECT_EQ(output.pos, 9U);
  EXPECT_EQ(lzw12_compress(c.encoder, &input, &output), LZW12_BAD_CALL);
  EXPECT_EQ(lzw12_compress_finish(c.encoder, &output), LZW12_BAD_CALL);
  ASSERT_EQ(lzw12_encoder_reset(c.encoder), LZW12_OK);
  input.pos = 0;
  EXPECT_EQ(lzw12_compress(c.encoder, &input, &output), LZW12_OK);

  // 61 20 16: the codes 97 and 353, above the next free entry 256.
  const unsigned char broken[] = {0x61, 0x10, 0x16};
  lzw12_input stream{broken, sizeof broken, 0};
  lzw12_output decoded{c.data.data(), c.data.size(), 0};
  EXPECT_EQ(lzw12_decompress(c.decoder, &stream, &decoded), LZW12_MALFORMED);
  EXPECT_EQ(decoded.pos, 1U) << "the byte before the fault";
  EXPECT_EQ(lzw12_decompress(c.decoder, &stream, &decoded), LZW12_MALFORMED);
  EXPECT_EQ(lzw12_decompress_finish(c.decoder, &decoded), LZW12_MALFORMED);
  EXPECT_EQ(lzw12_decompress_finish(c.decoder, &decoded), LZW12_BAD_CALL);
  EXPECT_EQ(lzw12_decoder_codes_counted(c.decoder), 1U);

  std::size_t written = 0;
  EXPECT_EQ(lzw12_compress_buffer(text, 12, c.data.data(), 8, &written), LZW12_OUTPUT_FULL);
  EXPECT_EQ(lzw12_compress_buffer(text, 12, c.data.data(), lzw12_compress_bound(12), &written),
            LZW12_OK);
  EXPECT_EQ(written, 9U);
}

// The calls' contract: a call that stops with output waiting says output_full, having filled
// its room; ok means all the input is taken and nothing waits. Each case is a fresh codec's
// calls in turn (with the input or none, into room of a size), the same through C and C++.
struct contract_call {
  bool with_input;
  std::size_t room;
  std::size_t consumed;
  std::size_t produced;
  result outcome;
};
struct contract_case {
  const char* name;
  bool encoding;
  std::vector<contract_call> calls;
};

void PrintTo(const contract_case& c, std::ostream* os) {
  *os << c.name;
}

class calls : public ::testing::TestWithParam<contract_case> {};

TEST_P(calls, say_whether_output_waits) {
  const contract_case& c = GetParam();
  // "abababababab": five codes end within the input (seven whole bytes), the sixth waits for
  // the finish; its stream decodes to the twelve bytes.
  const std::string& given = c.encoding ? PLAIN : PACKED;
  const auto input = std::as_bytes(std::span(given));
  encoder packer;
  decoder unpacker;
  c_contexts in_c;
  std::vector<std::byte> room(64);
  for (std::size_t i = 0; i < c.calls.size(); ++i) {
    const contract_call& call = c.calls[i];
    SCOPED_TRACE("call " + std::to_string(i));
    const std::span<const std::byte> taken = call.with_input ? input : input.first(0);
    const std::span<std::byte> space = std::span(room).first(call.room);
    const step done =
        c.encoding ? packer.compress(taken, space) : unpacker.decompress(taken, space);
    EXPECT_EQ(done.consumed, call.consumed);
    EXPECT_EQ(done.produced, call.produced);
    EXPECT_EQ(done.outcome, call.outcome);
    lzw12_input c_input{taken.data(), taken.size(), 0};
    lzw12_output c_output{room.data(), call.room, 0};
    const lzw12_status status = c.encoding ? lzw12_compress(in_c.encoder, &c_input, &c_output)
                                           : lzw12_decompress(in_c.decoder, &c_input, &c_output);
    EXPECT_EQ(c_input.pos, call.consumed);
    EXPECT_EQ(c_output.pos, call.produced);
    EXPECT_EQ(static_cast<int>(status), static_cast<int>(call.outcome));
  }
}

INSTANTIATE_TEST_SUITE_P(
    contract, calls,
    ::testing::Values(
        contract_case{"encoder_with_no_room",
                      true,
                      {{true, 0, 12, 0, result::output_full}, {false, 64, 0, 7, result::ok}}},
        contract_case{"encoder_with_one_byte_of_room",
                      true,
                      {{true, 1, 12, 1, result::output_full},
                       {false, 1, 0, 1, result::output_full},
                       {false, 64, 0, 5, result::ok}}},
        contract_case{"encoder_with_room", true, {{true, 64, 12, 7, result::ok}}},
        contract_case{"encoder_with_nothing_to_do", true, {{false, 0, 0, 0, result::ok}}},
        contract_case{"decoder_with_no_room",
                      false,
                      {{true, 0, 9, 0, result::output_full}, {false, 64, 0, 12, result::ok}}},
        contract_case{"decoder_with_one_byte_of_room",
                      false,
                      {{true, 1, 9, 1, result::output_full},
                       {false, 1, 0, 1, result::output_full},
                       {false, 64, 0, 10, result::ok}}},
        contract_case{"decoder_with_room", false, {{true, 64, 9, 12, result::ok}}},
        contract_case{"decoder_with_nothing_to_do", false, {{false, 0, 0, 0, result::ok}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty stream is what an empty input compresses to: every form decodes it to nothing,
// with success, as the command, Python and JavaScript do; one byte still holds no code.
TEST(empty_stream, every_form_decodes_it_to_nothing) {
  c_contexts c;
  const unsigned char one_byte[] = {0x61};
  lzw12_output room{c.data.data(), c.data.size(), 0};
  EXPECT_EQ(lzw12_decompress_finish(c.decoder, &room), LZW12_OK) << "streaming, C";
  EXPECT_EQ(room.pos, 0U);
  lzw12_input nothing{nullptr, 0, 0};
  ASSERT_EQ(lzw12_decoder_reset(c.decoder), LZW12_OK);
  EXPECT_EQ(lzw12_decompress(c.decoder, &nothing, &room), LZW12_OK);
  EXPECT_EQ(lzw12_decompress_finish(c.decoder, &room), LZW12_OK) << "streaming, nothing given";
  EXPECT_EQ(lzw12_decoder_codes_counted(c.decoder), 0U);
  std::size_t written = 1;
  EXPECT_EQ(lzw12_decompress_buffer("", 0, c.data.data(), c.data.size(), &written), LZW12_OK);
  EXPECT_EQ(written, 0U);
  EXPECT_EQ(lzw12_decompress_buffer(nullptr, 0, nullptr, 0, &written), LZW12_OK)
      << "into no room at all";
  EXPECT_EQ(lzw12_decompress_buffer(one_byte, 1, c.data.data(), c.data.size(), &written),
            LZW12_NO_CODE);

  decoder streaming;
  EXPECT_EQ(streaming.finish({}).outcome, result::ok) << "streaming, C++";
  std::vector<std::byte> output{std::byte{1}};
  EXPECT_EQ(decompress({}, output), result::ok) << "one-shot, C++";
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(decompress(std::as_bytes(std::span(one_byte)), output), result::no_code);
}

TEST(c_binding, names_its_statuses_and_version) {
  EXPECT_STREQ(lzw12_status_name(LZW12_MALFORMED), "LZW12_MALFORMED");
  EXPECT_STREQ(lzw12_status_name(LZW12_BAD_END), "LZW12_BAD_END");
  EXPECT_STREQ(lzw12_status_message(LZW12_NO_CODE), "no whole code in the stream");
  EXPECT_STREQ(lzw12_status_message(static_cast<lzw12_status>(42)), "unknown status");
  EXPECT_STREQ(status_message(result::bad_end), lzw12_status_message(LZW12_BAD_END));
  EXPECT_STREQ(lzw12_status_name(static_cast<lzw12_status>(42)), "LZW12_UNKNOWN");
  EXPECT_EQ(lzw12_version_number(), static_cast<unsigned>(LZW12_VERSION_NUMBER));
  EXPECT_EQ(version_number(), lzw12_version_number());
  EXPECT_EQ(std::string(lzw12_version_string()), std::to_string(LZW12_VERSION_MAJOR) + "." +
                                                     std::to_string(LZW12_VERSION_MINOR) + "." +
                                                     std::to_string(LZW12_VERSION_PATCH));
}

// The points a new decoder can go on from, and that it does go on exactly there.
TEST(split_points, are_found_and_a_new_decoder_goes_on_from_them) {
  const std::uint8_t reset_last[] = {0x41, 0xF0, 0xFF}; // 'A', then 4095
  const std::uint8_t reset_first[] = {0xFF, 0x1F, 0x04};
  const auto ends = [](const std::uint8_t* data, std::size_t size) {
    return ends_with_reset({reinterpret_cast<const std::byte*>(data), size});
  };
  EXPECT_TRUE(ends(reset_last, 3));
  EXPECT_FALSE(ends(reset_first, 3));
  EXPECT_FALSE(ends(reset_last, 0));
  EXPECT_FALSE(ends(reset_last, 2)); // an odd number of codes
  EXPECT_EQ(lzw12_ends_with_reset(reset_last, 3), 1);
  EXPECT_EQ(lzw12_ends_with_reset(nullptr, 3), 0);

  const bytes plain = random_bytes(3 * split_bytes, 9);
  std::vector<std::byte> stream;
  ASSERT_EQ(compress(std::as_bytes(std::span(plain)), stream), result::ok);
  std::vector<std::byte> whole;
  ASSERT_EQ(decompress(stream, whole), result::ok);
  const std::span<const std::byte> all(stream);
  ASSERT_TRUE(ends_with_reset(all.first(split_bytes)));
  ASSERT_FALSE(ends_with_reset(all.first(split_bytes - 3)));
  std::vector<std::byte> before;
  std::vector<std::byte> after;
  ASSERT_EQ(decompress(all.first(split_bytes), before), result::ok);
  ASSERT_EQ(decompress(all.subspan(split_bytes), after), result::ok);
  before.insert(before.end(), after.begin(), after.end());
  EXPECT_TRUE(before == whole);
}

// The bound in an integer twice as wide as size_t, where nothing can wrap: one code per byte
// and one per 3,840 bytes (at least one code), at 12 bits each.
#if SIZE_MAX > UINT32_MAX
__extension__ using wide_size = unsigned __int128;
#else
using wide_size = std::uint64_t;
#endif
wide_size wide_bound(std::size_t size) {
  const wide_size codes = std::max<wide_size>(wide_size{size} + size / 3840, 1);
  return (codes * 12 + 7) / 8;
}

// The bound wraps nowhere, on 32-bit and 64-bit processors alike: it is the wide bound
// wherever that fits in a size_t, and 0 from the first size where it does not.
TEST(one_shot, the_bound_is_exact_up_to_the_largest_size) {
  std::size_t fits = 0; // the largest size whose bound fits, found by halving
  for (std::size_t step = std::size_t{1} << (sizeof(std::size_t) * 8 - 1); step != 0; step >>= 1) {
    if (wide_bound(fits + step) <= SIZE_MAX) {
      fits += step;
    }
  }
  ASSERT_GT(fits, SIZE_MAX / 3 * 2 - SIZE_MAX / 1000);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3839},
                                 std::size_t{3840}, std::size_t{400000000}, SIZE_MAX / 3,
                                 SIZE_MAX / 2, fits - 1, fits, fits + 1, SIZE_MAX - 1, SIZE_MAX}) {
    const wide_size expected = wide_bound(size);
    const std::size_t bound = compress_bound(size);
    EXPECT_TRUE(expected > SIZE_MAX ? bound == 0 : bound == expected) << size << ": " << bound;
    EXPECT_EQ(lzw12_compress_bound(size), bound) << size;
    EXPECT_EQ(max_compressed_size(size), bound) << size;
    if (size <= SIZE_MAX / 2) {
      EXPECT_EQ(LZW12_COMPRESS_BOUND(size), bound) << size;
    }
  }
  EXPECT_EQ(compress_bound(400000000), 600156249U);
  static_assert(max_compressed_size(std::size_t{1} << 20) ==
                LZW12_COMPRESS_BOUND(std::size_t{1} << 20));
}

// Inputs in which no pair of bytes repeats need a code for every byte: they reach the bound.
TEST(one_shot, the_bound_is_reached_where_no_pair_repeats) {
  for (const char* name : {"pairs-once-61445.bin", "pairs-once-148898.bin"}) {
    std::ifstream file(std::string(LZW12_TEST_DATA) + "/" + name, std::ios::binary);
    const std::string content(std::istreambuf_iterator<char>(file), {});
    ASSERT_FALSE(content.empty()) << name;
    const auto* const start = reinterpret_cast<const std::byte*>(content.data());
    std::vector<std::byte> packed;
    ASSERT_EQ(compress(std::span(start, content.size()), packed), result::ok) << name;
    EXPECT_EQ(packed.size(), compress_bound(content.size())) << name;
  }
}

// An input whose bound is 0 fails at once, before a byte of it is read.
TEST(one_shot, an_input_beyond_the_bound_fails_without_reading_it) {
  const std::byte none{};
  std::vector<std::byte> output{std::byte{7}};
  EXPECT_EQ(compress(std::span<const std::byte>(&none, SIZE_MAX), output), result::output_full);
  EXPECT_EQ(output, std::vector<std::byte>{std::byte{7}});
}

// Streams of long strings have their output sized before they are decoded: whatever ends
// them, a cut, a code out of place or a code where only a reset may come, the one-shot form
// gives what the model gives.
TEST(one_shot, long_strings_decode_as_the_model_whatever_ends_them) {
  const std::vector<code> whole = model_encode(bytes(10'000'000, 0)).codes;
  const auto reset =
      static_cast<std::size_t>(std::find(whole.begin(), whole.end(), RESET_CODE) - whole.begin());
  ASSERT_LT(reset + 3, whole.size());
  const auto changed = [&](std::size_t at, code value) {
    std::vector<code> codes = whole;
    codes[at] = value;
    return codes;
  };
  const std::vector<std::vector<code>> streams = {
      whole,
      {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(reset + 2)},
      changed(1000, 4000),                // beyond the next entry
      changed(reset, 5),                  // not a reset where the table is full
      changed(reset + 1, FIRST_NEW_CODE), // an entry where a block starts
      changed(reset + 2, RESET_CODE),     // a reset after the first code of a block
  };
  for (std::size_t i = 0; i < streams.size(); ++i) {
    bytes packed = model_pack(streams[i]);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}}) {
      packed.resize(packed.size() - cut);
      const model_decoding model = model_decompress(packed);
      const chunked_run once = decompress_at_once(packed);
      EXPECT_TRUE(once.output == model.output) << i << ", cut " << cut;
      EXPECT_EQ(once.outcome, verdict_of(model.verdict)) << i << ", cut " << cut;
    }
  }
}

// The forms into the caller's room: exactly enough room gives the vector form's bytes; one
// byte less fills it with their start and says output_full; a fault keeps what came before it.
TEST(one_shot, forms_into_room_give_the_vector_forms_bytes_or_say_why_not) {
  generator64 random(9);
  const bytes plain = generate(data_kind::words, random, 30000);
  const std::span<const std::byte> input = std::as_bytes(std::span(plain));
  std::vector<std::byte> stream;
  ASSERT_EQ(compress(input, stream), result::ok);
  bytes broken(reinterpret_cast<const std::uint8_t*>(stream.data()),
               reinterpret_cast<const std::uint8_t*>(stream.data()) + stream.size());
  broken[broken.size() / 2] ^= 0xFF;
  const chunked_run salvage = decompress_at_once(broken);
  ASSERT_EQ(salvage.outcome, result::malformed);

  using form = step (*)(std::span<const std::byte>, std::span<std::byte>);
  struct room_case {
    const char* name;
    form run;
    std::span<const std::byte> input;
    std::span<const std::byte> expected;
    std::size_t room;
    result outcome;
  };
  const std::span<const std::byte> salvaged = std::as_bytes(std::span(salvage.output));
  const room_case cases[] = {
      {"compress, the bound", compress_buffer, input, stream, compress_bound(plain.size()),
       result::ok},
      {"compress, exactly", compress_buffer, input, stream, stream.size(), result::ok},
      {"compress, a byte short", compress_buffer, input, stream, stream.size() - 1,
       result::output_full},
      {"compress, no room", compress_buffer, input, stream, 0, result::output_full},
      {"decompress, exactly", decompress_buffer, stream, input, plain.size(), result::ok},
      {"decompress, a byte short", decompress_buffer, stream, input, plain.size() - 1,
       result::output_full},
      {"decompress, a fault", decompress_buffer, std::as_bytes(std::span(broken)), salvaged,
       plain.size(), result::malformed},
  };
  for (const room_case& c : cases) {
    std::vector<std::byte> room(c.room);
    const step done = c.run(c.input, room);
    EXPECT_EQ(done.outcome, c.outcome) << c.name;
    const std::size_t expected = std::min(c.room, c.expected.size());
    ASSERT_EQ(done.produced, expected) << c.name;
    EXPECT_TRUE(std::equal(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(expected),
                           c.expected.begin()))
        << c.name;
  }
}

TEST(one_shot, input_may_be_the_output) {
  const bytes plain = random_bytes(50000, 8);
  std::vector<std::byte> data(reinterpret_cast<const std::byte*>(plain.data()),
                              reinterpret_cast<const std::byte*>(plain.data()) + plain.size());
  std::vector<std::byte> expected;
  ASSERT_EQ(compress(data, expected), result::ok);
  ASSERT_EQ(compress(data, data), result::ok);
  EXPECT_TRUE(data == expected);
  ASSERT_EQ(decompress(data, data), result::ok);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const std::byte*>(plain.data()),
                         reinterpret_cast<const std::byte*>(plain.data()) + plain.size()));
}

} // namespace
} // namespace lzw12::testing
