// checks: the codec's internal rules (bounds that its loops rely on but do not test), checked
// when LZW12_CHECKS is defined, as the sanitizer and fuzz builds do, and compiled out
// elsewhere, where the hot loops cannot afford them. A broken rule aborts with its text.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace lzw12 {

[[noreturn]] inline void broken_rule(const char* rule, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: lzw12 rule broken: %s\n", file, line, rule);
  std::abort();
}

} // namespace lzw12

// A macro, so that the rule's text and place come with it and release builds evaluate nothing.
#ifdef LZW12_CHECKS
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define LZW12_ASSERT(rule)                                                                         \
  ((rule) ? static_cast<void>(0) : ::lzw12::broken_rule(#rule, __FILE__, __LINE__))
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define LZW12_ASSERT(rule) static_cast<void>(0)
#endif
