// The package as web developers use it, in Debian's Chromium driven headless by puppeteer-core,
// over a local HTTP server: bundled into an app by esbuild and by webpack (each resolving
// `lzw12` through the package's exports, as from node_modules), and imported by a module Worker
// that sets its onmessage after the import and must answer a message posted at once.
// Usage: node bundled_in_chromium.mjs
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

import * as esbuild from 'esbuild';
import puppeteer from 'puppeteer-core';
import webpack from 'webpack';

import * as lzw12 from '../lzw12.js';

const CHROMIUM = '/usr/bin/chromium';
const TIME_LIMIT_MS = 30000;
const packageDirectory = fileURLToPath(new URL('..', import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'lzw12-bundled-'));

// An app that uses the package as its README shows, and says what it got in the page's title.
const app = join(work, 'app');
mkdirSync(join(app, 'node_modules'), { recursive: true });
symlinkSync(packageDirectory, join(app, 'node_modules', 'lzw12'), 'dir');
writeFileSync(
  join(app, 'main.js'),
  `import { compress, decompress, ready, version } from 'lzw12';
ready.then(() => {
  const plain = new TextEncoder().encode('TOBEORNOTTOBEORTOBEORNOT'.repeat(1000));
  const packed = compress(plain);
  const back = decompress(packed);
  const same = back.length === plain.length && back.every((value, at) => value === plain[at]);
  document.title = [version, packed.length, same ? 'same' : 'differs'].join(' ');
});
`,
);
// What the app must show: the package's version, and the length Node's copy gives.
const expected = `${lzw12.version} ${
  lzw12.compress(new TextEncoder().encode('TOBEORNOTTOBEORTOBEORNOT'.repeat(1000))).length} same`;

async function bundles() {
  await esbuild.build({
    entryPoints: [join(app, 'main.js')],
    bundle: true,
    format: 'esm',
    platform: 'browser',
    outfile: join(work, 'esbuild', 'app.js'),
    logLevel: 'error',
  });
  await new Promise((resolve, reject) => {
    webpack(
      {
        mode: 'production',
        context: app,
        entry: './main.js',
        output: { path: join(work, 'webpack'), filename: 'app.js' },
        target: 'web',
      },
      (error, stats) => (error || stats.hasErrors() ? reject(error ?? stats.toString()) : resolve()),
    );
  });
  for (const bundler of ['esbuild', 'webpack']) {
    const type = bundler === 'esbuild' ? ' type="module"' : '';
    writeFileSync(join(work, bundler, 'index.html'), `<!doctype html><script${type} src="app.js"></script>\n`);
  }
  // The module Worker, importing the package as it lies, and its page, which posts at once.
  mkdirSync(join(work, 'worker'));
  writeFileSync(
    join(work, 'worker', 'worker.js'),
    `import { compress } from '/package/lzw12.js';
self.onmessage = (event) => self.postMessage(compress(event.data).length);
`,
  );
  writeFileSync(
    join(work, 'worker', 'index.html'),
    `<!doctype html><script>
const worker = new Worker('worker.js', { type: 'module' });
worker.onmessage = (event) => { document.title = 'answered ' + event.data; };
worker.onerror = (event) => { document.title = 'failed ' + event.message; };
worker.postMessage(new TextEncoder().encode('abababababab'));
</script>
`,
  );
}

// Files under `work`, and the package under /package/.
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript' };
function serve(request, response) {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const [root, rest] = path.startsWith('/package/') ? [packageDirectory, path.slice(9)] : [work, path];
  const file = join(root, normalize(rest).replace(/^(\.\.[/\\])+/, ''));
  try {
    const body = readFileSync(file);
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
}

await bundles();
const server = createServer(serve);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const titled = async (url, pattern) => {
    await page.goto(url);
    await page.waitForFunction((source) => new RegExp(source).test(document.title), {
      timeout: TIME_LIMIT_MS,
    }, pattern.source);
    return page.title();
  };
  for (const bundler of ['esbuild', 'webpack']) {
    assert.equal(await titled(`${origin}/${bundler}/index.html`, /\d/), expected, bundler);
  }
  const length = lzw12.compress(new TextEncoder().encode('abababababab')).length;
  assert.equal(await titled(`${origin}/worker/index.html`, /answered|failed/), `answered ${length}`);
  assert.deepEqual(errors, []);
  console.log(`esbuild and webpack bundles, and a module Worker, in ${await browser.version()}: ok`);
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
