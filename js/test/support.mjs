// What the package's tests share: the samples the native test program wrote (LZW12_SAMPLES),
// chunking, and streams.
import { readdirSync, readFileSync } from 'node:fs';
import { join as joinPath } from 'node:path';
import assert from 'node:assert/strict';

import { Compressor, Lzw12Error } from '../lzw12.js';

export const SAMPLES = process.env.LZW12_SAMPLES ?? '';

export function sample(name) {
  return new Uint8Array(readFileSync(joinPath(SAMPLES, name)));
}

// The stems of the samples whose names match `pattern`, in order.
export function sampleStems(pattern) {
  return readdirSync(SAMPLES)
    .filter((name) => pattern.test(name))
    .map((name) => name.replace(/\.[a-z]+$/, ''))
    .sort();
}

export const bytes = (...values) => new Uint8Array(values);
export const text = (string) => new TextEncoder().encode(string);
export const hex = (array) => Buffer.from(array).toString('hex');

export function join(pieces) {
  const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

// `data` cut into chunks of `size` bytes, or of sizes from 1 to 9,000 drawn from a seeded
// sequence when `size` is 0.
export function* chunksOf(data, size) {
  let seed = data.length + 1;
  for (let at = 0; at < data.length; ) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const length = size > 0 ? size : 1 + (seed % 9000);
    yield data.subarray(at, at + length);
    at += length;
  }
}

// A ReadableStream of `chunks`.
export function streamOf(chunks) {
  const iterator = chunks[Symbol.iterator]();
  return new ReadableStream({
    pull(controller) {
      const { done, value } = iterator.next();
      if (done) {
        controller.close();
      } else {
        controller.enqueue(value);
      }
    },
  });
}

// Everything a stream gives, and the error it ended with, if any.
export async function drain(readable) {
  const pieces = [];
  let error = null;
  try {
    for await (const piece of readable) {
      pieces.push(piece);
    }
  } catch (caught) {
    error = caught;
  }
  return { output: join(pieces), error };
}

// The Lzw12Error that `call` throws.
export function caught(call) {
  try {
    call();
  } catch (error) {
    assert.ok(error instanceof Lzw12Error, String(error));
    return error;
  }
  return assert.fail('no Lzw12Error');
}

// The stream of `mebibytes` MiB of zero bytes, made a Compressor call at a time: under a
// megabyte for a gigabyte, a stream that expands a thousandfold.
export function zerosStream(mebibytes) {
  const chunk = new Uint8Array(16 * 1024 * 1024);
  const compressor = new Compressor();
  const parts = [];
  for (let made = 0; made < mebibytes; made += 16) {
    parts.push(compressor.compress(made + 16 <= mebibytes ? chunk : chunk.subarray(0, (mebibytes - made) << 20)));
  }
  parts.push(compressor.finish());
  return join(parts);
}
