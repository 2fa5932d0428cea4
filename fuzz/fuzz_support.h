// What the fuzz targets share: a check that stays on in every build, and chunk sizes drawn
// from the fuzz input itself, so that chunking faults show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "chunking.h"

namespace lzw12::fuzzing {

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
