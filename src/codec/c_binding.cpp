// The C interface over the C++ one. Each context begins with a tag that says its direction,
// so a context handed to the other direction's call (through a cast, or from another
// language) is refused rather than misread. A context is a plain struct of the tag and a
// pointer to the codec, so that the tag is where either kind of context begins.
#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "lzw12/lzw12.h"
#include "lzw12/lzw12.hpp"

namespace {

// The two tags differ only in their lowest byte, and checked() compares all 32 bits. They must
// stay different, because the tag is the only thing that tells an encoder context from a decoder
// one at run time.
constexpr std::uint32_t ENCODER_TAG = 0x6C7A6365; // "lzce"
constexpr std::uint32_t DECODER_TAG = 0x6C7A6364; // "lzcd"

template <typename Codec, std::uint32_t TAG> struct context {
  // If allocating the codec throws, the new expression in create() releases the context's own
  // storage before the exception reaches the handler there, so a half-made context leaves nothing
  // behind.
  context() : codec(new Codec()) {}
  ~context() { delete codec; }
  // The context owns its codec through a raw pointer, so a copy would make two destructors delete
  // the same codec.
  context(const context&) = delete;
  context& operator=(const context&) = delete;
  context(context&&) = delete;
  context& operator=(context&&) = delete;

  // The tag the type expects, which checked() compares with the one stored in the object. Being
  // static, it takes no room in the object and leaves the stored tag first.
  static constexpr std::uint32_t OWN_TAG = TAG;
  std::uint32_t tag = TAG; // first, so that any context's tag is read the same way
  // Owned here. Holding a pointer rather than the codec itself keeps the context standard-layout
  // whatever members the codec has.
  Codec* codec;
};

// The tag of whatever context `pointer` points at: a standard-layout object and its first
// member share their address.
std::uint32_t tag_of(const void* pointer) {
  return *static_cast<const std::uint32_t*>(pointer);
}

// A plain cast, so the C and C++ enumerations must give each shared outcome the same number. A
// result added to one needs its match in the other.
lzw12_status status_of(lzw12::result outcome) {
  return static_cast<lzw12_status>(outcome);
}

// The position check keeps the subtraction in rest_of() from wrapping: size 10 with pos 12 would
// give a huge length instead of -2. Null data passes only with size 0, which then forces pos to 0
// as well.
bool usable(const lzw12_input* input) {
  return input != nullptr && input->pos <= input->size &&
         (input->data != nullptr || input->size == 0);
}
bool usable(const lzw12_output* output) {
  return output != nullptr && output->pos <= output->size &&
         (output->data != nullptr || output->size == 0);
}

// Call only after usable() has accepted the buffer. With size 10 and pos 4 the span starts at byte
// 4 and holds 6 bytes.
std::span<const std::byte> rest_of(const lzw12_input& input) {
  return {static_cast<const std::byte*>(input.data) + input.pos, input.size - input.pos};
}
std::span<std::byte> rest_of(const lzw12_output& output) {
  return {static_cast<std::byte*>(output.data) + output.pos, output.size - output.pos};
}

} // namespace

// These add no data members on purpose: standard layout needs all of them in one class of the
// hierarchy, so a member added here would trip the assertion below.
struct lzw12_encoder : context<lzw12::encoder, ENCODER_TAG> {};
struct lzw12_decoder : context<lzw12::decoder, DECODER_TAG> {};
static_assert(std::is_standard_layout_v<lzw12_encoder> && std::is_standard_layout_v<lzw12_decoder>,
              "tag_of() reads the tag at the start of either context");

namespace {

// Null is tested first because tag_of() reads through the pointer. Any other pointer must address
// a live object of at least four readable bytes. The null result covers both a null argument and a
// wrong tag, so callers need one test.
template <typename Context> Context* checked(Context* pointer) {
  return pointer != nullptr && tag_of(pointer) == Context::OWN_TAG ? pointer : nullptr;
}
template <typename Context> const Context* checked(const Context* pointer) {
  return pointer != nullptr && tag_of(pointer) == Context::OWN_TAG ? pointer : nullptr;
}

// Makes a context, or returns null when memory runs out: nothing is thrown across C.
template <typename Context> Context* create() {
  try {
    return new Context();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <typename Context> lzw12_status reset(Context* context) {
  Context* const own = checked(context);
  if (own == nullptr) {
    return LZW12_BAD_CALL;
  }
  own->codec->reset();
  return LZW12_OK;
}

// A count of the context's codec, or nothing for a bad context.
template <typename Context, typename Codec, typename Value>
Value count_of(const Context* context, Value (Codec::*count)() const) {
  const Context* const own = checked(context);
  // Value is deduced from the member function's return type, so a bad context gives 0 for a count
  // and false for a bool. A caller can't tell that 0 from a true count of zero.
  return own != nullptr ? ((*own->codec).*count)() : Value{};
}

// One call of either direction; `work` is the codec's compress or decompress.
template <typename Context, typename Work>
lzw12_status run(Context* context, lzw12_input* input, lzw12_output* output, Work work) {
  Context* const own = checked(context);
  // Everything is checked before the codec is touched, so a refused call changes neither the
  // codec's state nor either position.
  if (own == nullptr || !usable(input) || !usable(output)) {
    return LZW12_BAD_CALL;
  }
  const lzw12::step done = work(*own->codec, rest_of(*input), rest_of(*output));
  // Both positions advance whatever the outcome, so they match what the codec has taken and stored
  // even when the status is not LZW12_OK. With pos 4 and 6 bytes consumed, pos becomes 10.
  input->pos += done.consumed;
  output->pos += done.produced;
  return status_of(done.outcome);
}

template <typename Context> lzw12_status finish(Context* context, lzw12_output* output) {
  Context* const own = checked(context);
  if (own == nullptr || !usable(output)) {
    return LZW12_BAD_CALL;
  }
  const lzw12::step done = own->codec->finish(rest_of(*output));
  output->pos += done.produced;
  return status_of(done.outcome);
}

// A whole buffer in either direction; `work` is the C++ one-shot form into room. Nothing is
// thrown across C.
template <typename Work>
lzw12_status one_shot(const void* source, size_t size, void* destination, size_t capacity,
                      size_t* written, Work work) {
  // Tested before anything else, since the next step stores 0 through it. That store means a bad
  // buffer or a failed allocation leaves the count at 0, not at an old value.
  if (written == nullptr) {
    return LZW12_BAD_CALL;
  }
  *written = 0;
  // Wrapping the plain arguments with position 0 lets the checks and spans of the streaming calls
  // serve here too.
  const lzw12_input input{source, size, 0};
  const lzw12_output output{destination, capacity, 0};
  if (!usable(&input) || !usable(&output)) {
    return LZW12_BAD_CALL;
  }
  try {
    const lzw12::step done = work(rest_of(input), rest_of(output));
    *written = done.produced;
    return status_of(done.outcome);
  } catch (const std::bad_alloc&) {
    return LZW12_NO_MEMORY;
  }
}

lzw12::step compress_step(lzw12::encoder& codec, std::span<const std::byte> input,
                          std::span<std::byte> output) {
  return codec.compress(input, output);
}
lzw12::step decompress_step(lzw12::decoder& codec, std::span<const std::byte> input,
                            std::span<std::byte> output) {
  return codec.decompress(input, output);
}

} // namespace

extern "C" {

unsigned lzw12_version_number(void) {
  return LZW12_VERSION_NUMBER;
}

const char* lzw12_version_string(void) {
  return LZW12_VERSION_STRING;
}

const char* lzw12_status_name(lzw12_status status) {
  switch (status) {
  case LZW12_OK:
    return "LZW12_OK";
  case LZW12_OUTPUT_FULL:
    return "LZW12_OUTPUT_FULL";
  case LZW12_MALFORMED:
    return "LZW12_MALFORMED";
  case LZW12_NO_CODE:
    return "LZW12_NO_CODE";
  case LZW12_BAD_CALL:
    return "LZW12_BAD_CALL";
  case LZW12_NO_MEMORY:
    return "LZW12_NO_MEMORY";
  case LZW12_BAD_END:
    return "LZW12_BAD_END";
  }
  // Reached when the value matches no enumerator, which a C caller can pass because its enums
  // accept other integers.
  return "LZW12_UNKNOWN";
}

const char* lzw12_status_message(lzw12_status status) {
  // The reverse of the cast in status_of(), resting on the same shared numbering.
  return lzw12::status_message(static_cast<lzw12::result>(status));
}

lzw12_encoder* lzw12_encoder_create(void) {
  return create<lzw12_encoder>();
}

void lzw12_encoder_free(lzw12_encoder* encoder) {
  // A null or wrongly tagged pointer becomes null here, and deleting null does nothing, so a
  // decoder passed by mistake is left alone.
  delete checked(encoder);
}

lzw12_status lzw12_encoder_reset(lzw12_encoder* encoder) {
  return reset(encoder);
}

lzw12_decoder* lzw12_decoder_create(void) {
  return create<lzw12_decoder>();
}

void lzw12_decoder_free(lzw12_decoder* decoder) {
  delete checked(decoder);
}

lzw12_status lzw12_decoder_reset(lzw12_decoder* decoder) {
  return reset(decoder);
}

lzw12_status lzw12_compress(lzw12_encoder* encoder, lzw12_input* input, lzw12_output* output) {
  return run(encoder, input, output, compress_step);
}

lzw12_status lzw12_compress_finish(lzw12_encoder* encoder, lzw12_output* output) {
  return finish(encoder, output);
}

lzw12_status lzw12_decompress(lzw12_decoder* decoder, lzw12_input* input, lzw12_output* output) {
  return run(decoder, input, output, decompress_step);
}

lzw12_status lzw12_decompress_finish(lzw12_decoder* decoder, lzw12_output* output) {
  return finish(decoder, output);
}

lzw12_uint64 lzw12_encoder_bytes_in(const lzw12_encoder* encoder) {
  return count_of(encoder, &lzw12::encoder::bytes_in);
}

lzw12_uint64 lzw12_encoder_bytes_out(const lzw12_encoder* encoder) {
  return count_of(encoder, &lzw12::encoder::bytes_out);
}

lzw12_uint64 lzw12_decoder_bytes_in(const lzw12_decoder* decoder) {
  return count_of(decoder, &lzw12::decoder::bytes_in);
}

lzw12_uint64 lzw12_decoder_bytes_out(const lzw12_decoder* decoder) {
  return count_of(decoder, &lzw12::decoder::bytes_out);
}

lzw12_uint64 lzw12_decoder_codes_read(const lzw12_decoder* decoder) {
  return count_of(decoder, &lzw12::decoder::codes_read);
}

int lzw12_decoder_ended_after_reset(const lzw12_decoder* decoder) {
  return count_of(decoder, &lzw12::decoder::ended_after_reset) ? 1 : 0;
}

lzw12_uint64 lzw12_decoder_codes_counted(const lzw12_decoder* decoder) {
  return count_of(decoder, &lzw12::decoder::codes_counted);
}

size_t lzw12_compress_bound(size_t size) {
  return lzw12::compress_bound(size);
}

lzw12_status lzw12_compress_buffer(const void* source, size_t size, void* destination,
                                   size_t capacity, size_t* written) {
  return one_shot(source, size, destination, capacity, written, lzw12::compress_buffer);
}

lzw12_status lzw12_decompress_buffer(const void* source, size_t size, void* destination,
                                     size_t capacity, size_t* written) {
  return one_shot(source, size, destination, capacity, written, lzw12::decompress_buffer);
}

lzw12_status lzw12_compress_parallel(const void* source, size_t size, void* destination,
                                     size_t capacity, size_t* written, unsigned threads,
                                     size_t chunk_bytes, int joinable) {
  return one_shot(
      source, size, destination, capacity, written,
      [&](std::span<const std::byte> input, std::span<std::byte> output) {
        // The packed stream is built in full here before any byte reaches the caller's buffer, so
        // the call needs memory for it besides the destination. If that allocation throws here,
        // one_shot() turns it into LZW12_NO_MEMORY.
        std::vector<std::byte> packed;
        const lzw12::result outcome =
            lzw12::compress_parallel(input, packed, threads, chunk_bytes, joinable != 0);
        if (lzw12::failed(outcome)) {
          // Zero bytes produced, so the caller's count stays 0 and nothing has been copied to the
          // destination.
          return lzw12::step{0, 0, outcome};
        }
        // With 9 packed bytes and room for 6, the first 6 are copied, the count becomes 6 and the
        // status is LZW12_OUTPUT_FULL. An exact fit counts as success.
        const std::size_t fits = std::min(packed.size(), output.size());
        std::copy_n(packed.begin(), fits, output.begin());
        return lzw12::step{input.size(), fits,
                           fits < packed.size() ? lzw12::result::output_full : lzw12::result::ok};
      });
}

lzw12_status lzw12_decompress_parallel(const void* source, size_t size, void* destination,
                                       size_t capacity, size_t* written, unsigned threads) {
  // Unlike the compressing call, this hands the caller's own span to the C++ function, with no
  // buffer in between. Capturing by reference is fine because one_shot() runs the lambda before it
  // returns.
  return one_shot(source, size, destination, capacity, written,
                  [&](std::span<const std::byte> input, std::span<std::byte> output) {
                    return lzw12::decompress_parallel_buffer(input, output, threads);
                  });
}

int lzw12_ends_with_reset(const void* bytes, size_t size) {
  // Null gives 0 whatever the size, so no span is formed over a null pointer with a nonzero
  // length.
  if (bytes == nullptr) {
    return 0;
  }
  return lzw12::ends_with_reset({static_cast<const std::byte*>(bytes), size}) ? 1 : 0;
}

} // extern "C"
