// dialogue: the three console prompts and the reads that answer them.
//
// The operation is one raw character (blanks and line breaks included); each name is one word
// delimited by white space, leaving the character that ended it unread, so a name with a blank
// can only come from the command line. A read at the end of the input keeps the old value.
#pragma once

#include <cstdio>

#include "run_settings.h"

namespace lzw12 {

void run_dialogue(run_settings& settings, std::FILE* answers, std::FILE* console);

// Takes one character from `answers`, if there is one, and returns it or EOF.
int read_raw_character(std::FILE* answers);

} // namespace lzw12
