// block_rules: the layout of blocks that every compressor's stream keeps, checked apart from
// decoding, which is more lenient (it takes an early reset, or a table code as a block's last).
#pragma once

#include <string>

#include "reference_model.h"

namespace lzw12::testing {

// "" where `stream` keeps the rules: whole codes, every block but the last exactly
// BLOCK_CODES codes ending with RESET_CODE after a single byte, the last without RESET_CODE
// (or, if full, ending like the others), each block's first code a single byte and each other
// code known or the next free one. Otherwise the first rule broken and where.
std::string block_rule_fault(const bytes& stream);

// The same for a joinable stream, which also ends at a split point (an even number of codes,
// the last RESET_CODE), and whose last blocks, three at most, may be closed early by it.
std::string joinable_rule_fault(const bytes& stream);

} // namespace lzw12::testing
