// Arbitrary bytes as a compressed file: decompression must end with a status, never a crash,
// an overrun or a leak, and never write more than the codes can stand for.
#include "codec/lzw.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  const file_handle input = fuzzing::reading(data, size);
  fuzzing::collecting_stream output;
  const status result = decompress_stream(input.get(), output.file(), nullptr);
  fuzzing::check(result == STATUS_OK || result == STATUS_FAILED, "status is 0 or -1");
  // Each code stands for at most the longest string of the table.
  const std::size_t codes = size * 8 / CODE_BITS;
  const std::size_t longest = TABLE_CAPACITY - FIRST_NEW_CODE + 1;
  fuzzing::check(output.bytes().size() <= codes * longest, "output bounded by the codes");
  return 0;
}
