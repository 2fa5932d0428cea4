// The fast codec against the tests' plain model on arbitrary bytes: verified every way as an
// input (see verify.h); taken as a stream and decoded, the same bytes and the same verdict.
#include "fuzz_support.h"
#include "reference_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  const testing::bytes input(data, data + size);
  fuzzing::check_verified(input, fuzzing::whole(input), fuzzing::large_output());

  const testing::chunked_run decoded =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, input,
                             fuzzing::whole(input), fuzzing::large_output());
  const testing::model_decoding model = testing::model_decompress(input);
  fuzzing::check(decoded.output == model.output, "decoded as the model does");
  fuzzing::check(decoded.outcome == testing::verdict_of(model.verdict), "the model's verdict");
  return 0;
}
