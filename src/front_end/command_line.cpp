#include "command_line.h"

#include <charconv>
#include <string_view>

namespace lzw12 {

namespace {

constexpr std::string_view THREADS_OPTION = "--threads=";
// More threads than this is a typing error rather than a machine.
constexpr unsigned MOST_THREADS = 4096;

// Sets `threads` from `--threads=N`; false where `argument` is not that option with a number.
bool read_threads(std::string_view argument, unsigned& threads) {
  if (!argument.starts_with(THREADS_OPTION)) {
    return false;
  }
  const std::string_view digits = argument.substr(THREADS_OPTION.size());
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value > MOST_THREADS) {
    return false;
  }
  threads = value;
  return true;
}

} // namespace

run_settings read_command_line(int argument_count, const char* const* arguments) {
  run_settings settings;
  // After the option, the rest is read as a command line of its own.
  if (argument_count >= 2 && read_threads(arguments[1], settings.threads)) {
    --argument_count;
    ++arguments;
  }
  if (argument_count < 2) {
    settings.interactive = true;
    return settings;
  }
  const std::string_view switch_argument = arguments[1];
  if (switch_argument == "--help") {
    settings.asked = information::help;
    return settings;
  }
  if (switch_argument == "--version") {
    settings.asked = information::version;
    return settings;
  }
  if (switch_argument == "-c") {
    settings.operation = operation_kind::compress;
  } else if (switch_argument == "-d") {
    settings.operation = operation_kind::decompress;
  } else {
    settings.interactive = true;
  }
  if (argument_count > 2) {
    settings.input_name = arguments[2];
  } else {
    settings.interactive = true;
  }
  if (argument_count > 3) {
    settings.output_name = arguments[3];
  } else {
    settings.interactive = true;
  }
  return settings;
}

} // namespace lzw12
