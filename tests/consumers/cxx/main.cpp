// Compresses a text in one call, then decodes it through a 16-byte buffer.
#include <lzw12/lzw12.hpp>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

int main() {
  const std::string_view text = "TOBEORNOTTOBEORTOBEORNOT, to be or not to be.";
  std::vector<std::byte> packed;
  if (lzw12::compress(std::as_bytes(std::span(text)), packed) != lzw12::result::ok) {
    return 1;
  }

  lzw12::decoder decoder;
  std::span<const std::byte> rest(packed);
  std::byte room[16];
  std::string restored;
  for (;;) {
    // Settled before the step: finish is called only once rest is empty, and only an ok from
    // finish ends the loop. Any other outcome that is not a failure goes round again.
    const bool ending = rest.empty();
    const lzw12::step step = ending ? decoder.finish(room) : decoder.decompress(rest, room);
    rest = rest.subspan(step.consumed);
    // Each step writes from the start of room again, so its bytes must be appended before the next
    // call.
    restored.append(reinterpret_cast<const char*>(room), step.produced);
    if (lzw12::failed(step.outcome)) {
      return 1;
    }
    if (ending && step.outcome == lzw12::result::ok) {
      break;
    }
  }
  std::printf("%zu bytes, %zu compressed, %s\n", text.size(), packed.size(),
              restored == text ? "restored" : "NOT restored");
  return restored == text ? 0 : 1;
}
