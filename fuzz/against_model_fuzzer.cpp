// The one-shot forms against the tests' plain model on arbitrary bytes: as an input, the
// model's stream and the bytes back; taken as a stream, the model's bytes and verdict. For one
// input in four (drawn from its size), a damaged copy of its stream is decoded as the model
// decodes it, in chunks and at once.
#include "reference_model.h"
#include "verified.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  const testing::bytes input(data, data + size);
  testing::verifier& verifier = fuzzing::reused_verifier();
  testing::bytes stream;
  fuzzing::check_agreed(testing::verifier::one_shot_against_model(input, stream));

  const testing::chunked_run decoded = testing::decompress_at_once(input);
  const testing::model_decoding model = testing::model_decompress(input);
  fuzzing::check(decoded.output == model.output, "decoded as the model does");
  fuzzing::check(decoded.outcome == testing::verdict_of(model.verdict), "the model's verdict");

  testing::generator64 random(size);
  if (random() % 4 == 0) {
    fuzzing::check_agreed(verifier.damaged_against_model(stream, random));
  }
  return 0;
}
