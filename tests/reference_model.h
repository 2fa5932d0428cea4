// A plain model of the compressed format, written for clarity rather than speed: a tree of
// prefixes for the encoder's table, prefix codes walked back for the decoder's strings, and one
// bit at a time for packing. It allocates its tables once a call, nothing per code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/common/lzw.h"

namespace lzw12::testing {

using bytes = std::vector<std::uint8_t>;

struct model_encoding {
  std::vector<code> codes;
  std::vector<std::size_t> block_ends; // input offsets just after each block's last byte
};

model_encoding model_encode(const bytes& input);
bytes model_pack(const std::vector<code>& codes);
// Decodes a well-formed code sequence.
bytes model_decode(const std::vector<code>& codes);

enum class model_verdict { decoded, malformed, no_code, bad_end };

struct model_decoding {
  bytes output; // what decoded before the end or the fault
  model_verdict verdict = model_verdict::decoded;
};

// Decodes any bytes as a compressed stream, code by code, up to the first code that no
// compressor would write there; a stream whose codes are sound but whose end no compressor
// writes (a cut inside a code, padding bits set) is bad_end, with all its codes decoded.
model_decoding model_decompress(const bytes& stream);

} // namespace lzw12::testing
