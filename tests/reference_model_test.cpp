// The fast codec against the plain model, byte for byte, on many generated inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "codec_support.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

using generator = std::mt19937;

bytes random_input(generator& random, std::size_t size) {
  return random_bytes(random, size);
}

// Few distinct bytes, so strings grow long and the table fills slowly.
bytes repetitive_input(generator& random, std::size_t size) {
  const auto alphabet = static_cast<unsigned>(1 + random() % 3);
  bytes data(size);
  std::generate(data.begin(), data.end(),
                [&] { return static_cast<std::uint8_t>('a' + random() % alphabet); });
  return data;
}

bytes text_input(generator& random, std::size_t size) {
  static const char* const words[] = {"the ", "of ",      "lzw ", "table ",    "code ",
                                      "and ", "string\n", "a ",   "compress ", "block, "};
  bytes data;
  while (data.size() < size) {
    const std::string word = words[random() % std::size(words)];
    data.insert(data.end(), word.begin(), word.end());
  }
  data.resize(size);
  return data;
}

// Text and random bytes taken turn about, so the compressor changes its way of matching
// back and forth in the middle of blocks.
bytes mixed_input(generator& random, std::size_t size) {
  constexpr std::size_t STRETCH = 20000;
  bytes data;
  while (data.size() < size) {
    const bytes stretch = (data.size() / STRETCH) % 2 == 0 ? text_input(random, STRETCH)
                                                           : random_input(random, STRETCH);
    data.insert(data.end(), stretch.begin(), stretch.end());
  }
  data.resize(size);
  return data;
}

void expect_same_as_model(const bytes& input) {
  const model_encoding model = model_encode(input);
  const bytes expected = model_pack(model.codes);
  const codec_run compressed = run_compress(input);
  ASSERT_EQ(compressed.result, STATUS_OK);
  ASSERT_TRUE(compressed.output == expected) << "compressing " << input.size() << " bytes";
  ASSERT_TRUE(model_decode(model.codes) == input) << "the model itself";
  const codec_run restored = run_decompress(compressed.output);
  ASSERT_EQ(restored.result, input.empty() ? STATUS_FAILED : STATUS_OK);
  ASSERT_TRUE(restored.output == input) << "decompressing " << input.size() << " bytes";
}

TEST(against_model, generated_inputs) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  generator random(seed);
  using maker = bytes (*)(generator&, std::size_t);
  for (const maker make :
       {maker{random_input}, maker{repetitive_input}, maker{text_input}, maker{mixed_input}}) {
    for (const std::size_t size : {0, 1, 2, 3, 100, 4096, 20000, 150000}) {
      expect_same_as_model(make(random, size));
    }
  }
}

TEST(against_model, sizes_around_block_boundaries) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  generator random(seed);
  using maker = bytes (*)(generator&, std::size_t);
  for (const maker make : {maker{random_input}, maker{text_input}}) {
    const bytes source = make(random, 400000);
    const std::vector<std::size_t> ends = model_encode(source).block_ends;
    ASSERT_GE(ends.size(), 2U);
    for (const std::size_t end : {ends[0], ends[1]}) {
      for (const std::size_t size : {end - 1, end, end + 1}) {
        expect_same_as_model(
            bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size)));
      }
    }
  }
}

} // namespace
} // namespace lzw12::testing
