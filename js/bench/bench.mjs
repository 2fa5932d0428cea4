// The WebAssembly codec against the native library, in process, on the corpus ten times over
// and 200 MB of zero bytes; then the page compressing the corpus in Chromium against the same
// code in Node; and the sizes of the module as built. Prints figures; judges nothing.
// Usage: node bench.mjs NATIVE_BENCH PAGE_DIRECTORY [CORPUS_DIRECTORY]
//   NATIVE_BENCH: build/bench/bench/lzw12_bench (cmake --workflow --preset bench)
//   PAGE_DIRECTORY: build/wasm/page; CORPUS_DIRECTORY: ../shared/corpus by default
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import * as lzw12 from '../lzw12.js';

const [nativeBench, pageDirectory, corpusDirectory = new URL('../../../shared/corpus', import.meta.url).pathname] =
  process.argv.slice(2);
const ROUNDS = 5;

const work = mkdtempSync(join(tmpdir(), 'lzw12-bench-'));
const corpus = readdirSync(corpusDirectory)
  .map((name) => join(corpusDirectory, name))
  .filter((path) => statSync(path).isFile())
  .sort()
  .map((path) => readFileSync(path));
const inputs = {
  corpus10: new Uint8Array(Buffer.concat(Array(10).fill(Buffer.concat(corpus)))),
  zeros200: new Uint8Array(200 * 1000 * 1000),
};
for (const [name, data] of Object.entries(inputs)) {
  writeFileSync(join(work, name), data);
}

const median = (call) => {
  const times = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const started = performance.now();
    call();
    times.push((performance.now() - started) / 1000);
  }
  return times.sort((a, b) => a - b)[Math.floor(ROUNDS / 2)];
};

// The native library's one-shot figures, in seconds, from its benchmark on the same files.
const report = JSON.parse(
  execFileSync(
    nativeBench,
    [`--benchmark_filter=^(compress|decompress)/(corpus10|zeros200)$`, `--benchmark_repetitions=${ROUNDS}`,
     '--benchmark_report_aggregates_only=true', '--benchmark_format=json'],
    { env: { ...process.env, LZW12_CORPUS: work }, maxBuffer: 1 << 26 },
  ),
);
const native = new Map(
  report.benchmarks
    .filter((entry) => entry.aggregate_name === 'median')
    .map((entry) => [entry.run_name, entry.real_time / 1e9]),
);

console.log(`Node ${process.version}, lzw12 ${lzw12.version}, medians of ${ROUNDS}`);
console.log('| input | direction | WebAssembly MB/s | native MB/s | WebAssembly / native time |');
console.log('|---|---|---|---|---|');
for (const [name, data] of Object.entries(inputs)) {
  const packed = lzw12.compress(data);
  const times = {
    compress: median(() => lzw12.compress(data)),
    decompress: median(() => lzw12.decompress(packed)),
  };
  for (const [direction, seconds] of Object.entries(times)) {
    const nativeSeconds = native.get(`${direction}/${name}`);
    const rate = (time) => (data.length / time / 1e6).toFixed(1);
    console.log(`| ${name} | ${direction} | ${rate(seconds)} | ${rate(nativeSeconds)} | ` +
                `${(seconds / nativeSeconds).toFixed(2)}x |`);
  }
}

// The page's own loop (page/page.js): a Compressor over the file's chunks of 64 KiB.
const pageLoop = () => {
  const compressor = new lzw12.Compressor();
  const data = inputs.corpus10;
  for (let at = 0; at < data.length; at += 65536) {
    compressor.compress(data.subarray(at, at + 65536));
  }
  compressor.finish();
  compressor.free();
};
const inNode = median(pageLoop);

const { default: puppeteer } = await import('puppeteer-core');
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});
const page = await browser.newPage();
await page.goto(pathToFileURL(join(pageDirectory, 'index.html')).href);
// A download, as the page's test takes: the save picker is a dialogue no benchmark answers.
if (await page.$eval('#saving', (element) => !element.hidden)) {
  await page.click('#save-to-disk');
}
const inPage = [];
for (let round = 0; round < ROUNDS; round += 1) {
  await (await page.$('#file')).uploadFile(join(work, 'corpus10'));
  await page.waitForSelector('#compress:not([disabled])');
  await page.click('#compress');
  await page.waitForSelector('#download:not([hidden])', { timeout: 120000 });
  inPage.push(Number.parseFloat(await page.$eval('#time', (element) => element.textContent)));
}
const inChromium = inPage.sort((a, b) => a - b)[Math.floor(ROUNDS / 2)];
console.log(`\nThe page compressing corpus10 in ${await browser.version()}: ${inChromium.toFixed(3)} s; ` +
            `the same loop in Node: ${inNode.toFixed(3)} s (${(inChromium / inNode).toFixed(2)}x)`);
await browser.close();
rmSync(work, { recursive: true, force: true });

// The module as the build wrote it: one file, the .wasm inside as base64.
const moduleText = readFileSync(new URL('../wasm/lzw12_wasm.mjs', import.meta.url), 'utf8');
const [, base64] = moduleText.match(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/);
console.log(`\nThe .wasm: ${Buffer.from(base64, 'base64').length} bytes, ${base64.length} characters ` +
            `of base64 in lzw12_wasm.mjs, a module of ${Buffer.byteLength(moduleText)} bytes`);
