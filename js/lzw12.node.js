// lzw12 in Node, imported: everything lzw12.js gives, and Node's own streams
// (createCompressStream, createDecompressStream), which no other platform has.
import { Transform } from 'node:stream';

import { bound } from './src/codec.js';
import { nodeStreams } from './src/node_streams.js';

export * from './lzw12.js';
export const { createCompressStream, createDecompressStream } = nodeStreams(Transform, bound);
