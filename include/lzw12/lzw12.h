/* liblzw12: 12-bit LZW compression and decompression in memory, C interface.
 *
 * A compressed stream is nothing but 12-bit codes packed least significant bit first: no
 * header, no length, no checksum. Codes 0-255 are single bytes, 256-4094 entries of a string
 * table that both sides build as they go, and 4095 starts a fresh table; the compressor writes
 * it each time the table fills. An empty input gives an empty stream. The project's
 * docs/format.md has the format byte by byte.
 *
 * Streaming: an encoder or decoder context takes input and gives output in chunks of any
 * size, down to one byte, through lzw12_input and lzw12_output, whose `pos` each call moves
 * on as far as it could; the bytes produced are the same however the data is chunked. Every
 * call says whether output waits for room: LZW12_OUTPUT_FULL when it stopped with output
 * pending, having filled `output` to its end (call again with room), LZW12_OK when it has taken
 * all the input and given all it can before more input or the finish. So a caller's loop needs
 * no rule of its own: call again while the status is LZW12_OUTPUT_FULL. When the input has
 * ended, call the finishing function until it returns LZW12_OK. Output bytes past
 * the new `pos` may be changed by a call and hold nothing of the stream. A context has a
 * fixed size, allocated once when it is created; nothing is allocated per call, nothing is
 * printed, and contexts are independent, so separate contexts may run in separate threads.
 *
 * Safety: a call never reads or writes outside the buffers it is given, whatever the input.
 * A bad call (a null context or buffer, a buffer of non-zero size at a null address, `pos`
 * beyond `size`, a context of the other direction, a call after finishing) returns
 * LZW12_BAD_CALL and changes nothing.
 *
 * This header holds no C++ type; the C++ interface is lzw12/lzw12.hpp. */
#ifndef LZW12_H
#define LZW12_H

#include <stddef.h>

/* Counts that may pass 4 GiB: uint64_t where the language has it (C99 and later, C++), the
 * compiler's own 64-bit type as an extension in C89. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#include <stdint.h>
typedef uint64_t lzw12_uint64;
#elif defined(__GNUC__)
__extension__ typedef unsigned long long lzw12_uint64;
#else
#error "lzw12.h needs a 64-bit integer type: compile as C99 or later"
#endif

#define LZW12_VERSION_MAJOR 1
#define LZW12_VERSION_MINOR 4
#define LZW12_VERSION_PATCH 0
#define LZW12_VERSION_NUMBER                                                                       \
  (LZW12_VERSION_MAJOR * 10000 + LZW12_VERSION_MINOR * 100 + LZW12_VERSION_PATCH)
#define LZW12_QUOTE_(text) #text
#define LZW12_QUOTE(text) LZW12_QUOTE_(text)
#define LZW12_VERSION_STRING                                                                       \
  LZW12_QUOTE(LZW12_VERSION_MAJOR.LZW12_VERSION_MINOR.LZW12_VERSION_PATCH)

/* On Windows the DLL exports the API and its users import it; LZW12_STATIC, which the static
 * library's CMake target gives its users, links it in from the static library instead. */
#if defined(_WIN32) && defined(LZW12_BUILDING_DLL)
#define LZW12_API __declspec(dllexport)
#elif defined(_WIN32) && !defined(LZW12_STATIC)
#define LZW12_API __declspec(dllimport)
#elif defined(_WIN32)
#define LZW12_API
#elif defined(__GNUC__)
#define LZW12_API __attribute__((visibility("default")))
#else
#define LZW12_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every call returns one of these; the negative ones are failures. */
typedef enum lzw12_status {
  LZW12_OK = 0,          /* done what was asked; for a finishing call, everything is out */
  LZW12_OUTPUT_FULL = 1, /* finishing: more output is waiting, call again with room;
                            one-shot: the destination is too small */
  LZW12_MALFORMED = -1,  /* not a stream the compressor writes: a block (the start, or the
                            code after 4095) that starts with a code of 256 or more, a code
                            above the next free entry, or a code but 4095 on a full table.
                            The bytes decoded before the fault are given out first; then
                            the decoder stays failed */
  LZW12_NO_CODE = -2,    /* finishing a decoder: the stream was one byte, no whole code */
  LZW12_BAD_CALL = -3,   /* see Safety above */
  LZW12_NO_MEMORY = -4,  /* a one-shot call could not allocate its context */
  LZW12_BAD_END = -5     /* finishing a decoder: the stream ends where no compressor ends
                            one, so it was cut inside a code or has bytes added: its length
                            is 3k + 1 bytes, or the four padding bits of its last byte are
                            not zero. Every whole code has been decoded and given out first */
} lzw12_status;

/* LZW12_VERSION_NUMBER of the library that is running. */
LZW12_API unsigned lzw12_version_number(void);
/* "MAJOR.MINOR.PATCH" of the library that is running. */
LZW12_API const char* lzw12_version_string(void);
/* The status's name, such as "LZW12_MALFORMED"; "LZW12_UNKNOWN" for any other value. */
LZW12_API const char* lzw12_status_name(lzw12_status status);
/* What the status means, in a few words for a message to a user, such as "no whole code in
 * the stream"; "unknown status" for any other value. */
LZW12_API const char* lzw12_status_message(lzw12_status status);

/* Bytes to take: data[pos] to data[size - 1]. */
typedef struct lzw12_input {
  const void* data;
  size_t size;
  size_t pos;
} lzw12_input;

/* Room to fill: data[pos] to data[size - 1]. */
typedef struct lzw12_output {
  void* data;
  size_t size;
  size_t pos;
} lzw12_output;

typedef struct lzw12_encoder lzw12_encoder;
typedef struct lzw12_decoder lzw12_decoder;

/* Contexts: NULL when memory runs out. Freeing NULL does nothing. A reset starts a new
 * stream on the same context, after any outcome. */
LZW12_API lzw12_encoder* lzw12_encoder_create(void);
LZW12_API void lzw12_encoder_free(lzw12_encoder* encoder);
LZW12_API lzw12_status lzw12_encoder_reset(lzw12_encoder* encoder);
LZW12_API lzw12_decoder* lzw12_decoder_create(void);
LZW12_API void lzw12_decoder_free(lzw12_decoder* decoder);
LZW12_API lzw12_status lzw12_decoder_reset(lzw12_decoder* decoder);

/* Compresses from `input` into `output`, moving both `pos` on: LZW12_OK once all the input is
 * taken and nothing waits, LZW12_OUTPUT_FULL when the output filled first (input may remain,
 * and up to LZW12_ENCODER_HOLD_BYTES of output are held for the next call). */
LZW12_API lzw12_status lzw12_compress(lzw12_encoder* encoder, lzw12_input* input,
                                      lzw12_output* output);
/* The input has ended: writes the last code and the last partial byte. LZW12_OUTPUT_FULL
 * until everything is out, then LZW12_OK; after that only a reset is accepted. */
LZW12_API lzw12_status lzw12_compress_finish(lzw12_encoder* encoder, lzw12_output* output);

/* Decodes from `input` into `output`, moving both `pos` on: LZW12_OK once all the input is
 * taken and all it decoded is out, LZW12_OUTPUT_FULL when the output filled first (decoded
 * bytes wait, and input may remain), LZW12_MALFORMED once a fault is reached and the bytes
 * before it are out. */
LZW12_API lzw12_status lzw12_decompress(lzw12_decoder* decoder, lzw12_input* input,
                                        lzw12_output* output);
/* The input has ended: gives out the rest. LZW12_OUTPUT_FULL until everything is out, then
 * LZW12_OK (an empty stream is what an empty input compresses to), LZW12_MALFORMED,
 * LZW12_NO_CODE for a one-byte stream, or LZW12_BAD_END for an end cut inside a code; after
 * that only a reset is accepted. */
LZW12_API lzw12_status lzw12_decompress_finish(lzw12_decoder* decoder, lzw12_output* output);

/* Output room a binding should give each call. With LZW12_COMPRESS_OUT_SIZE bytes a compress
 * call packs a whole run of input (4,096 bytes) straight into the output, and an encoder never
 * holds more than LZW12_ENCODER_HOLD_BYTES of output between calls; with
 * LZW12_DECOMPRESS_OUT_SIZE a decompress call takes all that the decoder's window holds. Any
 * room works, down to one byte: these only save calls. */
#define LZW12_ENCODER_HOLD_BYTES 6158
#define LZW12_COMPRESS_OUT_SIZE LZW12_ENCODER_HOLD_BYTES
#define LZW12_DECOMPRESS_OUT_SIZE 1048576

/* Counts since the context was created or reset: bytes taken and given, for either; codes
 * read (one that breaks the stream among them), for a decoder; and whether a finished stream
 * ended right after a 4095 (1) or not (0). */
LZW12_API lzw12_uint64 lzw12_encoder_bytes_in(const lzw12_encoder* encoder);
LZW12_API lzw12_uint64 lzw12_encoder_bytes_out(const lzw12_encoder* encoder);
LZW12_API lzw12_uint64 lzw12_decoder_bytes_in(const lzw12_decoder* decoder);
LZW12_API lzw12_uint64 lzw12_decoder_bytes_out(const lzw12_decoder* decoder);
LZW12_API lzw12_uint64 lzw12_decoder_codes_read(const lzw12_decoder* decoder);
LZW12_API int lzw12_decoder_ended_after_reset(const lzw12_decoder* decoder);
/* Deprecated, kept for the programs that use it: one progress rule made from the counts above,
 * every code read but the stream's first, and one more where it ended right after a 4095. */
LZW12_API lzw12_uint64 lzw12_decoder_codes_counted(const lzw12_decoder* decoder);

/* One-shot forms. The most bytes `size` input bytes compress to, or 0 only where that number
 * is above SIZE_MAX (inputs above about SIZE_MAX / 1.5). */
LZW12_API size_t lzw12_compress_bound(size_t size);
/* The same number as a constant expression, for buffers sized at compile time: one code per
 * byte and a reset per LZW12_BLOCK_BYTES (the fewest bytes a full block of codes takes), three
 * bytes per two codes, at least one code. For sizes up to SIZE_MAX / 2; lzw12_compress_bound
 * takes any size. */
#define LZW12_BLOCK_BYTES 3840
#define LZW12_COMPRESS_BOUND(size)                                                                 \
  (((size) + (size) / LZW12_BLOCK_BYTES + ((size) == 0)) +                                         \
   ((size) + (size) / LZW12_BLOCK_BYTES + ((size) == 0) + 1) / 2)
/* Compresses all of `source` into `destination`; `*written` is set to the bytes stored.
 * LZW12_OUTPUT_FULL when `capacity` is too small (lzw12_compress_bound is always enough). */
LZW12_API lzw12_status lzw12_compress_buffer(const void* source, size_t size, void* destination,
                                             size_t capacity, size_t* written);
/* Decodes all of `source` into `destination`; `*written` is set to the bytes stored, which
 * for LZW12_MALFORMED and LZW12_BAD_END are those decoded before the fault, and for
 * LZW12_OUTPUT_FULL those that fitted. An empty source decodes to nothing, with LZW12_OK. */
LZW12_API lzw12_status lzw12_decompress_buffer(const void* source, size_t size, void* destination,
                                               size_t capacity, size_t* written);

/* Compression on several threads: the input is cut into chunks of `chunk_bytes` (rounded up to
 * a whole number of LZW12_BLOCK_BYTES; 0 for LZW12_CHUNK_BYTES), and each is compressed on its
 * own, from a fresh table, into full blocks that end exactly at its last byte, so that the
 * next chunk's codes follow them. A stream of its own, not the one-thread stream, that every
 * decoder reads; the same bytes for any number of threads (0: one per processor), and never
 * more than lzw12_compress_bound. With `joinable` non-zero the stream ends at a split point,
 * so that another stream may follow it (`cat a.lzw b.lzw` decodes to both): its last chunk
 * (with the chunk before it, where it is one byte) ends with an even number of codes in all,
 * and the stream may take up to LZW12_JOINABLE_EXTRA_BYTES more than lzw12_compress_bound,
 * where its last table is closed early. Status as lzw12_compress_buffer's. */
#define LZW12_CHUNK_BYTES 4193280 /* 1,092 x LZW12_BLOCK_BYTES: about 4 MiB */
#define LZW12_JOINABLE_EXTRA_BYTES 3
LZW12_API lzw12_status lzw12_compress_parallel(const void* source, size_t size, void* destination,
                                               size_t capacity, size_t* written, unsigned threads,
                                               size_t chunk_bytes, int joinable);

/* A whole stream decoded on several threads (0: one per processor), cut at its split points:
 * the bytes and status of lzw12_decompress_buffer. */
LZW12_API lzw12_status lzw12_decompress_parallel(const void* source, size_t size, void* destination,
                                                 size_t capacity, size_t* written,
                                                 unsigned threads);

/* Split points: where a stream can be cut, so that one large stream is decoded on several
 * threads or machines, each part by a decoder of its own, or a decoding that stopped is
 * resumed from the last point it passed rather than from the start (lzw12_decompress_parallel
 * does the first). Where the bytes before a point of a stream hold an even number of codes,
 * the last of them 4095, and a decoder takes them all without a fault, a new decoder given the
 * rest gives the same output and outcome as that decoder would, but for LZW12_NO_CODE where
 * the rest is a single byte (that decoder ends with LZW12_BAD_END); its counts are less by the
 * bytes and codes before the point (two codes for every three bytes). So the parts of a stream
 * between split points can be decoded apart and their output joined. The compressor's streams
 * have one every LZW12_SPLIT_BYTES bytes (two full tables), up to the last table.
 * lzw12_ends_with_reset tells whether the end of `bytes` is such a point: `size` is a non-zero
 * multiple of 3 and the last code is 4095. */
#define LZW12_SPLIT_BYTES 11523
LZW12_API int lzw12_ends_with_reset(const void* bytes, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* LZW12_H */
