// run: the lzw12z command, the format with gzip's habits. Each FILE becomes FILE.lzw (with -d,
// NAME.lzw becomes NAME), written as lzw12 writes its files, a temporary beside it renamed into
// place only when whole, and the input removed only then; no FILE, or -, is a filter from
// standard input to standard output. Exit status 0, 1 after an error, 2 after a warning only.
#pragma once

#include <string>
#include <vector>

namespace lzw12::z {

int run(const std::vector<std::string>& arguments);

} // namespace lzw12::z
