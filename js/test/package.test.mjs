// The npm package as `npm pack` makes it: with the WebAssembly module and the LICENSE, and
// refused where the module was never built.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const packageDirectory = fileURLToPath(new URL('..', import.meta.url));

function pack(directory) {
  return spawnSync('npm', ['pack', '--dry-run', '--json', '--ignore-scripts=false'], {
    cwd: directory,
    encoding: 'utf8',
  });
}

test('the tarball holds the module, the types and the LICENSE', () => {
  const packed = pack(packageDirectory);
  assert.equal(packed.status, 0, packed.stderr);
  const files = JSON.parse(packed.stdout)[0].files.map((file) => file.path).sort();
  assert.deepEqual(files, ['LICENSE', 'README.md', 'lzw12.cjs', 'lzw12.d.ts', 'lzw12.js',
    'lzw12.node.d.ts', 'lzw12.node.js', 'package.json', 'src/binding.js', 'src/codec.js',
    'src/node_streams.js', 'wasm/binding.cjs', 'wasm/lzw12.d.cts', 'wasm/lzw12_wasm.cjs',
    'wasm/lzw12_wasm.mjs', 'wasm/node_streams.cjs']);
});

test('a package whose module was never built is refused', (t) => {
  const work = mkdtempSync(join(tmpdir(), 'lzw12-pack-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const copy = join(work, 'js');
  for (const name of ['package.json', 'lzw12.js', 'lzw12.node.js', 'lzw12.cjs', 'lzw12.d.ts',
    'lzw12.node.d.ts', 'README.md', 'src', 'tools']) {
    cpSync(join(packageDirectory, name), join(copy, name), { recursive: true });
  }
  cpSync(join(packageDirectory, '..', 'LICENSE'), join(work, 'LICENSE'));
  const packed = pack(copy);
  assert.notEqual(packed.status, 0);
  assert.match(packed.stderr, /lzw12_wasm\.mjs is missing: build it first/);
});
