// lzw12: 12-bit LZW streams in JavaScript, byte for byte those of the native library and the
// command. The codec is the library's own, compiled to WebAssembly (wasm/, built by the
// project's wasm preset); src/binding.js is the whole of the JavaScript side.
//
// The module is small enough (about 22 KB) to compile synchronously on every thread, the
// browser's main thread included, so importing the package delays nothing: there is no
// top-level await, and a Worker that imports it and then sets its onmessage gets every message.
import createLzw12 from './wasm/lzw12_wasm.mjs';
import { bind } from './src/binding.js';

const wasm = {};
createLzw12(wasm); // fills `wasm` before it returns: the build compiles synchronously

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
} = bind(wasm);

/** Settled once the codec can be used: already, on every platform this package runs on; for
 * code that is written to wait for a WebAssembly module wherever it runs. */
export const ready = Promise.resolve();
