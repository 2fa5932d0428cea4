// lzw12: 12-bit LZW streams, byte for byte those of the native command and library.
/// <reference lib="esnext.disposable" />

/** The library's status behind a failure. */
export type Lzw12ErrorCode =
  | 'LZW12_MALFORMED'
  | 'LZW12_NO_CODE'
  | 'LZW12_BAD_END'
  | 'LZW12_NO_MEMORY'
  | 'LZW12_BAD_CALL'
  | 'LZW12_OUTPUT_LIMIT';

/** The bytes every call returns: a Uint8Array over an ArrayBuffer of its own, which Blob,
 * Response and crypto.subtle take as they are. */
export type Bytes = Uint8Array<ArrayBuffer>;

/** What every input may be, as CompressionStream takes it: an ArrayBuffer, or any view of one
 * (every typed array, DataView, Buffer), read as the bytes it covers. */
export type Input = ArrayBufferLike | ArrayBufferView;

/** A stream that no compressor writes (LZW12_MALFORMED), one without a whole code
 * (LZW12_NO_CODE), one that ends inside a code (LZW12_BAD_END), more output than
 * decompress()'s maxOutputLength (LZW12_OUTPUT_LIMIT), or memory that ran out
 * (LZW12_NO_MEMORY). */
export class Lzw12Error extends Error {
  readonly name: 'Lzw12Error';
  readonly code: Lzw12ErrorCode;
  /** The bytes decoded before the fault: of the whole input for decompress() (up to
   * maxOutputLength), of the failing call for Decompressor.decompress(). */
  readonly partial: Bytes;
  /** Where in the stream the fault lies, counted from its first byte: the first byte of the
   * code that no compressor writes there, or of the code the stream's end cuts; null for a
   * failure that is not about the stream's bytes (LZW12_OUTPUT_LIMIT, LZW12_NO_MEMORY). */
  readonly offset: number | null;
}

/** The stream `data` compresses to. No option is known yet: any is a TypeError. */
export function compress(data: Input, options?: Record<string, never>): Bytes;

export interface DecompressOptions {
  /** The most bytes the stream may decode to: past it, decompress() stops and throws
   * Lzw12Error (LZW12_OUTPUT_LIMIT) with those bytes, so that untrusted input has a bound. */
  maxOutputLength?: number;
}

/** The bytes the stream `data` decodes to; an empty stream decodes to nothing. Throws
 * Lzw12Error at a fault. An unknown option is a TypeError. */
export function decompress(data: Input, options?: DecompressOptions): Bytes;

/** Takes input in chunks of any size, down to one byte; the output is the same however it is
 * chunked. An object holds WebAssembly memory only from its first call until it finishes or
 * fails: free() (or `using`) is needed only for one left half-way, whose memory the collector
 * frees otherwise. Calls after finish() or free() throw TypeError. */
interface Codec {
  /** The input has ended: the last bytes. */
  finish(): Bytes;
  /** Frees the object's WebAssembly memory. */
  free(): void;
  [Symbol.dispose](): void;
}

export class Compressor implements Codec {
  constructor(options?: Record<string, never>);
  /** The stream's bytes that `chunk` completes; some may wait for a later call. */
  compress(chunk: Input): Bytes;
  finish(): Bytes;
  free(): void;
  [Symbol.dispose](): void;
}

export class Decompressor implements Codec {
  constructor(options?: Record<string, never>);
  /** The bytes `chunk` decodes to. Throws Lzw12Error at a fault, and on every call after it. */
  decompress(chunk: Input): Bytes;
  finish(): Bytes;
  free(): void;
  [Symbol.dispose](): void;
}

/** A pair of streams, as CompressionStream is, for `readable.pipeThrough(...)`: what is written
 * comes out of `readable` a piece of at most a mebibyte at a time, as the reader asks, so that
 * memory stays flat however much one chunk expands. */
export interface Lzw12Stream {
  readonly readable: ReadableStream<Bytes>;
  readonly writable: WritableStream<Input>;
}

/** Compresses: `readable.pipeThrough(compressStream())`. */
export function compressStream(options?: Record<string, never>): Lzw12Stream;

/** Decompresses; it passes on the bytes before a fault, then errors with Lzw12Error. */
export function decompressStream(options?: Record<string, never>): Lzw12Stream;

/** Bytes between the compressor's split points (two full tables). */
export const SPLIT_BYTES: 11523;

/** Settled once the codec can be used: already, on every platform the package runs on, since
 * its module compiles synchronously on every thread; for code written to wait for a
 * WebAssembly module wherever it runs. */
export const ready: Promise<void>;

/** The library's version, "MAJOR.MINOR.PATCH". */
export const version: string;
