// The streaming encoder: runs of input matched by the string index, their codes packed into
// the caller's output or held for it, and the finish that writes the pending string's code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "checks.h"
#include "code_stream.h"
#include "encoder_state.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"
#include "string_index.h"

namespace lzw12 {

using encoding::RUN_BYTES;

encoder::encoder() : state_(std::make_unique<state>()) {}
encoder::~encoder() = default;
encoder::encoder(encoder&& other) noexcept = default;
encoder& encoder::operator=(encoder&& other) noexcept = default;

step encoder::compress(std::span<const std::byte> input, std::span<std::byte> output) {
  if (!state_ || state_->stage != phase::taking || unusable(input) || unusable(output)) {
    return {0, 0, result::bad_call};
  }
  state& s = *state_;
  step done{0, s.hand_out(output), result::ok};
  const std::uint8_t* const bytes = octets(input);
  while (!s.holding() && done.consumed < input.size()) {
    const std::size_t run = std::min(RUN_BYTES, input.size() - done.consumed);
    const std::size_t count = s.match(bytes + done.consumed, bytes + done.consumed + run);
    done.consumed += run;
    const std::span<std::byte> room = output.subspan(done.produced);
    if (room.size() >= packed_room(count)) {
      std::uint8_t* const target = octets(room);
      done.produced += static_cast<std::size_t>(s.pack(count, target) - target);
    } else {
      s.hold(count);
      done.produced += s.hand_out(room);
    }
  }
  s.taken += done.consumed;
  s.given += done.produced;
  // Held codes are there only because the room ran out, which hand_out filled to its end.
  done.outcome = s.holding() ? result::output_full : result::ok;
  return done;
}

step encoder::finish(std::span<std::byte> output) {
  if (!state_ || state_->stage == phase::finished || unusable(output)) {
    return {0, 0, result::bad_call};
  }
  state& s = *state_;
  step done{0, s.hand_out(output), result::ok};
  if (s.stage == phase::taking && !s.holding()) {
    // The pending string's code, then the zero bits that complete the last byte.
    std::size_t count = 0;
    if (s.pending != NO_CODE) {
      s.run_codes[count++] = static_cast<std::uint16_t>(s.pending);
      s.pending = NO_CODE;
    }
    s.hold(count);
    s.writer.set_target(s.held.data() + s.held_end);
    s.writer.flush();
    s.held_end = static_cast<std::size_t>(s.writer.target() - s.held.data());
    s.stage = phase::finishing;
    done.produced += s.hand_out(output.subspan(done.produced));
  }
  if (s.stage == phase::finishing && !s.holding()) {
    s.stage = phase::finished;
  } else {
    done.outcome = result::output_full;
  }
  s.given += done.produced;
  return done;
}

void encoder::reset() {
  if (!state_) {
    return;
  }
  state& s = *state_;
  s.index.reset();
  s.writer.clear();
  s.pending = NO_CODE;
  s.mode = string_index::matching::selecting;
  s.stage = phase::taking;
  s.taken = 0;
  s.given = 0;
  s.held_next = 0;
  s.held_end = 0;
}

std::uint64_t encoder::bytes_in() const {
  return state_ ? state_->taken : 0;
}

std::uint64_t encoder::bytes_out() const {
  return state_ ? state_->given : 0;
}

} // namespace lzw12
