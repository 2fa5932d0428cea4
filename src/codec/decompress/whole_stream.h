// whole_stream: the one-shot form's decoder, which decoder.cpp implements.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "lzw12/lzw12.hpp"

namespace lzw12 {

// Decodes all of `input`, a whole stream, onto the end of `output`, with the result a decoder's
// decompress and finish would give with room for everything, but without a copy through a
// caller's buffer.
result decode_whole(std::span<const std::byte> input, std::vector<std::byte>& output);

} // namespace lzw12
