// Arbitrary bytes as a compressed stream: decoding must end with a verdict, never a crash, an
// overrun or a leak, never write more than the codes can stand for, and give the same bytes
// and verdict whatever the chunks it is handed (sizes drawn from the first bytes). It calls
// the library as any user does, through its public header alone.
#include "fuzz_support.h"

namespace {

// Two codes in three bytes; the longest string a code stands for is a byte longer for each of
// a table's 3,839 entries than the single byte it starts from.
constexpr std::size_t CODES_PER_3_BYTES = 2;
constexpr std::size_t LONGEST_STRING = 3840;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  std::span<const std::uint8_t> rest(data, size);
  testing::chunk_sizes input_sizes = fuzzing::sizes_from(rest, 2);
  testing::chunk_sizes output_sizes = fuzzing::sizes_from(rest, 2);
  const testing::chunked_run whole =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, rest,
                             fuzzing::whole(rest), fuzzing::large_output());
  fuzzing::check(whole.outcome == result::ok || whole.outcome == result::malformed ||
                     whole.outcome == result::no_code || whole.outcome == result::bad_end,
                 "a verdict");
  // Each code stands for at most the longest string of the table.
  const std::size_t codes = rest.size() * CODES_PER_3_BYTES / 3;
  fuzzing::check(whole.output.size() <= codes * LONGEST_STRING, "output bounded by the codes");
  const testing::chunked_run chunked =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, rest,
                             std::move(input_sizes), std::move(output_sizes));
  fuzzing::check(chunked.outcome == whole.outcome, "the same verdict in chunks");
  fuzzing::check(chunked.output == whole.output, "the same bytes in chunks");
  return 0;
}
