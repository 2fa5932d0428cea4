// The package's API on small inputs: the format's own examples, its objects' lives, and the
// errors a JavaScript caller expects for wrong arguments and wrong calls.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import * as lzw12 from '../lzw12.js';
import { bytes, caught, hex, join, text } from './support.mjs';

test('the format examples compress to their bytes and back', () => {
  const examples = [
    [bytes(), ''],
    [bytes(0x61), '6100'],
    [bytes(0x61, 0x62), '612006'],
    [bytes(0x61, 0x61, 0x61), '610010'],
    [text('abababababab'), '612006002110014110'],
  ];
  for (const [plain, packed] of examples) {
    assert.equal(hex(lzw12.compress(plain)), packed);
    assert.deepEqual(lzw12.decompress(Buffer.from(packed, 'hex')), plain);
  }
});

test('a Buffer is a Uint8Array, and the results are plain Uint8Arrays', () => {
  const packed = lzw12.compress(Buffer.from('abababababab'));
  assert.equal(Object.getPrototypeOf(packed), Uint8Array.prototype);
  assert.equal(hex(packed), '612006002110014110');
});

test('any BufferSource is read as the bytes it covers, and results own their ArrayBuffer', () => {
  const plain = text('abababababab');
  const backing = new ArrayBuffer(20);
  new Uint8Array(backing, 4, plain.length).set(plain);
  const inputs = [
    plain.slice().buffer,
    new DataView(backing, 4, plain.length),
    new Uint16Array(plain.slice().buffer),
    Buffer.from(backing, 4, plain.length),
    new Uint8Array(backing, 4, plain.length),
  ];
  for (const input of inputs) {
    const name = input.constructor.name;
    const packed = lzw12.compress(input);
    assert.equal(hex(packed), '612006002110014110', name);
    const restored = lzw12.decompress(new DataView(packed.buffer));
    assert.deepEqual(restored, plain, name);
    for (const result of [packed, restored]) {
      assert.ok(result.buffer instanceof ArrayBuffer && result.byteOffset === 0, name);
      assert.equal(result.buffer.byteLength, result.length, name);
    }
  }
});

test('unknown options and wrong option values throw TypeError', () => {
  const packed = lzw12.compress(text('abc'));
  const calls = [
    () => lzw12.compress(text('abc'), { level: 9 }),
    () => lzw12.decompress(packed, { maxOutput: 1 }),
    () => lzw12.decompress(packed, { maxOutputLength: -1 }),
    () => lzw12.decompress(packed, { maxOutputLength: 1.5 }),
    () => lzw12.decompress(packed, { maxOutputLength: '3' }),
    () => lzw12.decompress(packed, 3),
    () => new lzw12.Compressor({ threads: 2 }),
    () => new lzw12.Decompressor({ maxOutputLength: 1 }),
    () => lzw12.compressStream({ highWaterMark: 1 }),
    () => lzw12.decompressStream({ maxOutputLength: 1 }),
  ];
  for (const call of calls) {
    assert.throws(call, TypeError, String(call));
  }
});

test('maxOutputLength bounds decompress(): past it an Lzw12Error with the bytes up to it', () => {
  const plain = text('abcdefghij'.repeat(1000));
  const packed = lzw12.compress(plain);
  assert.deepEqual(lzw12.decompress(packed, { maxOutputLength: plain.length }), plain);
  assert.deepEqual(lzw12.decompress(lzw12.compress(bytes()), { maxOutputLength: 0 }), bytes());
  for (const limit of [0, 1, 4999, plain.length - 1]) {
    const error = caught(() => lzw12.decompress(packed, { maxOutputLength: limit }));
    assert.equal(error.code, 'LZW12_OUTPUT_LIMIT', `${limit}`);
    assert.match(error.message, /maxOutputLength/);
    assert.deepEqual(error.partial, plain.subarray(0, limit), `${limit}`);
  }
  // A small stream that expands a thousandfold stops at the bound, not after the whole.
  const zeros = lzw12.compress(new Uint8Array(64 * 1024 * 1024));
  const started = process.memoryUsage().rss;
  const error = caught(() => lzw12.decompress(zeros, { maxOutputLength: 1024 * 1024 }));
  assert.equal(error.partial.length, 1024 * 1024);
  assert.ok(process.memoryUsage().rss - started < 32 * 1024 * 1024);
  // A fault before the bound is the fault.
  const faulty = Buffer.from('612006003306', 'hex');
  assert.equal(caught(() => lzw12.decompress(faulty, { maxOutputLength: 100 })).code, 'LZW12_MALFORMED');
});

test('wrong arguments throw TypeError, and nothing is left half done', () => {
  for (const wrong of [undefined, null, 'abc', 3, [0x61], { length: 3 }]) {
    assert.throws(() => lzw12.compress(wrong), TypeError);
    assert.throws(() => lzw12.decompress(wrong), TypeError);
    const compressor = new lzw12.Compressor();
    assert.throws(() => compressor.compress(wrong), TypeError);
    assert.equal(hex(compressor.compress(bytes(0x61))), '');
    assert.equal(hex(compressor.finish()), '6100');
    compressor.free();
  }
});

test('an object takes nothing after finish() or free(), and frees once', () => {
  for (const Kind of [lzw12.Compressor, lzw12.Decompressor]) {
    const take = (codec, chunk) =>
      codec instanceof lzw12.Compressor ? codec.compress(chunk) : codec.decompress(chunk);
    const finished = new Kind();
    finished.finish();
    assert.throws(() => take(finished, bytes(1)), { name: 'TypeError', message: /finished/ });
    assert.throws(() => finished.finish(), TypeError);
    finished.free();
    assert.throws(() => take(finished, bytes(1)), { name: 'TypeError', message: /freed/ });
    finished.free();

    // Where the runtime knows `using` (Node 20 and later), an object leaving its block is freed.
    if (typeof Symbol.dispose === 'symbol') {
      const disposed = new Kind();
      disposed[Symbol.dispose]();
      assert.throws(() => disposed.finish(), { name: 'TypeError', message: /freed/ });
    }
  }
});

test('a fault raises Lzw12Error with the code and the bytes before it, and stays', () => {
  // "ab", then 0x300: a code above the next free entry.
  const faulty = Buffer.from('612006003306', 'hex');
  const error = caught(() => lzw12.decompress(faulty));
  assert.ok(error instanceof Error);
  assert.equal(error.name, 'Lzw12Error');
  assert.equal(error.code, 'LZW12_MALFORMED');
  assert.deepEqual(error.partial, text('ab'));
  assert.match(error.message, /not a stream of 12-bit LZW codes/);

  const decompressor = new lzw12.Decompressor();
  const fault = caught(() => decompressor.decompress(faulty));
  assert.deepEqual(fault.partial, text('ab'));
  const after = caught(() => decompressor.decompress(bytes(0x61)));
  assert.equal(after.code, 'LZW12_MALFORMED');
  assert.equal(after.partial.length, 0);
  decompressor.free();

  const oneByte = caught(() => lzw12.decompress(bytes(0x61)));
  assert.equal(oneByte.code, 'LZW12_NO_CODE');

  // Where the fault lies: the first byte of the code at fault, or of the code the end cuts.
  const places = [
    ['612006003306', 'LZW12_MALFORMED', 3],
    ['61', 'LZW12_NO_CODE', 0],
    ['612006ff', 'LZW12_BAD_END', 3],
    ['61200600', 'LZW12_BAD_END', 3],
  ];
  for (const [stream, code, offset] of places) {
    const found = caught(() => lzw12.decompress(Buffer.from(stream, 'hex')));
    assert.deepEqual([found.code, found.offset], [code, offset], stream);
  }
  const bounded = caught(() => lzw12.decompress(lzw12.compress(text('abcabc')), { maxOutputLength: 1 }));
  assert.deepEqual([bounded.code, bounded.offset], ['LZW12_OUTPUT_LIMIT', null]);
});

test('the version is the package\'s, and a new decoder goes on from the split distance', () => {
  const own = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  assert.equal(lzw12.version, own.version);
  // Bytes that hardly compress, so that the stream has more than one split point.
  let state = 1;
  const plain = Uint8Array.from({ length: 40000 }, () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state >>> 24;
  });
  const stream = lzw12.compress(plain);
  const at = lzw12.SPLIT_BYTES;
  assert.ok(stream.length > 2 * at);
  assert.equal(stream[at - 1], 0xff, 'the last code before the point is 4095');
  assert.equal(stream[at - 2] >> 4, 0xf);
  const before = lzw12.decompress(stream.subarray(0, at));
  const after = lzw12.decompress(stream.subarray(at));
  assert.deepEqual(join([before, after]), plain);
});

test('a stream read half-way and cancelled stops its writer; an aborted one fails its reader', async () => {
  const packed = lzw12.compress(new Uint8Array(64 * 1024 * 1024));
  const cancelled = lzw12.decompressStream();
  const writer = cancelled.writable.getWriter();
  const written = writer.write(packed);
  const reader = cancelled.readable.getReader();
  assert.equal((await reader.read()).value.length, 1024 * 1024);
  await reader.cancel('enough');
  await assert.rejects(written, (reason) => reason === 'enough');
  await assert.rejects(writer.write(packed));

  const aborted = lzw12.compressStream();
  const abortedWriter = aborted.writable.getWriter();
  await abortedWriter.abort(new Error('gone'));
  await assert.rejects(aborted.readable.getReader().read(), /gone/);
});

test('require() gives the same API and bytes, and importing delays nothing', async () => {
  const { createRequire } = await import('node:module');
  const required = createRequire(import.meta.url)('../lzw12.cjs');
  const imported = await import('../lzw12.node.js');
  assert.deepEqual(Object.keys(required).sort(), Object.keys(imported).sort());
  assert.ok(['createCompressStream', 'createDecompressStream'].every((name) => name in required));
  const plain = text('TOBEORNOTTOBEORTOBEORNOT');
  assert.deepEqual(required.compress(plain), lzw12.compress(plain));
  assert.deepEqual(required.decompress(lzw12.compress(plain)), plain);
  await Promise.all([lzw12.ready, required.ready]);
});
