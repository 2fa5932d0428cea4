// Builds the page: index.html and style.css as they are, and lzw12-page.js, one classic script
// made of the codec's classic module, the binding and the page's code, inside one function whose
// own text starts the page's worker (a page opened from file:// may load no other script).
// Usage: node bundle_page.mjs CLASSIC_MODULE JS_SOURCE_DIRECTORY OUTPUT_DIRECTORY
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [classicModule, source, output] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');
// The binding is an ES module; in the script its exports are plain declarations.
const binding = read(join(source, 'src/binding.js')).replace(/^export /gm, '');
const script = [
  '// lzw12 in a page: made by tools/bundle_page.mjs from the codec compiled to WebAssembly,',
  '// src/binding.js and page/page.js.',
  'function lzw12Page() {',
  read(classicModule),
  binding,
  read(join(source, 'page/page.js')),
  '}',
  'lzw12Page();',
  '',
].join('\n');
mkdirSync(output, { recursive: true });
writeFileSync(join(output, 'lzw12-page.js'), script);
for (const name of ['index.html', 'style.css']) {
  copyFileSync(join(source, 'page', name), join(output, name));
}
