// copy_kernel: the decoder's core. It turns codes into their strings in the output window,
// defining an entry of the string table with each, and slides the window once its bytes are
// handed out; the decoder around it reads the codes, hands the bytes out and keeps the counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "lzw.h"
#include "output_window.h"
#include "string_table.h"

namespace lzw12 {

class copy_kernel {
public:
  copy_kernel();

  // How many codes a decode() call decoded, and whether the code after them broke the stream
  // (it is not one of them).
  struct decoded {
    std::size_t codes;
    bool broke;
  };
  // Decodes `codes` into the window until they are done, the window needs room or a code
  // breaks the stream; nothing is decoded after such a code.
  decoded decode(std::span<const code> codes);
  // The next code starts a block: the last one read was RESET_CODE (or none was).
  [[nodiscard]] bool starting() const { return kept_.starting; }

  [[nodiscard]] bool all_handed_out() const { return window_.all_handed_out(kept_.write); }
  // Makes room for the next batch where the window is nearly full; all must be handed out.
  void make_room_if_full() {
    if (kept_.write > window_.room_end()) {
      make_room();
    }
  }
  std::size_t hand_out(std::uint8_t* out, std::size_t room) {
    return window_.hand_out(kept_.write, out, room);
  }
  std::span<const std::uint8_t> hand_out_all() { return window_.hand_out_all(kept_.write); }

  // Back to the start of a stream.
  void clear() {
    window_.clear();
    kept_ = start_of_stream();
  }

private:
  // The decoding loop's state. While the loop runs it lives in a local copy of `kept_`,
  // handed by reference to the loop's two parts, which are inlined: every byte stored could
  // otherwise alias it and force it back to memory. The previous string always ends where
  // the next one is written, so its offset is never kept.
  struct loop_state {
    std::uint8_t* write;
    // Codes below this one are known; once it is TABLE_CAPACITY only RESET_CODE may follow.
    code next_code;
    code old;
    std::size_t old_length;
    bool starting; // the next code starts a block and defines nothing
    const code* next;
  };

  [[nodiscard]] loop_state start_of_stream() const {
    return {window_.start(), FIRST_NEW_CODE, NO_CODE, 0, true, nullptr};
  }

  static bool take_block_edge(loop_state& at);
  bool copy_strings(loop_state& at, const code* last, const std::uint8_t* room_end);
  std::size_t copy_long_string(std::uint32_t value, std::uint8_t* target) const;
  void rebuild_string(code entry, std::uint8_t* target) const;
  void make_room();

  output_window window_;
  string_table table_;
  // The loop's state between calls; `next` is set afresh by each decode().
  loop_state kept_ = start_of_stream();
};

} // namespace lzw12
