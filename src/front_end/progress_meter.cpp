#include "progress_meter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "interruption.h"

namespace lzw12 {

namespace {
constexpr std::size_t COUNT_COLUMNS = 10;
// Carriage returns and no line break, so the next line is written over this one.
constexpr std::size_t CARRIAGE_RETURNS = 28;
constexpr std::size_t MAX_ACTION_LENGTH = 32;
constexpr std::size_t MAX_DIGITS = 20; // of a 64-bit count
constexpr std::size_t MAX_LINE_BYTES =
    MAX_DIGITS + 4 + MAX_ACTION_LENGTH + 3 + CARRIAGE_RETURNS; // " Kb " and "..."
constexpr std::size_t LINES_PER_WRITE = 64;

// Formatted by hand rather than with printf: a large file prints one line per kilobyte, and
// the library's format parsing would cost more than the rest of the line. Writes at most
// MAX_LINE_BYTES at `out` and returns where the line ends.
char* format_progress_line(char* out, const char* action, std::uint64_t kilobytes) {
  std::array<char, MAX_DIGITS> digits{};
  const auto [digits_end, error] = std::to_chars(digits.begin(), digits.end(), kilobytes);
  const auto digit_count = static_cast<std::size_t>(digits_end - digits.begin());
  const std::size_t padding = digit_count < COUNT_COLUMNS ? COUNT_COLUMNS - digit_count : 0;
  // The action is one short word; one that does not fit is cut rather than overrun.
  const std::size_t action_length = std::min(std::strlen(action), MAX_ACTION_LENGTH);

  out = std::fill_n(out, padding, ' ');
  out = std::copy_n(digits.data(), digit_count, out);
  out = std::copy_n(" Kb ", 4, out);
  out = std::copy_n(action, action_length, out);
  out = std::copy_n("...", 3, out);
  return std::fill_n(out, CARRIAGE_RETURNS, '\r');
}

} // namespace

void print_progress_line(std::FILE* console, const char* action, std::uint64_t kilobytes) {
  std::array<char, MAX_LINE_BYTES> line{};
  const char* const end = format_progress_line(line.data(), action, kilobytes);
  std::fwrite(line.data(), 1, static_cast<std::size_t>(end - line.data()), console);
}

void progress_meter::show_up_to(std::uint64_t kilobytes) {
  if (console_ == nullptr || shown_ >= kilobytes) {
    shown_ = std::max(shown_, kilobytes);
    return;
  }
  const broken_pipes_held text_only;
  std::array<char, LINES_PER_WRITE * MAX_LINE_BYTES> lines{};
  char* const start = lines.data();
  char* out = start;
  for (; shown_ < kilobytes; ++shown_) {
    if (static_cast<std::size_t>(lines.end() - out) < MAX_LINE_BYTES) {
      std::fwrite(start, 1, static_cast<std::size_t>(out - start), console_);
      out = start;
    }
    out = format_progress_line(out, action_, shown_ + 1);
  }
  if (out != start) {
    std::fwrite(start, 1, static_cast<std::size_t>(out - start), console_);
  }
}

} // namespace lzw12
