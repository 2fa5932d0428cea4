// Damaged and cut streams against the model's verdict and what it decodes before the fault,
// written by the native test program: at once, a byte at a time, and through a stream.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join as joinPath } from 'node:path';
import { test } from 'node:test';

import * as lzw12 from '../lzw12.js';
import { caught, chunksOf, drain, join, sample, SAMPLES, sampleStems, streamOf } from './support.mjs';

const CODES = { malformed: 'LZW12_MALFORMED', no_code: 'LZW12_NO_CODE', bad_end: 'LZW12_BAD_END' };
const stems = sampleStems(/^damaged-.*\.lzw$/);

test('there are damaged samples', () => {
  assert.ok(stems.length >= 40, `only ${stems.length} in ${SAMPLES}`);
});

for (const stem of stems) {
  const stream = sample(`${stem}.lzw`);
  const expected = sample(`${stem}.out`);
  const verdict = readFileSync(joinPath(SAMPLES, `${stem}.verdict`), 'utf8');

  test(`${stem} (${verdict}, ${stream.length} bytes)`, async () => {
    // At once; the fault's place is the same however the stream comes.
    let offset;
    if (verdict === 'decoded') {
      assert.deepEqual(lzw12.decompress(stream), expected);
    } else {
      const error = caught(() => lzw12.decompress(stream));
      assert.equal(error.code, CODES[verdict]);
      assert.deepEqual(error.partial, expected);
      assert.ok(error.offset >= 0 && error.offset <= stream.length, `offset ${error.offset}`);
      offset = error.offset;
    }
    // A byte at a time: what the calls gave, then the failing call's partial.
    const decompressor = new lzw12.Decompressor();
    const pieces = [];
    let error = null;
    try {
      for (const chunk of chunksOf(stream, 1)) {
        pieces.push(decompressor.decompress(chunk));
      }
      pieces.push(decompressor.finish());
    } catch (caughtError) {
      error = caughtError;
      pieces.push(error.partial);
    } finally {
      decompressor.free();
    }
    assert.equal(error?.code, verdict === 'decoded' ? undefined : CODES[verdict]);
    assert.equal(error?.offset, offset);
    assert.deepEqual(join(pieces), expected);
    // Through a stream: the bytes before the fault come out, then the stream fails.
    const streamed = await drain(streamOf(chunksOf(stream, 0)).pipeThrough(lzw12.decompressStream()));
    assert.equal(streamed.error?.code, verdict === 'decoded' ? undefined : CODES[verdict]);
    assert.equal(streamed.error?.offset, offset);
    assert.deepEqual(streamed.output, expected);
  });
}
