// run_settings: what one run of the command does, as the command line and the dialogue set it.
#pragma once

#include <string>

namespace lzw12 {

inline constexpr char OPERATION_COMPRESS = 'c';
inline constexpr char OPERATION_DECOMPRESS = 'd';

struct run_settings {
  char operation = '\0'; // anything but 'c' or 'd' counts as unset
  std::string input_name = "input.txt";
  std::string output_name = "output.txt";
  bool interactive = false; // the dialogue runs, and an error path takes one more character
};

} // namespace lzw12
