// Arbitrary bytes as a compressed stream: decoding must end with a verdict, never a crash, an
// overrun or a leak, never write more than the codes can stand for, and give the same bytes
// and verdict whatever the chunks it is handed (sizes drawn from the first bytes).
#include "codec/string_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  std::span<const std::uint8_t> rest(data, size);
  testing::chunk_sizes input_sizes = fuzzing::sizes_from(rest, 2);
  testing::chunk_sizes output_sizes = fuzzing::sizes_from(rest, 2);
  const testing::chunked_run whole =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, rest,
                             fuzzing::whole(rest), fuzzing::large_output());
  fuzzing::check(whole.outcome == result::ok || whole.outcome == result::malformed ||
                     whole.outcome == result::no_code,
                 "a verdict");
  // Each code stands for at most the longest string of the table.
  const std::size_t codes = rest.size() * 8 / CODE_BITS;
  fuzzing::check(whole.output.size() <= codes * MAX_STRING_BYTES, "output bounded by the codes");
  const testing::chunked_run chunked =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, rest,
                             std::move(input_sizes), std::move(output_sizes));
  fuzzing::check(chunked.outcome == whole.outcome, "the same verdict in chunks");
  fuzzing::check(chunked.output == whole.output, "the same bytes in chunks");
  return 0;
}
