// command_line: reads OP INPUT OUTPUT. OP is exactly -c or -d; anything else, or a missing
// argument, asks for the dialogue. Names are taken even then, and arguments past the third
// are ignored. A first argument of exactly --help or --version asks for that text instead.
#pragma once

#include "run_settings.h"

namespace lzw12 {

[[nodiscard]] run_settings read_command_line(int argument_count, const char* const* arguments);

} // namespace lzw12
