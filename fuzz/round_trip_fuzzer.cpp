// Arbitrary bytes through an encoder and a decoder reused from input to input, taking input
// and output in chunks whose sizes are drawn from the first bytes: the one-shot
// compress's stream, and the bytes back. Never more compressed bytes than the bound. That the
// one-shot forms are the model's is against_model's part.
#include "verified.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  std::span<const std::uint8_t> rest(data, size);
  const testing::chunk_sizes input_sizes = fuzzing::sizes_from(rest, 2);
  const testing::chunk_sizes output_sizes = fuzzing::sizes_from(rest, 2);
  const testing::bytes input(rest.begin(), rest.end());
  const testing::chunked_run packed = testing::compress_at_once(input);
  fuzzing::check(packed.outcome == result::ok, "one-shot compress");
  fuzzing::check(packed.output.size() <= compress_bound(input.size()), "within the bound");
  testing::generator64 random(size);
  fuzzing::check_agreed(fuzzing::reused_verifier().chunked_against(
      input, packed.output, input_sizes, output_sizes, random));
  return 0;
}
