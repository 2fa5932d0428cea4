// Memory stays flat however long the stream: 200 MB of text-like records pushed through
// compressStream() and decompressStream(), made and checked as they flow, never held whole;
// and however many objects are made and finished without free().
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as lzw12 from '../lzw12.js';
import { zerosStream } from './support.mjs';

const TOTAL = 200 * 1000 * 1000;
const CHUNK = 256 * 1024;
const MIB = 1024 * 1024;

// The chunk that starts at `offset`: numbered records with a few words, the same every time.
function chunkAt(offset) {
  const chunk = new Uint8Array(Math.min(CHUNK, TOTAL - offset));
  const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon'];
  let line = '';
  for (let at = 0, record = offset; at < chunk.length; ) {
    if (line.length === 0) {
      record = (record * 7 + 13) % 1000003;
      line = `${record} ${words[record % 5]} ${words[(record >> 3) % 5]}\n`;
    }
    const taken = Math.min(line.length, chunk.length - at);
    for (let index = 0; index < taken; index += 1) {
      chunk[at + index] = line.charCodeAt(index);
    }
    at += taken;
    line = line.slice(taken);
  }
  return chunk;
}

test('200 MB flow through both streams in flat memory and come back exactly', async (t) => {
  let offset = 0;
  const source = new ReadableStream({
    pull(controller) {
      if (offset >= TOTAL) {
        controller.close();
        return;
      }
      controller.enqueue(chunkAt(offset));
      offset += CHUNK;
    },
  });
  const restored = source.pipeThrough(lzw12.compressStream()).pipeThrough(lzw12.decompressStream());
  let checked = 0;
  let expected = chunkAt(0);
  let expectedAt = 0;
  let settled = 0;
  let peak = 0;
  for await (const piece of restored) {
    for (let index = 0; index < piece.length; index += 1) {
      if (expectedAt === expected.length) {
        expected = chunkAt(checked);
        expectedAt = 0;
      }
      if (piece[index] !== expected[expectedAt]) {
        assert.fail(`byte ${checked} differs`);
      }
      expectedAt += 1;
      checked += 1;
    }
    const resident = process.memoryUsage().rss;
    // Once the first 20 MB have flowed, everything is as large as it gets.
    if (settled === 0 && checked >= 20 * 1000 * 1000) {
      settled = resident;
    }
    peak = Math.max(peak, resident);
  }
  assert.equal(checked, TOTAL);
  const growth = (peak - settled) / MIB;
  t.diagnostic(`resident ${(settled / MIB).toFixed(1)} MiB after 20 MB, at most ${(peak / MIB).toFixed(1)} MiB`);
  assert.ok(growth < 48, `resident memory grew by ${growth.toFixed(1)} MiB after the first 20 MB`);
});

test('objects that finish, fail or are never used give their memory back without free()', () => {
  const plain = chunkAt(0).subarray(0, 1000);
  const packed = lzw12.compress(plain);
  const started = process.memoryUsage().rss;
  // Thousands of pairs, more than WebAssembly's memory holds if each kept its buffers.
  for (let round = 0; round < 6000; round += 1) {
    const compressor = new lzw12.Compressor();
    compressor.compress(plain);
    compressor.finish();
    const decompressor = new lzw12.Decompressor();
    decompressor.decompress(packed);
    decompressor.finish();
    const failing = new lzw12.Decompressor();
    assert.throws(() => failing.decompress(Uint8Array.of(0x61, 0x20, 0x06, 0x00, 0x33, 0x06)));
    new lzw12.Compressor(); // never used: it holds nothing
  }
  assert.deepEqual(lzw12.decompress(lzw12.compress(plain)), plain);
  const growth = (process.memoryUsage().rss - started) / MIB;
  assert.ok(growth < 64, `resident memory grew by ${growth.toFixed(1)} MiB`);
});

test('one written chunk that decodes to a gigabyte is read in pieces, in flat memory', async () => {
  // 1 GiB of zeros compresses to under a megabyte: written below as a single chunk.
  const packed = zerosStream(1024);
  const started = process.memoryUsage().rss;
  const source = new ReadableStream({
    start(controller) {
      controller.enqueue(packed);
      controller.close();
    },
  });
  const expected = Buffer.alloc(MIB);
  let total = 0;
  let largest = 0;
  let peak = started;
  for await (const piece of source.pipeThrough(lzw12.decompressStream())) {
    if (piece.length > MIB || !expected.subarray(0, piece.length).equals(piece)) {
      assert.fail(`the piece at ${total} is not ${piece.length} zeros`);
    }
    total += piece.length;
    largest = Math.max(largest, piece.length);
    peak = Math.max(peak, process.memoryUsage().rss);
  }
  assert.equal(total, 1024 * MIB);
  assert.ok(largest <= MIB, `a piece of ${largest} bytes`);
  const growth = (peak - started) / MIB;
  assert.ok(growth < 64, `resident memory grew by ${growth.toFixed(1)} MiB`);
});
