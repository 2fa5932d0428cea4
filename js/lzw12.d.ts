// lzw12: 12-bit LZW streams, byte for byte those of the native command and library.
/// <reference lib="esnext.disposable" />

/** The library's status behind a failure. */
export type Lzw12ErrorCode =
  'LZW12_MALFORMED' | 'LZW12_NO_CODE' | 'LZW12_BAD_END' | 'LZW12_NO_MEMORY' | 'LZW12_BAD_CALL';

/** A stream that no compressor writes (LZW12_MALFORMED), one without a whole code
 * (LZW12_NO_CODE), one that ends inside a code (LZW12_BAD_END), or memory that ran out
 * (LZW12_NO_MEMORY). */
export class Lzw12Error extends Error {
  readonly name: 'Lzw12Error';
  readonly code: Lzw12ErrorCode;
  /** The bytes decoded before the fault: of the whole input for decompress(), of the failing
   * call for Decompressor.decompress(). */
  readonly partial: Uint8Array;
}

/** The stream `data` compresses to. */
export function compress(data: Uint8Array): Uint8Array;

/** The bytes the stream `data` decodes to; an empty stream decodes to nothing. Throws
 * Lzw12Error at a fault. */
export function decompress(data: Uint8Array): Uint8Array;

/** Takes input in chunks of any size, down to one byte; the output is the same however it is
 * chunked. WebAssembly memory is held until free() (or `using`), or until the object is
 * collected. Calls after finish() or free() throw TypeError. */
interface Codec {
  /** The input has ended: the last bytes. */
  finish(): Uint8Array;
  /** Frees the object's WebAssembly memory. */
  free(): void;
  [Symbol.dispose](): void;
}

export class Compressor implements Codec {
  constructor();
  /** The stream's bytes that `chunk` completes; some may wait for a later call. */
  compress(chunk: Uint8Array): Uint8Array;
  finish(): Uint8Array;
  free(): void;
  [Symbol.dispose](): void;
}

export class Decompressor implements Codec {
  constructor();
  /** The bytes `chunk` decodes to. Throws Lzw12Error at a fault, and on every call after it. */
  decompress(chunk: Uint8Array): Uint8Array;
  finish(): Uint8Array;
  free(): void;
  [Symbol.dispose](): void;
}

/** A TransformStream that compresses: `readable.pipeThrough(compressStream())`. */
export function compressStream(): TransformStream<Uint8Array, Uint8Array>;

/** A TransformStream that decompresses; it passes on the bytes before a fault, then errors
 * with Lzw12Error. */
export function decompressStream(): TransformStream<Uint8Array, Uint8Array>;

/** Bytes between the compressor's split points (two full tables). */
export const SPLIT_BYTES: 11523;

/** The library's version, "MAJOR.MINOR.PATCH". */
export const version: string;
