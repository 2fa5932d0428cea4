// The WebAssembly codec against the native library, on the samples its test program wrote:
// every kind of generated data at sizes that fill the table many times, compressed to the same
// bytes and decoded back, at once, in chunks down to one byte, and through Web Streams.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as lzw12 from '../lzw12.js';
import { chunksOf, drain, join, sample, sampleStems, streamOf } from './support.mjs';

const stems = sampleStems(/\.in$/);

// Chunk sizes; one-byte chunks only where the input is small enough to stay quick.
const chunkSizes = (size) => (size <= 40000 ? [1, 7, 0, 65536] : [4096, 0, 65536]);

test('there are samples of every kind', () => {
  assert.ok(stems.length >= 40, `only ${stems.length} samples in ${process.env.LZW12_SAMPLES}`);
});

for (const stem of stems) {
  test(`${stem}: the native stream, and back`, async () => {
    const plain = sample(`${stem}.in`);
    const packed = sample(`${stem}.lzw`);
    assert.deepEqual(lzw12.compress(plain), packed);
    assert.deepEqual(lzw12.decompress(packed), plain);
    for (const size of chunkSizes(plain.length)) {
      const compressor = new lzw12.Compressor();
      const pieces = [...chunksOf(plain, size)].map((chunk) => compressor.compress(chunk));
      pieces.push(compressor.finish());
      compressor.free();
      assert.deepEqual(join(pieces), packed, `compressed in chunks of ${size || 'any size'}`);

      const decompressor = new lzw12.Decompressor();
      const decoded = [...chunksOf(packed, size)].map((chunk) => decompressor.decompress(chunk));
      decoded.push(decompressor.finish());
      decompressor.free();
      assert.deepEqual(join(decoded), plain, `decompressed in chunks of ${size || 'any size'}`);
    }
    const size = plain.length <= 40000 ? 1 : 0;
    const streamed = await drain(
      streamOf(chunksOf(plain, size)).pipeThrough(lzw12.compressStream()),
    );
    assert.equal(streamed.error, null);
    assert.deepEqual(streamed.output, packed);
    const restored = await drain(
      streamOf(chunksOf(packed, size)).pipeThrough(lzw12.decompressStream()),
    );
    assert.equal(restored.error, null);
    assert.deepEqual(restored.output, plain);
  });
}
