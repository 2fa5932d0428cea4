/*
 * Sorts the arguments into run_settings: an information request returns at once, while the
 * operation and the two names are checked independently, so one failing check keeps what the
 * others found.
 */
#include "command_line.h"

#include <string_view>

namespace lzw12 {

run_settings read_command_line(int argument_count, const char* const* arguments) {
  run_settings settings;
  // The count includes the program name; returning here keeps a null arguments[1] out of the
  // string_view.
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
  // For "-c in" the count is 3, so only this check turns on interactive.
  if (argument_count > 3) {
    settings.output_name = arguments[3];
  } else {
    settings.interactive = true;
  }
  return settings;
}

} // namespace lzw12
