// Helpers that run the codec in process on byte vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/lzw.h"

namespace lzw12::testing {

using bytes = std::vector<std::uint8_t>;

struct codec_run {
  status result;
  bytes output;
  std::string progress; // the progress lines printed
};

codec_run run_compress(const bytes& input);
codec_run run_decompress(const bytes& input);

// Packs codes with code_writer and flushes once.
bytes pack_codes(const std::vector<code>& codes);

bytes to_bytes(const std::string& text);

} // namespace lzw12::testing
