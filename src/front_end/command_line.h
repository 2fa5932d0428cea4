// command_line: reads OP INPUT OUTPUT. OP is exactly -c or -d; anything else, or a missing
// argument, asks for the dialogue. Names are taken even then, and arguments past the third
// are ignored. A first argument of exactly --help or --version asks for that text instead.
// Before OP, and only there, --threads=N (a decimal number, 0 for one per processor) sets the
// threads that compression runs on; the arguments after it keep every rule above. A value that
// is not such a number is an argument the command does not know, which asks for the dialogue.
#pragma once

#include "run_settings.h"

namespace lzw12 {

[[nodiscard]] run_settings read_command_line(int argument_count, const char* const* arguments);

} // namespace lzw12
