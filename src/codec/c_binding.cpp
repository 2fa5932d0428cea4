// The C interface over the C++ one. Each context begins with a tag that says its direction,
// so a context handed to the other direction's call (through a cast, or from another
// language) is refused rather than misread. A context is a plain struct of the tag and a
// pointer to the codec, so that the tag is where either kind of context begins.
#include <cstdint>
#include <new>
#include <type_traits>

#include "lzw12/lzw12.h"
#include "lzw12/lzw12.hpp"

namespace {

constexpr std::uint32_t ENCODER_TAG = 0x6C7A6365; // "lzce"
constexpr std::uint32_t DECODER_TAG = 0x6C7A6364; // "lzcd"

template <typename Codec, std::uint32_t TAG> struct context {
  context() : codec(new Codec()) {}
  ~context() { delete codec; }
  context(const context&) = delete;
  context& operator=(const context&) = delete;
  context(context&&) = delete;
  context& operator=(context&&) = delete;

  std::uint32_t tag = TAG; // first, so that any context's tag is read the same way
  Codec* codec;
};

// The tag of whatever context `pointer` points at: a standard-layout object and its first
// member share their address.
std::uint32_t tag_of(const void* pointer) {
  return *static_cast<const std::uint32_t*>(pointer);
}

lzw12_status status_of(lzw12::result outcome) {
  return static_cast<lzw12_status>(outcome);
}

bool usable(const lzw12_input* input) {
  return input != nullptr && input->pos <= input->size &&
         (input->data != nullptr || input->size == 0);
}
bool usable(const lzw12_output* output) {
  return output != nullptr && output->pos <= output->size &&
         (output->data != nullptr || output->size == 0);
}

std::span<const std::byte> rest_of(const lzw12_input& input) {
  return {static_cast<const std::byte*>(input.data) + input.pos, input.size - input.pos};
}
std::span<std::byte> rest_of(const lzw12_output& output) {
  return {static_cast<std::byte*>(output.data) + output.pos, output.size - output.pos};
}

} // namespace

struct lzw12_encoder : context<lzw12::encoder, ENCODER_TAG> {};
struct lzw12_decoder : context<lzw12::decoder, DECODER_TAG> {};
static_assert(std::is_standard_layout_v<lzw12_encoder> && std::is_standard_layout_v<lzw12_decoder>,
              "tag_of() reads the tag at the start of either context");

namespace {

template <typename Context, std::uint32_t TAG> Context* checked(Context* pointer) {
  return pointer != nullptr && tag_of(pointer) == TAG ? pointer : nullptr;
}

// Makes a context, or returns null when memory runs out: nothing is thrown across C.
template <typename Context> Context* create() {
  try {
    return new Context();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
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
  }
  return "LZW12_UNKNOWN";
}

lzw12_encoder* lzw12_encoder_create(void) {
  return create<lzw12_encoder>();
}

void lzw12_encoder_free(lzw12_encoder* encoder) {
  delete checked<lzw12_encoder, ENCODER_TAG>(encoder);
}

lzw12_status lzw12_encoder_reset(lzw12_encoder* encoder) {
  auto* const own = checked<lzw12_encoder, ENCODER_TAG>(encoder);
  if (own == nullptr) {
    return LZW12_BAD_CALL;
  }
  own->codec->reset();
  return LZW12_OK;
}

lzw12_decoder* lzw12_decoder_create(void) {
  return create<lzw12_decoder>();
}

void lzw12_decoder_free(lzw12_decoder* decoder) {
  delete checked<lzw12_decoder, DECODER_TAG>(decoder);
}

lzw12_status lzw12_decoder_reset(lzw12_decoder* decoder) {
  auto* const own = checked<lzw12_decoder, DECODER_TAG>(decoder);
  if (own == nullptr) {
    return LZW12_BAD_CALL;
  }
  own->codec->reset();
  return LZW12_OK;
}

lzw12_status lzw12_compress(lzw12_encoder* encoder, lzw12_input* input, lzw12_output* output) {
  auto* const own = checked<lzw12_encoder, ENCODER_TAG>(encoder);
  if (own == nullptr || !usable(input) || !usable(output)) {
    return LZW12_BAD_CALL;
  }
  const lzw12::step done = own->codec->compress(rest_of(*input), rest_of(*output));
  input->pos += done.consumed;
  output->pos += done.produced;
  return status_of(done.outcome);
}

lzw12_status lzw12_compress_finish(lzw12_encoder* encoder, lzw12_output* output) {
  auto* const own = checked<lzw12_encoder, ENCODER_TAG>(encoder);
  if (own == nullptr || !usable(output)) {
    return LZW12_BAD_CALL;
  }
  const lzw12::step done = own->codec->finish(rest_of(*output));
  output->pos += done.produced;
  return status_of(done.outcome);
}

lzw12_status lzw12_decompress(lzw12_decoder* decoder, lzw12_input* input, lzw12_output* output) {
  auto* const own = checked<lzw12_decoder, DECODER_TAG>(decoder);
  if (own == nullptr || !usable(input) || !usable(output)) {
    return LZW12_BAD_CALL;
  }
  const lzw12::step done = own->codec->decompress(rest_of(*input), rest_of(*output));
  input->pos += done.consumed;
  output->pos += done.produced;
  return status_of(done.outcome);
}

lzw12_status lzw12_decompress_finish(lzw12_decoder* decoder, lzw12_output* output) {
  auto* const own = checked<lzw12_decoder, DECODER_TAG>(decoder);
  if (own == nullptr || !usable(output)) {
    return LZW12_BAD_CALL;
  }
  const lzw12::step done = own->codec->finish(rest_of(*output));
  output->pos += done.produced;
  return status_of(done.outcome);
}

unsigned long long lzw12_encoder_bytes_in(const lzw12_encoder* encoder) {
  return encoder != nullptr && tag_of(encoder) == ENCODER_TAG ? encoder->codec->bytes_in() : 0;
}

unsigned long long lzw12_decoder_codes_counted(const lzw12_decoder* decoder) {
  return decoder != nullptr && tag_of(decoder) == DECODER_TAG ? decoder->codec->codes_counted() : 0;
}

size_t lzw12_compress_bound(size_t size) {
  return lzw12::compress_bound(size);
}

lzw12_status lzw12_compress_buffer(const void* source, size_t size, void* destination,
                                   size_t capacity, size_t* written) {
  lzw12_encoder* const encoder = lzw12_encoder_create();
  if (encoder == nullptr) {
    return LZW12_NO_MEMORY;
  }
  lzw12_input input{source, size, 0};
  lzw12_output output{destination, capacity, 0};
  lzw12_status status = written == nullptr ? LZW12_BAD_CALL : LZW12_OK;
  while (status == LZW12_OK && input.pos < input.size) {
    const std::size_t before = output.pos + input.pos;
    status = lzw12_compress(encoder, &input, &output);
    if (status == LZW12_OK && output.pos + input.pos == before) {
      status = LZW12_OUTPUT_FULL; // nothing moved: no room for what is held back
    }
  }
  if (status == LZW12_OK) {
    status = lzw12_compress_finish(encoder, &output);
  }
  if (written != nullptr) {
    *written = output.pos;
  }
  lzw12_encoder_free(encoder);
  return status;
}

lzw12_status lzw12_decompress_buffer(const void* source, size_t size, void* destination,
                                     size_t capacity, size_t* written) {
  lzw12_decoder* const decoder = lzw12_decoder_create();
  if (decoder == nullptr) {
    return LZW12_NO_MEMORY;
  }
  lzw12_input input{source, size, 0};
  lzw12_output output{destination, capacity, 0};
  lzw12_status status = written == nullptr ? LZW12_BAD_CALL : LZW12_OK;
  while (status == LZW12_OK && input.pos < input.size) {
    const std::size_t before = output.pos + input.pos;
    status = lzw12_decompress(decoder, &input, &output);
    if (status == LZW12_OK && output.pos + input.pos == before) {
      status = LZW12_OUTPUT_FULL;
    }
  }
  if (status == LZW12_OK) {
    status = lzw12_decompress_finish(decoder, &output);
  }
  if (written != nullptr) {
    *written = output.pos;
  }
  lzw12_decoder_free(decoder);
  return status;
}

} // extern "C"
