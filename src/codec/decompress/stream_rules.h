// stream_rules: what a code may be where it stands, the one statement of a valid stream that
// the decoder and the one-shot form's sizing pass both follow.
#pragma once

#include "lzw.h"

namespace lzw12 {

// What a code does where it stands, given the table's next free code and whether it starts a
// block (the stream's first code, or the one after RESET_CODE).
enum class code_role {
  starts_block,  // a single byte that defines nothing
  known,         // a string of the table, which defines next_code as the previous one plus
                 // that string's first byte
  being_defined, // next_code itself: the previous string plus its own first byte
  resets,        // RESET_CODE, which ends the block
  breaks,        // no compressor writes it there: the stream is malformed
};

// RESET_CODE is tested before the other two kinds: after a full table, next_code is
// RESET_CODE itself, and then nothing else may follow.
constexpr code_role role_of(code value, code next_code, bool starting) {
  if (starting) {
    return value < FIRST_NEW_CODE ? code_role::starts_block : code_role::breaks;
  }
  if (value == RESET_CODE) {
    return code_role::resets;
  }
  if (next_code == TABLE_CAPACITY || value > next_code) {
    return code_role::breaks;
  }
  return value < next_code ? code_role::known : code_role::being_defined;
}

} // namespace lzw12
