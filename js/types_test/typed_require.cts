// The package's types for require(), as a CommonJS TypeScript user meets them.
import lzw12 = require('lzw12');

const packed: Uint8Array<ArrayBuffer> = lzw12.compress(new TextEncoder().encode('abab'));
const plain: Uint8Array<ArrayBuffer> = lzw12.decompress(packed, { maxOutputLength: 4 });
const ready: Promise<void> = lzw12.ready;
console.log(plain.length, ready);
