// lzw12 in Node: everything lzw12.d.ts declares, and Node's own streams.
/// <reference types="node" />
import type { Transform, TransformOptions } from 'node:stream';

export * from './lzw12.js';

/** A stream.Transform that compresses, as zlib.createGzip() gzips: for pipeline() and .pipe().
 * Each chunk's output is pushed a piece at a time as the reader takes it. */
export function createCompressStream(options?: TransformOptions): Transform;

/** A stream.Transform that decompresses. At a fault it fails, after passing on the bytes
 * before it, with an Lzw12Error whose `partial` holds the failing chunk's (up to a mebibyte). */
export function createDecompressStream(options?: TransformOptions): Transform;
