// What the library states only as a macro, as functions the JavaScript binding can call.
#include "lzw12/lzw12.h"

extern "C" LZW12_API unsigned lzw12_js_split_bytes() {
  return LZW12_SPLIT_BYTES;
}
