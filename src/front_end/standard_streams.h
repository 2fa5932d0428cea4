// standard_streams: makes sure descriptors 0 to 2 are open before anything else is.
#pragma once

namespace lzw12 {

// Opens /dev/null on each of standard input, output and error that is closed, so that a file
// opened later cannot take its number and receive the console text.
void open_missing_standard_streams();

} // namespace lzw12
