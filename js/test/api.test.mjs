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

test('wrong arguments throw TypeError, and nothing is left half done', () => {
  for (const wrong of [undefined, null, 'abc', 3, [0x61], new ArrayBuffer(3), new Uint16Array(2)]) {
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
