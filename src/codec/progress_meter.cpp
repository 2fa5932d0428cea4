#include "codec/progress_meter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace lzw12 {

namespace {
constexpr std::size_t COUNT_COLUMNS = 10;
// Carriage returns and no line break, so the next line is written over this one.
constexpr std::size_t CARRIAGE_RETURNS = 28;
constexpr std::size_t MAX_ACTION_LENGTH = 32;
} // namespace

// Formatted by hand rather than with printf: a large file prints one line per kilobyte, and
// the library's format parsing would cost more than the rest of the line.
void print_progress_line(std::FILE* console, const char* action, std::uint64_t kilobytes) {
  std::array<char, 128> line{};
  std::array<char, 24> digits{};
  const auto [digits_end, error] = std::to_chars(digits.begin(), digits.end(), kilobytes);
  const auto digit_count = static_cast<std::size_t>(digits_end - digits.begin());
  const std::size_t padding = digit_count < COUNT_COLUMNS ? COUNT_COLUMNS - digit_count : 0;
  // The action is one short word; one that does not fit is cut rather than overrun.
  const std::size_t action_length = std::min(std::strlen(action), MAX_ACTION_LENGTH);

  char* out = line.data();
  out = std::fill_n(out, padding, ' ');
  out = std::copy_n(digits.data(), digit_count, out);
  out = std::copy_n(" Kb ", 4, out);
  out = std::copy_n(action, action_length, out);
  out = std::copy_n("...", 3, out);
  out = std::fill_n(out, CARRIAGE_RETURNS, '\r');
  std::fwrite(line.data(), 1, static_cast<std::size_t>(out - line.data()), console);
}

} // namespace lzw12
