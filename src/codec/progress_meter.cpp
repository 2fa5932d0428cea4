#include "codec/progress_meter.h"

#include <cinttypes>

namespace lzw12 {

namespace {
// Carriage returns and no line break, so the next line is written over this one.
constexpr const char* LINE_END = "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r";
} // namespace

void progress_meter::show_up_to(std::uint64_t kilobytes) {
  for (; shown_ < kilobytes; ++shown_) {
    if (console_ != nullptr) {
      std::fprintf(console_, "%10" PRIu64 " Kb %s...%s", shown_ + 1, action_, LINE_END);
    }
  }
}

} // namespace lzw12
