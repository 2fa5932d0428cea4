// The package's types as a TypeScript user meets them: compiled with --strict and never run.
import {
  Compressor,
  Decompressor,
  Lzw12Error,
  SPLIT_BYTES,
  compress,
  compressStream,
  decompress,
  decompressStream,
  version,
} from 'lzw12';

const packed: Uint8Array = compress(new TextEncoder().encode('abababababab'));
const plain: Uint8Array = decompress(packed);

const compressor = new Compressor();
const pieces: Uint8Array[] = [compressor.compress(plain), compressor.finish()];
compressor.free();

{
  using decompressor = new Decompressor();
  try {
    pieces.push(decompressor.decompress(packed), decompressor.finish());
  } catch (error) {
    if (error instanceof Lzw12Error) {
      const code:
        | 'LZW12_MALFORMED'
        | 'LZW12_NO_CODE'
        | 'LZW12_BAD_END'
        | 'LZW12_NO_MEMORY'
        | 'LZW12_BAD_CALL'
        | 'LZW12_OUTPUT_LIMIT' = error.code;
      const partial: Uint8Array = error.partial;
      console.log(code, partial.length, error.message);
    }
  }
}

async function roundTrip(file: Blob): Promise<Uint8Array> {
  const stream: ReadableStream<Uint8Array> = file
    .stream()
    .pipeThrough(compressStream())
    .pipeThrough(decompressStream());
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

const split: 11523 = SPLIT_BYTES;
const named: string = version;
console.log(pieces.length, split, named, roundTrip);

// The results go where the DOM takes an ArrayBuffer's bytes, and any BufferSource goes in.
async function handOn(data: ArrayBuffer, view: DataView, words: Uint16Array): Promise<void> {
  const blob = new Blob([compress(data)]);
  const digest = await crypto.subtle.digest('SHA-256', decompress(compress(view)));
  const response = new Response(compress(words));
  const bounded = decompress(packed, { maxOutputLength: 1 << 20 });
  console.log(blob.size, digest.byteLength, response.ok, bounded.length);
}
console.log(handOn);

// @ts-expect-error: an option that does not exist.
decompress(packed, { maxOutput: 1 });

// @ts-expect-error: a string is no BufferSource.
compress('abc');
