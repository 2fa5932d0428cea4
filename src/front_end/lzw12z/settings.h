// settings: what one run of lzw12z does, as its command line says, gzip's way.
#pragma once

#include <string>
#include <vector>

namespace lzw12::z {

struct settings {
  bool decompress = false;
  bool test = false;      // decode and check, write nothing
  bool to_stdout = false; // -c: every output to standard output, the inputs kept
  bool keep = false;      // -k: the inputs kept
  bool force = false;     // -f: an existing output replaced, data to a terminal
  bool quiet = false;     // -q: no warnings
  bool verbose = false;   // -v: a line for each file
  bool recursive = false; // -r: the files in directories
  std::string suffix = ".lzw";
  unsigned threads = 1; // -T N, --threads=N: more is the parallel compressor
  bool help = false;
  bool version = false;
  std::vector<std::string> files; // none: standard input to standard output
  std::string error;              // what is wrong with the command line; empty where nothing
};

// The settings of `arguments` (the program's name first): unlzw12 decompresses, lzw12cat
// decompresses to standard output. Options and files may mix; `--` ends the options.
settings read_settings(const std::vector<std::string>& arguments);

} // namespace lzw12::z
