// lzw12 for require(): the same API as lzw12.js, over the same codec built as a classic script
// (wasm/lzw12_wasm.cjs) and the binding made CommonJS (wasm/binding.cjs), both written by the
// project's wasm build. A program that both imports and requires the package gets two codecs,
// whose Lzw12Error classes differ.
'use strict';

const createLzw12 = require('./wasm/lzw12_wasm.cjs');
const { bind } = require('./wasm/binding.cjs');

const wasm = {};
createLzw12(wasm); // fills `wasm` before it returns: the build compiles synchronously

module.exports = { ...bind(wasm), ready: Promise.resolve() };
