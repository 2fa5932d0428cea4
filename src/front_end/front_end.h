// front_end: the lzw12 command. Settles the operation and the two file names from the command
// line (-c|-d INPUT OUTPUT) or, when that is incomplete, from a three-prompt dialogue on the
// console; opens the files, runs one codec operation and prints its outcome.
#pragma once

namespace lzw12 {

// Exit status 0 once an operation has run, whatever its outcome; -1 (shown as 255) when the
// operation is not recognised, a file cannot be opened, or the output would overwrite the input.
int run_front_end(int argument_count, const char* const* arguments);

} // namespace lzw12
