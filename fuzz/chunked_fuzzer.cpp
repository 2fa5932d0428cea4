// Arbitrary bytes through the parallel encoder, chunked and joinable, with a chunk of 1 to 16
// blocks drawn from the first byte and two threads: streams that keep the block rules, end at
// a split point where joinable, decode by the model to the input, and join another stream,
// the same bytes whether the input comes at once or a chunk a call.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "block_rules.h"
#include "verified.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  if (size == 0) {
    return 0;
  }
  constexpr std::size_t MOST_BLOCKS = 16;
  const std::size_t chunk = (data[0] % MOST_BLOCKS + 1) * LZW12_BLOCK_BYTES;
  const testing::bytes input(data + 1, data + size);
  for (const bool joinable : {false, true}) {
    std::vector<std::byte> packed;
    fuzzing::check(compress_parallel(std::as_bytes(std::span(input)), packed, 2, chunk, joinable) ==
                       result::ok,
                   "parallel compress");
    // The same bytes a chunk a call, the rest (none where the input is whole chunks) last.
    parallel_encoder packer(2, chunk, joinable);
    std::vector<std::byte> pieces;
    const std::span<const std::byte> all = std::as_bytes(std::span(input));
    std::size_t at = 0;
    for (; all.size() - at >= packer.chunk_bytes(); at += packer.chunk_bytes()) {
      fuzzing::check(packer.compress(all.subspan(at, packer.chunk_bytes()), false, pieces) ==
                         result::ok,
                     "a piece");
    }
    fuzzing::check(packer.compress(all.subspan(at), true, pieces) == result::ok && pieces == packed,
                   "the stream in pieces");
    testing::bytes stream(packed.size());
    std::transform(packed.begin(), packed.end(), stream.begin(),
                   [](std::byte value) { return std::to_integer<std::uint8_t>(value); });
    const testing::bytes piece = stream;
    fuzzing::check(
        (joinable ? testing::joinable_rule_fault(stream) : testing::block_rule_fault(stream))
            .empty(),
        "the block rules");
    fuzzing::check(packed.size() <=
                       compress_bound(input.size()) + (joinable ? LZW12_JOINABLE_EXTRA_BYTES : 0),
                   "within the bound");
    testing::bytes expected = input;
    if (joinable) {
      // The same stream after it, which decodes on from its split point.
      stream.insert(stream.end(), piece.begin(), piece.end());
      expected.insert(expected.end(), input.begin(), input.end());
    }
    const testing::model_decoding model = testing::model_decompress(stream);
    fuzzing::check(model.verdict == testing::model_verdict::decoded && model.output == expected,
                   "decoded by the model");
  }
  return 0;
}
