// Helpers for the codec's tests: codes packed as the format packs them, and text as bytes.
#pragma once

#include <string>
#include <vector>

#include "codec/common/lzw.h"
#include "reference_model.h"

namespace lzw12::testing {

// Packs codes with code_writer and flushes once.
bytes pack_codes(const std::vector<code>& codes);

bytes to_bytes(const std::string& text);

} // namespace lzw12::testing
