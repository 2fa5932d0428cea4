// A few bytes of recipe expanded into an input of up to a few hundred KiB (see data_kinds.h),
// so that the table fills many times from the first runs on. One encoder and one decoder,
// reused from input to input, take it in chunks (sizes drawn from the first two bytes): input
// of 1 to 128 bytes or of 512 bytes to 64 KiB, and output of 1 to 256 bytes; they must give
// the one-shot compress's stream and the input back. For one input in four (drawn from its
// size), that stream must be the model's too.
#include "data_kinds.h"
#include "verified.h"

namespace {

constexpr std::size_t MAX_EXPANDED = std::size_t{320} << 10;

// Small chunks, or chunks that span one or more blocks at once.
lzw12::testing::chunk_sizes input_chunks(std::span<const std::uint8_t>& data) {
  constexpr std::size_t small = 128;
  constexpr std::size_t large_step = 512;
  std::size_t size = 1;
  if (!data.empty()) {
    const std::size_t pick = data.front();
    size = pick < small ? pick + 1 : (pick - small + 1) * large_step;
    data = data.subspan(1);
  }
  return lzw12::testing::chunk_sizes({size});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  std::span<const std::uint8_t> rest(data, size);
  const testing::chunk_sizes input_sizes = input_chunks(rest);
  const testing::chunk_sizes output_sizes = fuzzing::sizes_from(rest, 1);
  const testing::bytes input = testing::expand_recipe(rest, MAX_EXPANDED);

  testing::verifier& verifier = fuzzing::reused_verifier();
  testing::generator64 random(input.size());
  testing::bytes stream = testing::compress_at_once(input).output;
  if (random() % 4 == 0) {
    fuzzing::check_agreed(testing::verifier::one_shot_against_model(input, stream));
  }
  fuzzing::check_agreed(verifier.chunked_against(input, stream, input_sizes, output_sizes, random));
  return 0;
}
