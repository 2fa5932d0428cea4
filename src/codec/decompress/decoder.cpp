// The streaming decoder and the one-shot form's: codes unpacked a batch at a time and decoded
// by the copy kernel into its window, handed out as the caller's room allows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "code_stream.h"
#include "copy_kernel.h"
#include "lzw.h"
#include "lzw12/lzw12.hpp"
#include "spans.h"
#include "whole_stream.h"

namespace lzw12 {

namespace {

constexpr std::size_t BATCH_CODES = 4096;

} // namespace

// Where a stream stands. A code that breaks it is found while reading: the bytes decoded
// before it are handed out, then every call says malformed until the finish, after which
// every call is a bad call.
enum class phase {
  reading,
  broken,
  ended,
  ended_after_reset, // ended, and the last code read was RESET_CODE
};

// Codes are unpacked a batch at a time, decoded into the window, and handed out from there
// as the caller's output has room; the window is slid only once all it holds is handed out,
// so decoding waits for a caller that takes little output at a time. The one-shot form takes
// everything the window holds onto the end of its vector instead. This is decoder::state,
// under the name the public header gives it, and the one-shot form's decoder.
class decoder_state {
private:
  // Both calls and the one-shot form: hand out, take codes, decode, hand out again, for as
  // long as `take` takes all the window holds and there are codes; `ending` says that `input`
  // is the last of the stream. `take` hands out what it has room for and says how much.
  template <typename Take> step run(std::span<const std::byte> input, bool ending, Take take) {
    step done{0, take(), result::ok};
    for (;;) {
      if (!kernel.all_handed_out()) {
        done.outcome = result::output_full;
        return done;
      }
      if (stage == phase::broken) {
        if (ending) {
          stage = phase::ended;
        }
        done.outcome = result::malformed;
        return done;
      }
      kernel.make_room_if_full();
      if (batch_next == batch_size) {
        const std::uint8_t* const bytes = octets(input);
        reader.supply(bytes + done.consumed, input.size() - done.consumed);
        batch_size = reader.read_codes(batch.data(), batch.size());
        batch_next = 0;
        done.consumed = input.size() - reader.unread();
        if (batch_size == 0) {
          if (ending) {
            end_of_stream(done);
          }
          return done;
        }
      }
      const copy_kernel::decoded decoded =
          kernel.decode({batch.data() + batch_next, batch_size - batch_next});
      // A code that breaks the stream was read, so it counts.
      codes_read += decoded.codes + (decoded.broke ? 1 : 0);
      batch_next = decoded.broke ? batch_size : batch_next + decoded.codes;
      if (decoded.broke) {
        stage = phase::broken;
      }
      done.produced += take();
    }
  }

public:
  // Into the caller's output, as far as it has room; the streaming calls count what moved.
  step run(std::span<const std::byte> input, std::span<std::byte> output, bool ending) {
    std::uint8_t* const out = octets(output);
    std::size_t handed = 0;
    const step done = run(input, ending, [&] {
      const std::size_t moved = kernel.hand_out(out + handed, output.size() - handed);
      handed += moved;
      return moved;
    });
    taken += done.consumed;
    given += done.produced;
    return done;
  }

  // All of `input`, the whole stream, onto the end of `output`.
  result run_whole(std::span<const std::byte> input, std::vector<std::byte>& output) {
    return run(input, true,
               [&] {
                 const std::span<const std::uint8_t> decoded = kernel.hand_out_all();
                 const auto* const start =
                     reinterpret_cast<const std::byte*>(decoded.data()); // NOLINT
                 output.insert(output.end(), start, start + decoded.size());
                 return decoded.size();
               })
        .outcome;
  }

private:
  // Every whole code has been decoded and handed out, so the end's own fault comes last. An
  // empty stream is what an empty input compresses to; one byte holds no whole code.
  void end_of_stream(step& done) {
    if (codes_read == 0) {
      done.outcome = reader.holds_bits() ? result::no_code : result::ok;
    } else {
      done.outcome = reader.ends_as_written() ? result::ok : result::bad_end;
    }
    // The read that found the end counts: no code came after the last reset.
    stage = codes_read > 0 && kernel.starting() ? phase::ended_after_reset : phase::ended;
    reader.end_input();
  }

public:
  void clear() {
    reader.end_input();
    reader.supply(nullptr, 0);
    kernel.clear();
    batch_size = 0;
    batch_next = 0;
    stage = phase::reading;
    codes_read = 0;
    taken = 0;
    given = 0;
  }

  [[nodiscard]] bool ended() const {
    return stage == phase::ended || stage == phase::ended_after_reset;
  }
  [[nodiscard]] bool ended_after_reset() const { return stage == phase::ended_after_reset; }
  [[nodiscard]] std::uint64_t codes() const { return codes_read; }
  [[nodiscard]] std::uint64_t bytes_in() const { return taken; }
  [[nodiscard]] std::uint64_t bytes_out() const { return given; }

private:
  code_reader reader;
  copy_kernel kernel;
  std::array<code, BATCH_CODES> batch{};
  std::size_t batch_size = 0;
  std::size_t batch_next = 0;
  phase stage = phase::reading;
  std::uint64_t codes_read = 0;
  // The streaming calls' totals.
  std::uint64_t taken = 0;
  std::uint64_t given = 0;
};

struct decoder::state : decoder_state {};

result decode_whole(std::span<const std::byte> input, std::vector<std::byte>& output) {
  return std::make_unique<decoder_state>()->run_whole(input, output);
}

decoder::decoder() : state_(std::make_unique<state>()) {}
decoder::~decoder() = default;
decoder::decoder(decoder&& other) noexcept = default;
decoder& decoder::operator=(decoder&& other) noexcept = default;

step decoder::decompress(std::span<const std::byte> input, std::span<std::byte> output) {
  if (!state_ || state_->ended() || unusable(input) || unusable(output)) {
    return {0, 0, result::bad_call};
  }
  return state_->run(input, output, false);
}

step decoder::finish(std::span<std::byte> output) {
  if (!state_ || state_->ended() || unusable(output)) {
    return {0, 0, result::bad_call};
  }
  return state_->run({}, output, true);
}

void decoder::reset() {
  if (state_) {
    state_->clear();
  }
}

std::uint64_t decoder::bytes_in() const {
  return state_ ? state_->bytes_in() : 0;
}

std::uint64_t decoder::bytes_out() const {
  return state_ ? state_->bytes_out() : 0;
}

std::uint64_t decoder::codes_read() const {
  return state_ ? state_->codes() : 0;
}

bool decoder::ended_after_reset() const {
  return state_ && state_->ended_after_reset();
}

std::uint64_t decoder::codes_counted() const {
  const std::uint64_t codes = codes_read();
  return codes == 0 ? 0 : codes - 1 + (ended_after_reset() ? 1 : 0);
}

} // namespace lzw12
