// standard_streams: makes sure descriptors 0 to 2 are open before anything else is, and
// remembers which of them the command was started without.
#pragma once

#include <array>

namespace lzw12 {

// For each of standard input, output and error, whether it was closed at start.
using closed_standard_streams = std::array<bool, 3>;

// Opens /dev/null on each of standard input, output and error that is closed, so that a file
// opened later cannot take its number and receive the console text; says which were closed.
closed_standard_streams open_missing_standard_streams();

// Whether `name` reaches one of the streams that were closed (`/dev/stdout`, `/dev/fd/0` and
// the like), which then stand for nothing a run could read or write. `-` is left to the caller.
[[nodiscard]] bool reaches_closed_stream(const char* name, const closed_standard_streams& closed);

} // namespace lzw12
