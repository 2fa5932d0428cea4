// Arbitrary bytes, verified every way against the model (see verify.h), the encoder and the
// decoder taking them in chunks whose sizes are drawn from the first bytes; and never more
// compressed bytes than the bound.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  std::span<const std::uint8_t> rest(data, size);
  const testing::chunk_sizes input_sizes = fuzzing::sizes_from(rest, 2);
  const testing::chunk_sizes output_sizes = fuzzing::sizes_from(rest, 2);
  const testing::bytes input(rest.begin(), rest.end());
  fuzzing::check_verified(input, input_sizes, output_sizes);
  fuzzing::check(testing::compress_at_once(input).output.size() <= compress_bound(input.size()),
                 "within the bound");
  return 0;
}
