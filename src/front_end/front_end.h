// front_end: the lzw12 command. Settles the operation and the two file names from the command
// line (-c|-d INPUT OUTPUT) or, when that is incomplete, from a three-prompt dialogue on the
// console; opens the files, runs one codec operation and prints its outcome.
#pragma once

namespace lzw12 {

// Exit status 0 when the operation succeeded and 1 when it failed (its outcome line says
// which); -1 (shown as 255) when the operation is not recognised, a file cannot be opened, or
// the output would overwrite the input (or names a standard stream that was closed at start).
// A signal that ends a run, a failed compression, or an input that could not be read whole
// takes back what the run wrote (interruption.h); reasons go to standard error.
int run_front_end(int argument_count, const char* const* arguments);

} // namespace lzw12
