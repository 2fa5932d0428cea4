// lzw12 for require(): the same API as lzw12.node.js, over the same codec built as a classic
// script (wasm/lzw12_wasm.cjs) and the binding and Node's streams made CommonJS
// (wasm/binding.cjs, wasm/node_streams.cjs), all written by the project's wasm build. A
// program that both imports and requires the package gets two codecs, whose Lzw12Error
// classes differ.
'use strict';

const { Transform } = require('node:stream');
const createLzw12 = require('./wasm/lzw12_wasm.cjs');
const { bind } = require('./wasm/binding.cjs');
const { nodeStreams } = require('./wasm/node_streams.cjs');

const wasm = {};
createLzw12(wasm); // fills `wasm` before it returns: the build compiles synchronously
const { streamPieces, ...api } = bind(wasm);

module.exports = {
  ...api,
  ready: Promise.resolve(),
  ...nodeStreams(Transform, { ...api, streamPieces }),
};
