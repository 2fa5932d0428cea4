// The codec, instantiated once for every ES entry of the package: the module is small enough
// (about 22 KB) to compile synchronously on every thread, the browser's main thread included,
// so no entry needs a top-level await.
import createLzw12 from '../wasm/lzw12_wasm.mjs';
import { bind } from './binding.js';

const wasm = {};
createLzw12(wasm); // fills `wasm` before it returns: the build compiles synchronously

export const bound = bind(wasm);
