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

// A code inside a block, on a table that is not full, by three tests made in this order, that
// of the kinds' frequency; the decoder's loop makes them one by one, in the same order. Below
// next_code, which is at most RESET_CODE here, a code is known; RESET_CODE is tested before
// next_code itself, which it equals once only the last entry is left.
constexpr bool is_known(code value, code next_code) {
  return value < next_code;
}
constexpr bool is_reset(code value) {
  return value == RESET_CODE;
}
constexpr bool is_being_defined(code value, code next_code) {
  return value == next_code;
}
constexpr code_role role_inside_block(code value, code next_code) {
  if (is_known(value, next_code)) {
    return code_role::known;
  }
  if (is_reset(value)) {
    return code_role::resets;
  }
  return is_being_defined(value, next_code) ? code_role::being_defined : code_role::breaks;
}

// After a full table, next_code is TABLE_CAPACITY, and only RESET_CODE may follow.
constexpr code_role role_of(code value, code next_code, bool starting) {
  if (starting) {
    return value < FIRST_NEW_CODE ? code_role::starts_block : code_role::breaks;
  }
  if (next_code == TABLE_CAPACITY) {
    return value == RESET_CODE ? code_role::resets : code_role::breaks;
  }
  return role_inside_block(value, next_code);
}

} // namespace lzw12
