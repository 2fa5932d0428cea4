#include "codec/progress_meter.h"

#include <cinttypes>

namespace lzw12 {

namespace {
// Carriage returns and no line break, so the next line is written over this one.
constexpr const char* LINE_END = "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r";
} // namespace

void print_progress_line(std::FILE* console, const char* action, std::uint64_t kilobytes) {
  std::fprintf(console, "%10" PRIu64 " Kb %s...%s", kilobytes, action, LINE_END);
}

} // namespace lzw12
