// Node's own streams: stream.Transform objects through pipeline(), the same bytes as the
// one-shot calls, a fault that fails the pipeline after the bytes before it, and flat memory
// for one chunk that decodes to a gigabyte.
import assert from 'node:assert/strict';
import { Readable, Transform, Writable } from 'node:stream';
import { pipeline } from 'node:stream/promises';
import { test } from 'node:test';

import * as lzw12 from '../lzw12.node.js';
import { caught, chunksOf, join, text, zerosStream } from './support.mjs';

const MIB = 1024 * 1024;

// A Writable that keeps what it is given, and the resident memory at its largest.
function collector() {
  const pieces = [];
  const sink = new Writable({
    write(chunk, encoding, callback) {
      pieces.push(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.length));
      sink.peak = Math.max(sink.peak, process.memoryUsage().rss);
      callback();
    },
  });
  sink.peak = 0;
  sink.bytes = () => join(pieces);
  return sink;
}

test('pipeline() through both streams gives the one-shot stream and the input back', async () => {
  const plain = text('TOBEORNOTTOBEORTOBEORNOT '.repeat(20000));
  const compressor = lzw12.createCompressStream();
  assert.ok(compressor instanceof Transform);
  const packed = collector();
  await pipeline(Readable.from(chunksOf(plain, 0)), compressor, packed);
  assert.deepEqual(packed.bytes(), lzw12.compress(plain));
  const restored = collector();
  await pipeline(Readable.from(chunksOf(packed.bytes(), 0)), lzw12.createDecompressStream(), restored);
  assert.deepEqual(restored.bytes(), plain);
});

test('a fault fails the pipeline with Lzw12Error after the bytes before it', async () => {
  // "ab", then 0x300: a code above the next free entry.
  const restored = collector();
  const error = await pipeline(
    Readable.from([Buffer.from('612006003306', 'hex')]),
    lzw12.createDecompressStream(),
    restored,
  ).then(() => null, (reason) => reason);
  assert.ok(error instanceof lzw12.Lzw12Error);
  assert.equal(error.code, 'LZW12_MALFORMED');
  assert.deepEqual(error.partial, text('ab'));
  assert.deepEqual(restored.bytes(), text('ab'));
  // A stream cut inside a code fails at its end.
  const cut = lzw12.compress(text('abcdefgh')).subarray(0, 4);
  const late = caught(() => lzw12.decompress(cut));
  const streamed = await pipeline(Readable.from([cut]), lzw12.createDecompressStream(), collector())
    .then(() => null, (reason) => reason);
  assert.equal(streamed.code, late.code);
});

test('one chunk that decodes to a gigabyte goes through in flat memory', async () => {
  const packed = zerosStream(1024);
  const started = process.memoryUsage().rss;
  let total = 0;
  // A consumer that takes its time, as a file or a socket does, so that the pieces wait.
  const counter = new Writable({
    highWaterMark: MIB,
    write(chunk, encoding, callback) {
      total += chunk.length;
      counter.peak = Math.max(counter.peak ?? 0, process.memoryUsage().rss);
      setImmediate(callback);
    },
  });
  await pipeline(Readable.from([packed]), lzw12.createDecompressStream(), counter);
  assert.equal(total, 1024 * MIB);
  const growth = (counter.peak - started) / MIB;
  assert.ok(growth < 64, `resident memory grew by ${growth.toFixed(1)} MiB`);
});
