// verify: one input through every way of calling the library, against the plain model. Every
// codec test, the differential campaign and the fuzz targets that compress check inputs with
// it, so a new way of calling the codec is checked everywhere once it is added here.
//
// For an input it checks: that the model decodes its own codes back to the input; that the
// one-shot compress and an encoder fed in chunks give the model's bytes; that the one-shot
// decompress and a decoder fed in chunks give the input back, with the verdict of the model;
// and that a damaged copy of the stream decodes as the model decodes it. The contexts are
// reused from input to input after reset(), and are sometimes left in the middle of a stream
// first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "chunking.h"
#include "data_kinds.h"
#include "reference_model.h"

namespace lzw12::testing {

// The library's outcome for the model's verdict.
result verdict_of(model_verdict verdict);

// One to four sizes taken in turn: single bytes, a few, hundreds to thousands, or large.
chunk_sizes random_chunking(generator64& random);

class verifier {
public:
  // The paths that disagreed with the model, joined by ", "; empty when none did. The
  // encoder and the decoder take their input and output in chunks of the sizes given, from
  // the first size on; `random` chooses the rest.
  std::string verify(const bytes& input, chunk_sizes input_chunks, chunk_sizes output_chunks,
                     generator64& random);
  // The same, in chunkings drawn from `random`.
  std::string verify(const bytes& input, generator64& random);

  // The parts of verify(), which the fuzz targets share out, each returning what disagreed.
  // The model decodes its own stream for `input` back to it, and the one-shot forms give that
  // stream, which is left in `stream`, and `input` back.
  static std::string one_shot_against_model(const bytes& input, bytes& stream);
  // The reused encoder and decoder, sometimes left in the middle of the stream before, give
  // `stream` for `input` and `input` back, taking both in chunks of the sizes given.
  std::string chunked_against(const bytes& input, const bytes& stream, chunk_sizes input_chunks,
                              chunk_sizes output_chunks, generator64& random);
  // A damaged copy of `stream` decodes as the model decodes it, in chunks and at once.
  std::string damaged_against_model(const bytes& stream, generator64& random);
  // The parallel encoder, in chunks of a few blocks on a few threads, joinable or not, gives a
  // stream that keeps the block rules and that the model and the parallel decoder decode to
  // `input`, twice over after itself where joinable.
  static std::string parallel_against_model(const bytes& input, generator64& random);

private:
  encoder encoder_;
  decoder decoder_;
  bytes previous_;
  bytes previous_stream_;
};

// One input through a verifier of its own, in chunkings drawn from `seed`.
std::string verify(const bytes& input, std::uint64_t seed = 1);

} // namespace lzw12::testing
