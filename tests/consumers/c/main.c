/* Compresses a text eight bytes at a time, then decodes it in one call. */
#include <lzw12/lzw12.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  const char text[] = "TOBEORNOTTOBEORTOBEORNOT, to be or not to be.";
  unsigned char packed[128];
  char restored[128];
  size_t restored_size = 0;

  lzw12_encoder* encoder = lzw12_encoder_create();
  if (encoder == NULL) {
    return 1;
  }
  lzw12_input input = {text, 0, 0};
  lzw12_output output = {packed, sizeof packed, 0};
  lzw12_status status = LZW12_OK;
  while (status == LZW12_OK && input.pos < sizeof text - 1) {
    /* input.size is an end offset into text, not a chunk length, and sizeof text - 1 leaves out
       the final NUL. With 45 characters and each chunk taken whole, it goes 8, 16, up to 40, then
       45. */
    input.size = input.pos + 8 < sizeof text - 1 ? input.pos + 8 : sizeof text - 1;
    status = lzw12_compress(encoder, &input, &output);
  }
  while (status == LZW12_OK && (status = lzw12_compress_finish(encoder, &output)) ==
                                   LZW12_OUTPUT_FULL) {
  }
  /* Freed before the status is looked at, so a failed compression releases the encoder too. */
  lzw12_encoder_free(encoder);
  if (status == LZW12_OK) {
    status = lzw12_decompress_buffer(packed, output.pos, restored, sizeof restored,
                                     &restored_size);
  }
  /* The size is compared first, so memcmp runs only over a full-length result. */
  if (status != LZW12_OK || restored_size != sizeof text - 1 ||
      memcmp(restored, text, restored_size) != 0) {
    fprintf(stderr, "failed: %s\n", lzw12_status_name(status));
    return 1;
  }
  printf("liblzw12 %s: %zu bytes, %zu compressed, restored\n", lzw12_version_string(),
         restored_size, output.pos);
  return 0;
}
