// lzw12: 12-bit LZW streams in JavaScript, byte for byte those of the native library and the
// command. The codec is the library's own, compiled to WebAssembly (wasm/, built by the
// project's wasm preset); src/binding.js is the whole of the JavaScript side.
import createLzw12 from './wasm/lzw12_wasm.mjs';
import { bind } from './src/binding.js';

export const {
  Lzw12Error,
  Compressor,
  Decompressor,
  compress,
  decompress,
  compressStream,
  decompressStream,
  SPLIT_BYTES,
  version,
} = bind(await createLzw12());
