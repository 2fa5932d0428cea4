// run_settings: what one run of the command does, as the command line and the dialogue set it.
#pragma once

#include <string>

namespace lzw12 {

inline constexpr char OPERATION_COMPRESS = 'c';
inline constexpr char OPERATION_DECOMPRESS = 'd';
// The name that stands for standard input or standard output; a file so named is ./-
inline constexpr const char* STANDARD_STREAM_NAME = "-";

// A first argument that asks for text about the command instead of a run.
enum class information { none, help, version };

struct run_settings {
  information asked = information::none;
  char operation = '\0'; // anything but 'c' or 'd' counts as unset
  std::string input_name = "input.txt";
  std::string output_name = "output.txt";
  bool interactive = false; // the dialogue runs, and an error path takes one more character
};

} // namespace lzw12
