// A plain model of the compressed format, written for clarity rather than speed: a std::map
// for the encoder's table, whole strings for the decoder's, and one bit at a time for packing.
#pragma once

#include <cstddef>
#include <vector>

#include "codec_support.h"

namespace lzw12::testing {

struct model_encoding {
  std::vector<code> codes;
  std::vector<std::size_t> block_ends; // input offsets just after each block's last byte
};

model_encoding model_encode(const bytes& input);
bytes model_pack(const std::vector<code>& codes);
// Decodes a well-formed code sequence.
bytes model_decode(const std::vector<code>& codes);

} // namespace lzw12::testing
