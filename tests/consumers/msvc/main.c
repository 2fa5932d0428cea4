/* A Visual C++ user's program, built by clang-cl and lld-link: the C header alone, no C
 * library (/NODEFAULTLIB, so an entry point of its own), linked against lib/lzw12.lib and run
 * against liblzw12.dll. Its exit status says what went wrong, 0 when a buffer comes back whole
 * in one shot and through the incremental calls. */
#include <lzw12/lzw12.h>

static unsigned char plain[20000];
static unsigned char packed[40000];
static unsigned char restored[20000];

static int same(size_t size) {
  size_t index;
  if (size != sizeof plain) {
    return 0;
  }
  for (index = 0; index < size; ++index) {
    if (restored[index] != plain[index]) {
      return 0;
    }
  }
  return 1;
}

int entry(void) {
  static const char words[] = "to be or not to be, that is the question; ";
  size_t index;
  size_t written = 0;
  size_t back = 0;
  lzw12_decoder* decoder;
  lzw12_input input;
  lzw12_output output;
  for (index = 0; index < sizeof plain; ++index) {
    plain[index] = (unsigned char)(words[index % (sizeof words - 1)] + index / 4000);
  }
  if (lzw12_version_number() != LZW12_VERSION_NUMBER) {
    return 1;
  }
  if (lzw12_compress_buffer(plain, sizeof plain, packed, sizeof packed, &written) != LZW12_OK ||
      written == 0 || written >= sizeof plain) {
    return 2;
  }
  if (lzw12_decompress_buffer(packed, written, restored, sizeof restored, &back) != LZW12_OK ||
      !same(back)) {
    return 3;
  }
  decoder = lzw12_decoder_create();
  if (decoder == NULL) {
    return 4;
  }
  input.data = packed;
  input.size = written;
  input.pos = 0;
  output.data = restored;
  output.size = sizeof restored;
  output.pos = 0;
  for (index = 0; index < sizeof restored; ++index) {
    restored[index] = 0;
  }
  if (lzw12_decompress(decoder, &input, &output) != LZW12_OK ||
      lzw12_decompress_finish(decoder, &output) != LZW12_OK || !same(output.pos)) {
    lzw12_decoder_free(decoder);
    return 5;
  }
  lzw12_decoder_free(decoder);
  return 0;
}
