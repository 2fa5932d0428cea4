// Arbitrary bytes compressed and decompressed again must come back exactly.
#include "codec/lzw.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lzw12;
  const file_handle plain = fuzzing::reading(data, size);
  fuzzing::collecting_stream packed;
  fuzzing::check(compress_stream(plain.get(), packed.file(), nullptr) == STATUS_OK,
                 "compression succeeds");
  const std::vector<std::uint8_t> compressed = packed.bytes();
  if (size == 0) {
    fuzzing::check(compressed.empty(), "nothing compresses to nothing");
    return 0;
  }
  const file_handle stored = fuzzing::reading(compressed.data(), compressed.size());
  fuzzing::collecting_stream restored;
  fuzzing::check(decompress_stream(stored.get(), restored.file(), nullptr) == STATUS_OK,
                 "decompression succeeds");
  const std::vector<std::uint8_t> back = restored.bytes();
  fuzzing::check(back.size() == size && std::equal(back.begin(), back.end(), data),
                 "decompression gives back the input");
  return 0;
}
