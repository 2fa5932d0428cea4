// What the fuzz targets share: a check that stays on in every build, chunk sizes drawn from
// the fuzz input itself, so that chunking faults show, and one decoder reused throughout. Only
// the library's public header and the tests' chunking beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "chunking.h"

namespace lzw12::fuzzing {

// One decoder for the whole fuzzing run, reset before each use: a new context per input would
// spend most of the run allocating and clearing state.
inline decoder& fresh_decoder() {
  static decoder reused;
  reused.reset();
  return reused;
}

// All of `data` in one call, into output of a size that the codec handles in large steps.
inline testing::chunk_sizes whole(std::span<const std::uint8_t> data) {
  return testing::chunk_sizes({data.size()});
}
inline testing::chunk_sizes large_output() {
  return testing::chunk_sizes({std::size_t{1} << 16});
}

inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// Takes up to `count` leading bytes of `data` as chunk sizes (1 to 256); what remains is the
// data to work on.
inline testing::chunk_sizes sizes_from(std::span<const std::uint8_t>& data, std::size_t count) {
  std::vector<std::size_t> sizes;
  for (; sizes.size() < count && !data.empty(); data = data.subspan(1)) {
    sizes.push_back(std::size_t{data.front()} + 1);
  }
  if (sizes.empty()) {
    sizes.push_back(1);
  }
  return testing::chunk_sizes(std::move(sizes));
}

} // namespace lzw12::fuzzing
