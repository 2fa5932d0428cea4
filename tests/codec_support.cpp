/*
 * Turns codes into packed bytes, writing into a buffer sized beforehand and cutting it to where
 * the writer stopped, and text into bytes.
 */
#include "codec_support.h"

namespace lzw12::testing {

bytes pack_codes(const std::vector<code>& codes) {
  bytes packed(packed_room(codes.size()));
  code_writer writer;
  writer.set_target(packed.data());
  for (const code value : codes) {
    writer.write_code(value);
  }
  writer.flush();
  packed.resize(static_cast<std::size_t>(writer.target() - packed.data()));
  return packed;
}

bytes to_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

} // namespace lzw12::testing
