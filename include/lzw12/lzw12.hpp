// liblzw12: 12-bit LZW compression and decompression in memory, C++ interface.
//
// The stream format, the chunking rules and the safety promises are those of lzw12/lzw12.h,
// whose status values `result` carries. An encoder or decoder owns a fixed amount of state,
// allocated when it is made (std::bad_alloc if that fails, as for any allocation); its calls
// allocate nothing, print nothing and throw nothing. A moved-from object answers every call
// with result::bad_call.
//
//   lzw12::encoder encoder;
//   lzw12::step step = encoder.compress(input, output); // step.consumed, step.produced
//   while (step.outcome == lzw12::result::output_full) { ... more room, call again ... }
//   while (encoder.finish(rest_of_output).outcome == lzw12::result::output_full) { ... }
//
// Every call says whether output waits for room, as lzw12.h says: output_full when it stopped
// with output pending and the output filled, ok when nothing more can come before more input
// or the finish.
#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "lzw12/lzw12.hpp needs C++20 (std::span); from C or older C++, use lzw12/lzw12.h"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lzw12/lzw12.h"

namespace lzw12 {

class parallel_encoder;

enum class result : int {
  ok = LZW12_OK,
  output_full = LZW12_OUTPUT_FULL,
  malformed = LZW12_MALFORMED,
  no_code = LZW12_NO_CODE,
  bad_call = LZW12_BAD_CALL,
  no_memory = LZW12_NO_MEMORY,
  bad_end = LZW12_BAD_END,
};

[[nodiscard]] constexpr bool failed(result outcome) {
  return static_cast<int>(outcome) < 0;
}

// What the outcome means, for a message to a user: lzw12_status_message's words.
[[nodiscard]] LZW12_API const char* status_message(result outcome);

// What one call did: input bytes taken, output bytes written, and how it went.
struct step {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  result outcome = result::ok;
};

class LZW12_API encoder {
public:
  encoder();
  ~encoder();
  encoder(encoder&& other) noexcept;
  encoder& operator=(encoder&& other) noexcept;
  encoder(const encoder&) = delete;
  encoder& operator=(const encoder&) = delete;

  // Takes what it can of `input` and writes what it can to `output`: result::ok once all the
  // input is taken and nothing waits, result::output_full when the output filled first (input
  // may remain; output is held for the next call).
  [[nodiscard]] step compress(std::span<const std::byte> input, std::span<std::byte> output);
  // The input has ended: result::output_full until everything is out, then result::ok.
  [[nodiscard]] step finish(std::span<std::byte> output);
  // Starts a new stream.
  void reset();
  // Input bytes taken, and output bytes given, since the encoder was made or reset.
  [[nodiscard]] std::uint64_t bytes_in() const;
  [[nodiscard]] std::uint64_t bytes_out() const;

private:
  friend class parallel_encoder; // which takes the codes as they are matched
  struct state;
  std::unique_ptr<state> state_;
};

class LZW12_API decoder {
public:
  decoder();
  ~decoder();
  decoder(decoder&& other) noexcept;
  decoder& operator=(decoder&& other) noexcept;
  decoder(const decoder&) = delete;
  decoder& operator=(const decoder&) = delete;

  // Takes what it can of `input` and writes what it can to `output`: result::ok once all the
  // input is taken and all it decoded is out, result::output_full when the output filled first,
  // result::malformed once a fault is reached and the bytes decoded before it are out, and from
  // then on.
  [[nodiscard]] step decompress(std::span<const std::byte> input, std::span<std::byte> output);
  // The input has ended: result::output_full until everything is out, then result::ok (for
  // an empty stream too), result::malformed, result::no_code (one byte) or result::bad_end
  // (an end cut inside a code, or with bytes added: see LZW12_BAD_END).
  [[nodiscard]] step finish(std::span<std::byte> output);
  // Starts a new stream.
  void reset();
  // Stream bytes taken, decoded bytes given and codes read (one that breaks the stream among
  // them) since the decoder was made or reset, and whether the stream, finished, ended right
  // after a 4095.
  [[nodiscard]] std::uint64_t bytes_in() const;
  [[nodiscard]] std::uint64_t bytes_out() const;
  [[nodiscard]] std::uint64_t codes_read() const;
  [[nodiscard]] bool ended_after_reset() const;
  // Deprecated, kept for the programs that use it: every code read but the stream's first,
  // and one more where the stream ended right after a 4095.
  [[nodiscard]] std::uint64_t codes_counted() const;

private:
  struct state;
  std::unique_ptr<state> state_;
};

// One-shot forms: all of `input` into `output`, which is replaced only once the work is done,
// so `input` may be `output`'s own bytes. For result::malformed and result::bad_end, `output`
// holds what decoded before the fault; an empty input gives an empty output and result::ok.
// compress gives result::output_full, and leaves `output` as it was, for an input whose
// compress_bound is 0.
[[nodiscard]] LZW12_API result compress(std::span<const std::byte> input,
                                        std::vector<std::byte>& output);
[[nodiscard]] LZW12_API result decompress(std::span<const std::byte> input,
                                          std::vector<std::byte>& output);

// One-shot forms into room the caller holds, as lzw12_compress_buffer and
// lzw12_decompress_buffer: all of `input` into `output`, through a codec of their own (so
// std::bad_alloc if making it fails). The step's `produced` is the bytes stored: for
// result::output_full those that fitted (compress_bound is always room enough to compress),
// for result::malformed and result::bad_end those decoded before the fault.
[[nodiscard]] LZW12_API step compress_buffer(std::span<const std::byte> input,
                                             std::span<std::byte> output);
[[nodiscard]] LZW12_API step decompress_buffer(std::span<const std::byte> input,
                                               std::span<std::byte> output);

// Compression on several threads, as lzw12_compress_parallel: `threads` 0 for one per
// processor, `chunk_bytes` 0 for LZW12_CHUNK_BYTES. A stream is given to compress() in
// pieces, each a whole number of chunks but the last, which `last` says; the stream's bytes
// are appended to `output` in order as its chunks are done (the bits of a half byte wait for
// the next call). A call does not wait for the chunks still being compressed, at most one and a
// half a thread, which it copies and a later call appends; the last call appends all. The threads
// start as chunks come for them and end with the encoder; the calling thread only queues and
// joins, and with one thread it compresses, starting none.
// result::bad_call for a piece that is not whole chunks, or after the last or a failed one
// (result::no_memory, which leaves the stream cut until reset()). A joinable stream
// ends at a split point, so that another stream may follow it (`cat a.lzw b.lzw` decodes to
// both), and a last chunk of one byte joins the chunk before it. The stream's last chunk ends
// otherwise than the others, so a call's last chunk waits for the next call (whose output it
// then starts): a stream given in pieces is the stream given at once.
class LZW12_API parallel_encoder {
public:
  explicit parallel_encoder(unsigned threads = 0, std::size_t chunk_bytes = 0,
                            bool joinable = false);
  ~parallel_encoder();
  parallel_encoder(parallel_encoder&& other) noexcept;
  parallel_encoder& operator=(parallel_encoder&& other) noexcept;
  parallel_encoder(const parallel_encoder&) = delete;
  parallel_encoder& operator=(const parallel_encoder&) = delete;

  [[nodiscard]] result compress(std::span<const std::byte> input, bool last,
                                std::vector<std::byte>& output);
  // Starts a new stream, the chunks still on their way dropped.
  void reset();
  // The chunk size in use, and the threads that compress.
  [[nodiscard]] std::size_t chunk_bytes() const;
  [[nodiscard]] unsigned threads() const;

private:
  struct state;
  std::unique_ptr<state> state_;
};

// All of `input` on several threads into `output`, replaced once the work is done (with the
// capacity of compress_bound, which the system gives as its pages are written).
[[nodiscard]] LZW12_API result compress_parallel(std::span<const std::byte> input,
                                                 std::vector<std::byte>& output,
                                                 unsigned threads = 0, std::size_t chunk_bytes = 0,
                                                 bool joinable = false);
// The one-thread stream of `input` (compress()'s) but for its end, which is joinable: a split
// point, so that another stream may follow it. Where the last table cannot be filled, it is
// closed early by a 4095, which the decoder takes.
[[nodiscard]] LZW12_API result compress_joinable(std::span<const std::byte> input,
                                                 std::vector<std::byte>& output);

// A whole stream decoded on several threads (0: one per processor), cut at its split points
// into parts of at least a mebibyte: the output and outcome of decompress(), `output` holding
// what decoded before a fault. A stream without split points decodes on one thread.
[[nodiscard]] LZW12_API result decompress_parallel(std::span<const std::byte> input,
                                                   std::vector<std::byte>& output,
                                                   unsigned threads = 0);
// The same into room the caller holds, as decompress_buffer (std::bad_alloc where memory runs
// out); the parts are copied into place on the threads, which then touch the room first.
[[nodiscard]] LZW12_API step decompress_parallel_buffer(std::span<const std::byte> input,
                                                        std::span<std::byte> output,
                                                        unsigned threads = 0);

// The most bytes `size` input bytes compress to, or 0 only where that number is above
// SIZE_MAX (for inputs above about SIZE_MAX / 1.5).
[[nodiscard]] LZW12_API std::size_t compress_bound(std::size_t size);

// compress_bound's number at compile time, for buffers sized by the compiler. At most one code
// per byte and a reset per full block of LZW12_BLOCK_BYTES; two codes take three bytes, an odd
// last one two; nothing compresses to less than one code's room; nothing wraps.
[[nodiscard]] constexpr std::size_t max_compressed_size(std::size_t size) noexcept {
  const std::size_t resets = size / LZW12_BLOCK_BYTES;
  if (size > SIZE_MAX - resets) {
    return 0;
  }
  const std::size_t codes = size + resets > 0 ? size + resets : 1;
  const std::size_t half = codes / 2 + codes % 2;
  return codes > SIZE_MAX - half ? 0 : codes + half;
}

// Split points, as in lzw12.h, to decode one large stream on several threads or machines, or
// to resume a decoding from the last point it passed: when this is true (an even number of
// codes, the last 4095) and a decoder takes `bytes` without a fault, a new decoder given the
// rest of the stream gives the same output and outcome, but for no_code where the rest is a
// single byte (bad_end for the one decoder). The compressor's streams have such a point every
// split_bytes bytes, up to their last table.
inline constexpr std::size_t split_bytes = LZW12_SPLIT_BYTES;
[[nodiscard]] LZW12_API bool ends_with_reset(std::span<const std::byte> bytes);

// LZW12_VERSION_NUMBER of the library that is running.
[[nodiscard]] LZW12_API unsigned version_number();

} // namespace lzw12
