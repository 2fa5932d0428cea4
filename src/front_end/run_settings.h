// run_settings: what one run of the command does, as the command line and the dialogue set it.
#pragma once

#include <string>

namespace lzw12 {

enum class operation_kind { unset, compress, decompress };

// The operation a letter stands for: 'c' and 'd', and nothing for any other.
constexpr operation_kind operation_for(char letter) {
  switch (letter) {
  case 'c':
    return operation_kind::compress;
  case 'd':
    return operation_kind::decompress;
  default:
    return operation_kind::unset;
  }
}

// The name that stands for standard input or standard output; a file so named is ./-
inline constexpr const char* STANDARD_STREAM_NAME = "-";

// A first argument that asks for text about the command instead of a run.
enum class information { none, help, version };

struct run_settings {
  information asked = information::none;
  operation_kind operation = operation_kind::unset;
  std::string input_name = "input.txt";
  std::string output_name = "output.txt";
  bool interactive = false; // the dialogue runs, and an error path takes one more character
  // Compression's threads: 1 is the one-thread stream; more, or 0 for one per processor, the
  // chunked stream of the parallel encoder. Decompression is the same on any number.
  unsigned threads = 1;
};

} // namespace lzw12
