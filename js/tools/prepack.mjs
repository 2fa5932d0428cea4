// Run by `npm pack` and `npm publish` before the tarball is made: refuses a package without the
// WebAssembly module (which the wasm workflow builds into wasm/), and puts the project's
// LICENSE beside package.json, where npm takes it into the tarball.
// Usage: node tools/prepack.mjs [PACKAGE_DIRECTORY]   (default: the package this file is in)
import { copyFileSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const packageDirectory = process.argv[2] ?? fileURLToPath(new URL('..', import.meta.url));
// The modules emscripten writes name their factory; anything else is not the module.
const made = { 'lzw12_wasm.mjs': 'createLzw12', 'lzw12_wasm.cjs': 'createLzw12',
  'binding.cjs': 'bind', 'node_streams.cjs': 'nodeStreams', 'lzw12.d.cts': 'createCompressStream' };
for (const [name, mark] of Object.entries(made)) {
  const module = join(packageDirectory, 'wasm', name);
  if (!existsSync(module) || !readFileSync(module, 'utf8').includes(mark)) {
    console.error(`lzw12: ${module} is missing: build it first (cmake --workflow --preset wasm)`);
    process.exit(1);
  }
}
const license = join(packageDirectory, '..', 'LICENSE');
if (existsSync(license)) {
  copyFileSync(license, join(packageDirectory, 'LICENSE'));
} else if (!existsSync(join(packageDirectory, 'LICENSE'))) {
  console.error(`lzw12: ${license} is missing: the package would have no licence`);
  process.exit(1);
}
