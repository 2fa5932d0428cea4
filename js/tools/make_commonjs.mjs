// Writes the CommonJS side of the package into its wasm/ folder: the codec's classic module,
// which ends by assigning module.exports, as lzw12_wasm.cjs; src/binding.js and
// src/node_streams.js with their exports made plain declarations gathered into module.exports,
// as binding.cjs and node_streams.cjs; and the types as TypeScript takes them for require(),
// lzw12.d.cts.
// Usage: node make_commonjs.mjs CLASSIC_MODULE PACKAGE_DIRECTORY
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [classicModule, packageDirectory] = process.argv.slice(2);
const output = join(packageDirectory, 'wasm');
mkdirSync(output, { recursive: true });
copyFileSync(classicModule, join(output, 'lzw12_wasm.cjs'));
// An ES module of the package's own, its exports made plain declarations and gathered into
// module.exports.
function commonjs(name) {
  const source = readFileSync(join(packageDirectory, 'src', `${name}.js`), 'utf8');
  const names = [...source.matchAll(/^export (?:class|function|const) (\w+)/gm)].map((match) => match[1]);
  writeFileSync(
    join(output, `${name}.cjs`),
    [
      `// Made by tools/make_commonjs.mjs from src/${name}.js.`,
      "'use strict';",
      source.replace(/^export /gm, ''),
      `module.exports = { ${names.join(', ')} };`,
      '',
    ].join('\n'),
  );
}
commonjs('binding');
commonjs('node_streams');
// The types for require(): those of the Node entry, which are lzw12.d.ts's and its own.
const types = readFileSync(join(packageDirectory, 'lzw12.d.ts'), 'utf8');
const nodeTypes = readFileSync(join(packageDirectory, 'lzw12.node.d.ts'), 'utf8')
  .replace(/^export \* from '\.\/lzw12\.js';\n/m, '');
writeFileSync(join(output, 'lzw12.d.cts'), `${types}\n${nodeTypes}`);
