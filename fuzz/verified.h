// For the targets that compress: the parts of the tests' verify() (see verify.h) each of them
// owns, with contexts reused from input to input, and a check that one part found nothing.
#pragma once

#include <string>

#include "fuzz_support.h"
#include "verify.h"

namespace lzw12::fuzzing {

inline testing::verifier& reused_verifier() {
  static testing::verifier reused;
  return reused;
}

inline void check_agreed(const std::string& disagreed) {
  check(disagreed.empty(), disagreed.c_str());
}

} // namespace lzw12::fuzzing
