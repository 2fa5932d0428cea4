// The fast codec against the tests' plain model on arbitrary bytes: compressed, the same
// stream; taken as a stream and decoded, the same bytes and the same verdict.
#include "fuzz_support.h"
#include "reference_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  const testing::bytes input(data, data + size);
  const testing::chunked_run packed =
      testing::run_in_chunks(fuzzing::fresh_encoder(), &encoder::compress, input,
                             fuzzing::whole(input), fuzzing::large_output());
  fuzzing::check(packed.output == testing::model_pack(testing::model_encode(input).codes),
                 "compressed as the model does");

  const testing::chunked_run decoded =
      testing::run_in_chunks(fuzzing::fresh_decoder(), &decoder::decompress, input,
                             fuzzing::whole(input), fuzzing::large_output());
  const testing::model_decoding model = testing::model_decompress(input);
  fuzzing::check(decoded.output == model.output, "decoded as the model does");
  const result verdict = model.verdict == testing::model_verdict::decoded     ? result::ok
                         : model.verdict == testing::model_verdict::malformed ? result::malformed
                                                                              : result::no_code;
  fuzzing::check(decoded.outcome == verdict, "the model's verdict");
  return 0;
}
