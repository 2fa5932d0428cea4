// lzw12: 12-bit LZW streams in JavaScript, byte for byte those of the native library and the
// command. The codec is the library's own, compiled to WebAssembly (wasm/, built by the
// project's wasm preset); src/binding.js is the whole of the JavaScript side. Importing the
// package delays nothing: there is no top-level await, and a Worker that imports it and then
// sets its onmessage gets every message.
import { bound } from './src/codec.js';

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
} = bound;

/** Settled once the codec can be used: already, on every platform this package runs on; for
 * code that is written to wait for a WebAssembly module wherever it runs. */
export const ready = Promise.resolve();
