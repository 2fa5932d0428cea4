/*
 * Runs one input through the one-shot, chunked and parallel calls and collects the name of each
 * comparison that fails. The model's packed stream is the yardstick: the one-shot part leaves it
 * for the chunked part to match and for the damaged part to break. The parallel part makes a
 * stream of its own, judged by the block rules and by decoding it, not against the model's bytes.
 * One encoder and one decoder live on in the verifier between inputs, so each compared run on them
 * must start with a reset. The parts share one generator, so a draw added to one shifts the later
 * ones for the same seed.
 */
#include "verify.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "block_rules.h"

namespace lzw12::testing {

namespace {

// Leaves `codec` in the middle of a stream: part of `input`, no finish.
template <typename Codec, typename Call>
void leave_midway(Codec& codec, Call call, const bytes& input, generator64& random) {
  // The output is dropped: each step writes over the same room.
  std::vector<std::byte> room(between(random, 1, 9000));
  std::span<const std::byte> rest = std::as_bytes(std::span(input));
  rest = rest.first(between(random, 0, rest.size()));
  while (!rest.empty()) {
    const step done = (codec.*call)(rest, room);
    // A step that takes nothing but still produces is progress, as output may be waiting for room.
    // One that does neither would repeat for ever, and a fault ends the attempt, since the
    // previous stream may have left the codec in any state.
    if (done.outcome != result::ok || (done.consumed == 0 && done.produced == 0)) {
      break;
    }
    rest = rest.subspan(done.consumed);
  }
}

// A copy of `stream` with a few bits flipped, a code written over, or its end cut off.
bytes damaged(const bytes& stream, generator64& random) {
  bytes copy = stream;
  // The cases below draw from 0 to size() - 1, which would wrap round for an empty stream.
  if (copy.empty()) {
    return copy;
  }
  switch (random() % 3) {
  case 0:
    // Two flips may hit the same bit and undo each other. An unchanged copy does no harm, since
    // the model judges the copy itself.
    for (std::size_t flips = between(random, 1, 3); flips > 0; --flips) {
      copy[between(random, 0, copy.size() - 1)] ^= static_cast<std::uint8_t>(1U << (random() % 8));
    }
    break;
  case 1:
    // One byte, not a whole code: with 12-bit codes, two codes fill three bytes and share the
    // middle one.
    copy[between(random, 0, copy.size() - 1)] = static_cast<std::uint8_t>(random());
    break;
  default:
    // Cuts at least one byte: a stream of 5 keeps 0 to 4.
    copy.resize(between(random, 0, copy.size() - 1));
    break;
  }
  return copy;
}

// Collects the names of the paths that disagreed, each once.
class findings {
public:
  void expect(bool holds, const char* path) {
    if (!holds) {
      add(path);
    }
  }
  // Paths that another check found, "" for none.
  void add(const std::string& paths) {
    if (!paths.empty()) {
      text_ += text_.empty() ? paths : ", " + paths;
    }
  }
  // Moves the string out, so it can be called only on an expiring object, as in
  // std::move(found).text().
  [[nodiscard]] std::string text() && { return std::move(text_); }

private:
  std::string text_;
};

} // namespace

result verdict_of(model_verdict verdict) {
  switch (verdict) {
  case model_verdict::decoded:
    return result::ok;
  case model_verdict::malformed:
    return result::malformed;
  case model_verdict::no_code:
    return result::no_code;
  case model_verdict::bad_end:
    return result::bad_end;
  }
  // Reached only by a value outside the enumeration; none of the four verdicts maps to bad_call.
  return result::bad_call;
}

chunk_sizes random_chunking(generator64& random) {
  std::vector<std::size_t> sizes(between(random, 1, 4));
  for (std::size_t& size : sizes) {
    // Draws of 3 and 4 both fall to the default, so two sizes in five are large, up to 131072. No
    // size is 0.
    switch (random() % 5) {
    case 0:
      size = 1;
      break;
    case 1:
      size = between(random, 2, 16);
      break;
    case 2:
      size = between(random, 17, 6000);
      break;
    default:
      size = between(random, 6001, 1U << 17);
      break;
    }
  }
  return chunk_sizes(std::move(sizes));
}

std::string verifier::one_shot_against_model(const bytes& input, bytes& stream) {
  findings found;
  const model_encoding model_codes = model_encode(input);
  found.expect(model_decode(model_codes.codes) == input, "the model's own round trip");
  // Taken from the model, not from the library, so the later parts still have a sound reference
  // where the one-shot compress is wrong.
  stream = model_pack(model_codes.codes);
  const chunked_run packed_at_once = compress_at_once(input);
  found.expect(packed_at_once.outcome == result::ok && packed_at_once.output == stream,
               "one-shot compress");
  const chunked_run unpacked = decompress_at_once(stream);
  found.expect(unpacked.outcome == result::ok && unpacked.output == input, "one-shot decompress");
  return std::move(found).text();
}

std::string verifier::chunked_against(const bytes& input, const bytes& stream,
                                      chunk_sizes input_chunks, chunk_sizes output_chunks,
                                      generator64& random) {
  findings found;
  // On a verifier's first input `previous_` is empty, so this does nothing even when drawn.
  if (random() % 3 == 0) {
    leave_midway(encoder_, &encoder::compress, previous_, random);
  }
  // Must come after the abandoned stream and before the compared run, or what is left of the old
  // stream would show up in the new one.
  encoder_.reset();
  const chunked_run packed =
      run_in_chunks(encoder_, &encoder::compress, input, input_chunks, output_chunks);
  found.expect(packed.outcome == result::ok && packed.output == stream,
               "chunked compress with a reused encoder");

  if (random() % 3 == 0) {
    leave_midway(decoder_, &decoder::decompress, previous_stream_, random);
  }
  decoder_.reset();
  // The last use of both chunkings, so they may be moved here; the encoder's run above had to
  // leave them intact.
  const chunked_run restored = run_in_chunks(decoder_, &decoder::decompress, stream,
                                             std::move(input_chunks), std::move(output_chunks));
  found.expect(restored.outcome == result::ok && restored.output == input,
               "chunked decompress with a reused decoder");
  // Stored only now, since the calls to leave_midway above need the input and stream of the call
  // before.
  previous_ = input;
  previous_stream_ = stream;
  return std::move(found).text();
}

std::string verifier::damaged_against_model(const bytes& stream, generator64& random) {
  findings found;
  const bytes broken = damaged(stream, random);
  const model_decoding model = model_decompress(broken);
  // The decoder has just finished another stream in chunked_against, and may have met a fault in
  // an earlier damaged one.
  decoder_.reset();
  const chunked_run salvaged = run_in_chunks(decoder_, &decoder::decompress, broken,
                                             random_chunking(random), random_chunking(random));
  found.expect(salvaged.outcome == verdict_of(model.verdict) && salvaged.output == model.output,
               "a damaged stream decoded as the model does");
  const chunked_run salvaged_at_once = decompress_at_once(broken);
  found.expect(salvaged_at_once.outcome == verdict_of(model.verdict) &&
                   salvaged_at_once.output == model.output,
               "a damaged stream decoded at once as the model does");
  return std::move(found).text();
}

std::string verifier::parallel_against_model(const bytes& input, generator64& random) {
  findings found;
  // Chunks of one to eight blocks, so that inputs of a few blocks already cross chunks.
  const std::size_t chunk = between(random, 1, 8) * LZW12_BLOCK_BYTES;
  const auto threads = static_cast<unsigned>(between(random, 1, 4));
  const bool joinable = random() % 2 == 0;
  std::vector<std::byte> packed;
  found.expect(compress_parallel(std::as_bytes(std::span(input)), packed, threads, chunk,
                                 joinable) == result::ok,
               "parallel compress");
  bytes stream(packed.size());
  std::transform(packed.begin(), packed.end(), stream.begin(),
                 [](std::byte value) { return std::to_integer<std::uint8_t>(value); });
  found.expect((joinable ? joinable_rule_fault(stream) : block_rule_fault(stream)).empty(),
               "the parallel stream's block rules");
  bytes twice = stream;
  bytes expected = input;
  // Only a joinable stream may be followed by another, so only then is it doubled, and the
  // expected bytes with it.
  if (joinable) {
    twice.insert(twice.end(), stream.begin(), stream.end());
    expected.insert(expected.end(), input.begin(), input.end());
  }
  found.expect(model_decompress(twice).output == expected, "the parallel stream decoded");
  // The same bytes from pieces of whole chunks, none to three a call, and the rest at the end,
  // none where the input is whole chunks.
  parallel_encoder packer(threads, chunk, joinable);
  std::vector<std::byte> pieces;
  const std::span<const std::byte> all = std::as_bytes(std::span(input));
  for (std::size_t at = 0;;) {
    // With two chunks left, a draw of 3 sends both as the last piece. A draw of 2 sends them as an
    // ordinary piece, and the next draw above 0 then ends the stream with an empty last piece. A
    // draw of 0 sends an empty piece in passing.
    const std::size_t take = between(random, 0, 3) * packer.chunk_bytes();
    if (all.size() - at < take) {
      found.expect(packer.compress(all.subspan(at), true, pieces) == result::ok, "the last piece");
      break;
    }
    found.expect(packer.compress(all.subspan(at, take), false, pieces) == result::ok, "a piece");
    at += take;
  }
  // Holds only if each call adds its bytes after those already in `pieces`, and if the cuts
  // between pieces leave no trace in the stream.
  found.expect(pieces == packed, "the parallel stream in pieces");
  std::vector<std::byte> restored;
  // Given both ends of both ranges, std::equal also fails on a difference in length, so missing or
  // extra bytes are caught.
  found.expect(decompress_parallel(std::as_bytes(std::span(twice)), restored, threads) ==
                       result::ok &&
                   std::equal(restored.begin(), restored.end(), expected.begin(), expected.end(),
                              [](std::byte a, std::uint8_t b) {
                                return std::to_integer<std::uint8_t>(a) == b;
                              }),
               "the parallel decoder");
  return std::move(found).text();
}

std::string verifier::verify(const bytes& input, chunk_sizes input_chunks,
                             chunk_sizes output_chunks, generator64& random) {
  findings found;
  bytes stream;
  // Must run first, as it fills `stream` for the two parts after it. A disagreement stops nothing:
  // the remaining parts still run and add theirs.
  found.add(one_shot_against_model(input, stream));
  found.add(
      chunked_against(input, stream, std::move(input_chunks), std::move(output_chunks), random));
  found.add(damaged_against_model(stream, random));
  found.add(parallel_against_model(input, random));
  return std::move(found).text();
}

std::string verifier::verify(const bytes& input, generator64& random) {
  // Separate statements fix which chunking is drawn first; as arguments of a single call their
  // order would be unspecified.
  chunk_sizes input_chunks = random_chunking(random);
  chunk_sizes output_chunks = random_chunking(random);
  return verify(input, std::move(input_chunks), std::move(output_chunks), random);
}

// Each call has a new verifier, so there is no earlier stream to leave midway; only a verifier
// kept between inputs tests that.
std::string verify(const bytes& input, std::uint64_t seed) {
  generator64 random(seed);
  return verifier().verify(input, random);
}

} // namespace lzw12::testing
