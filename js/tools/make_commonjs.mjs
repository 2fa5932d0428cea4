// Writes the CommonJS side of the package into its wasm/ folder: the codec's classic module,
// which ends by assigning module.exports, as lzw12_wasm.cjs; src/binding.js with its exports
// made plain declarations and gathered into module.exports, as binding.cjs; and the types as
// TypeScript takes them for require(), lzw12.d.cts.
// Usage: node make_commonjs.mjs CLASSIC_MODULE PACKAGE_DIRECTORY
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [classicModule, packageDirectory] = process.argv.slice(2);
const output = join(packageDirectory, 'wasm');
mkdirSync(output, { recursive: true });
copyFileSync(classicModule, join(output, 'lzw12_wasm.cjs'));
copyFileSync(join(packageDirectory, 'lzw12.d.ts'), join(output, 'lzw12.d.cts'));
const binding = readFileSync(join(packageDirectory, 'src', 'binding.js'), 'utf8');
const names = [...binding.matchAll(/^export (?:class|function|const) (\w+)/gm)].map((match) => match[1]);
writeFileSync(
  join(output, 'binding.cjs'),
  [
    '// Made by tools/make_commonjs.mjs from src/binding.js.',
    "'use strict';",
    binding.replace(/^export /gm, ''),
    `module.exports = { ${names.join(', ')} };`,
    '',
  ].join('\n'),
);
