// Arbitrary bytes compressed and decompressed again must come back exactly, and compressing
// them in chunks (sizes drawn from the first bytes) must give the same stream.
#include <algorithm>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  std::span<const std::uint8_t> rest(data, size);
  testing::chunk_sizes input_sizes = fuzzing::sizes_from(rest, 2);
  testing::chunk_sizes output_sizes = fuzzing::sizes_from(rest, 2);
  const testing::chunked_run packed =
      testing::run_in_chunks(fuzzing::fresh_encoder(), &encoder::compress, rest,
                             fuzzing::whole(rest), fuzzing::large_output());
  fuzzing::check(packed.outcome == result::ok, "compression succeeds");
  fuzzing::check(packed.output.size() <= compress_bound(rest.size()), "within the bound");
  const testing::chunked_run chunked =
      testing::run_in_chunks(fuzzing::fresh_encoder(), &encoder::compress, rest,
                             std::move(input_sizes), std::move(output_sizes));
  fuzzing::check(chunked.outcome == result::ok && chunked.output == packed.output,
                 "the same stream in chunks");
  const testing::chunked_run restored =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, packed.output,
                             fuzzing::whole(packed.output), fuzzing::large_output());
  fuzzing::check(restored.outcome == (rest.empty() ? result::no_code : result::ok),
                 "decompression succeeds");
  fuzzing::check(
      std::equal(restored.output.begin(), restored.output.end(), rest.begin(), rest.end()),
      "decompression gives back the input");
  return 0;
}
