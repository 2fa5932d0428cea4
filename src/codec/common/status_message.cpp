// The words for each outcome that every binding shows its users, written once.
#include "lzw12/lzw12.hpp"

namespace lzw12 {

const char* status_message(result outcome) {
  switch (outcome) {
  case result::ok:
    return "done";
  case result::output_full:
    return "more output waits for room";
  case result::malformed:
    return "not a stream of 12-bit LZW codes: a code that no compressor writes there";
  case result::no_code:
    return "no whole code in the stream";
  case result::bad_call:
    return "the codec was called wrongly";
  case result::no_memory:
    return "out of memory";
  case result::bad_end:
    return "the stream ends inside a code: cut short, or with bytes added";
  }
  return "unknown status";
}

} // namespace lzw12
