// The page in a real browser: Debian's Chromium, headless, driven by puppeteer-core, with the page
// opened from file:// as a user who downloaded it would. A file is chosen through the file
// input, compressed, and the download compared with the native command's stream; the stream
// is decompressed back, also from a name without an extension; a damaged stream shows where
// the damage is and offers what the command salvages, a file that is no stream offers nothing;
// a long run locks the file, shows its output as it grows, and is cancelled; a dropped file is
// the one file named; the focus ring stands out in either colour scheme, and on a phone every
// control is large enough to touch and a fault's salvage comes into sight. A screenshot of each outcome goes into SCREENSHOT_DIRECTORY.
// Usage: node page_in_chromium.mjs PAGE_DIRECTORY NATIVE_PROGRAM SCREENSHOT_DIRECTORY
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import puppeteer from 'puppeteer-core';

import * as lzw12 from '../lzw12.js';
import { zerosStream } from '../test/support.mjs';

const [pageDirectory, native, screenshots] = process.argv.slice(2);
const CHROMIUM = '/usr/bin/chromium';
const TIME_LIMIT_MS = 60000;

// WCAG's contrast ratio of two computed colours, `rgb(r, g, b)`.
function contrast(first, second) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map((channel) => {
      const c = Number(channel) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [dark, light] = [luminance(first), luminance(second)].sort((a, b) => a - b);
  return (light + 0.05) / (dark + 0.05);
}

const work = mkdtempSync(join(tmpdir(), 'lzw12-page-'));
const downloads = join(work, 'downloads');
mkdirSync(downloads);
mkdirSync(screenshots, { recursive: true });

// The native command's output for `operation` on `input`, and its exit status.
function nativeRun(operation, input) {
  const output = join(work, `native-${operation.slice(1)}-out`);
  let status = 0;
  try {
    execFileSync(native, [operation, input, output], { stdio: 'ignore' });
  } catch (error) {
    status = error.status;
  }
  return { bytes: readFileSync(output), status };
}

// Text and binary records: several tables' worth, so that the stream has resets.
const plain = join(work, 'notes.txt');
const lines = [];
for (let line = 0; line < 30000; line += 1) {
  lines.push(`${line}\t${(line * 7919) % 10007}\t${'xyz'.repeat(line % 5)}`);
}
writeFileSync(plain, `${lines.join('\n')}\n`);

const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  // Chromium's sandbox cannot start as root, as CI runs.
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});
let failed = false;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(pathToFileURL(join(pageDirectory, 'index.html')).href);
  // Downloads here, not files written as they go: the save picker is a dialogue no test answers.
  if (await page.$eval('#saving', (element) => !element.hidden)) {
    await page.click('#save-to-disk');
  }

  // Chooses `file`, presses `button`, and waits for `link` to offer a download; returns the
  // downloaded bytes and the link's file name.
  const run = async (file, button, link) => {
    const input = await page.$('#file');
    await input.uploadFile(file);
    await page.waitForSelector(`#${button}:not([disabled])`, { timeout: TIME_LIMIT_MS });
    await page.click(`#${button}`);
    await page.waitForSelector(`#${link}:not([hidden])`, { timeout: TIME_LIMIT_MS });
    const name = await page.$eval(`#${link}`, (element) => element.download);
    // Typed, so that the browser keeps the name as it is rather than add an extension.
    const type = await page.$eval(`#${link}`, async (element) => (await fetch(element.href)).blob()
      .then((blob) => blob.type));
    assert.equal(type, 'application/octet-stream', name);
    await page.screenshot({ path: join(screenshots, `${button}-${name}.png`), fullPage: true });
    await page.click(`#${link}`);
    const path = join(downloads, name);
    const deadline = Date.now() + TIME_LIMIT_MS;
    while (!existsSync(path) || readdirSync(downloads).some((entry) => entry.endsWith('.crdownload'))) {
      assert.ok(Date.now() < deadline, `no download of ${name}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { name, bytes: readFileSync(path) };
  };

  const compressed = await run(plain, 'compress', 'download');
  assert.equal(compressed.name, 'notes.txt.lzw');
  assert.deepEqual(compressed.bytes, nativeRun('-c', plain).bytes, 'the stream is the command\'s');
  const figures = await page.$eval('#figures', (element) => element.innerText);
  assert.match(figures, /Read[\s\S]*Written[\s\S]*Time/);

  const packed = join(work, 'notes.txt.lzw');
  writeFileSync(packed, compressed.bytes);
  const restored = await run(packed, 'decompress', 'download');
  assert.equal(restored.name, 'notes.txt');
  assert.deepEqual(restored.bytes, readFileSync(plain), 'the file comes back');

  // A name without an extension once `.lzw` is taken off downloads as that name.
  const bare = join(work, 'archive.lzw');
  writeFileSync(bare, compressed.bytes);
  const unnamed = await run(bare, 'decompress', 'download');
  assert.equal(unnamed.name, 'archive');
  assert.deepEqual(unnamed.bytes, readFileSync(plain));

  // The stream with a reset where a block begins, a third of the way in.
  const damaged = join(work, 'damaged.lzw');
  const bad = Buffer.from(compressed.bytes);
  const at = Math.floor(bad.length / 3 / 3) * 3;
  bad.set([0xff, 0xff, 0xff], at);
  writeFileSync(damaged, bad);
  const salvaged = await run(damaged, 'decompress', 'partial');
  const command = nativeRun('-d', damaged);
  const reason = await page.$eval('#reason', (element) => element.textContent);
  const stale = await page.$$eval('#download, #figures', (elements) =>
    elements.filter((element) => element.checkVisibility()).map((element) => element.id),
  );
  assert.deepEqual(stale, [], 'nothing of the run before stays in sight');
  // The first 4095 ends a block; the second, which begins half-way through the byte after, is
  // where no compressor writes one.
  assert.match(reason, new RegExp(`damaged\\.lzw: not a stream of 12-bit LZW codes.*, at byte ` +
    `${(at + 1).toLocaleString('en')} of ${bad.length.toLocaleString('en')}; ` +
    `${command.bytes.length.toLocaleString('en')} bytes were decoded before it`));
  assert.equal(await page.$eval('#progress', (element) => element.value.toFixed(3)),
    ((at + 1) / bad.length).toFixed(3), 'the bar stops at the fault');
  assert.equal(command.status, 1);
  assert.deepEqual(salvaged.bytes, command.bytes, 'the salvage is the command\'s');
  assert.ok(salvaged.bytes.length > 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'partial', 'the salvage has focus');

  // A file that is no stream at all: its reason, and nothing to download.
  await (await page.$('#file')).uploadFile(plain);
  await page.waitForSelector('#decompress:not([disabled])', { timeout: TIME_LIMIT_MS });
  await page.click('#decompress');
  await page.waitForSelector('#fault:not([hidden])', { timeout: TIME_LIMIT_MS });
  assert.match(await page.$eval('#reason', (element) => element.textContent),
    /notes\.txt: not a stream of 12-bit LZW codes.*, at byte 0 of .*; 0 bytes were decoded/);
  assert.ok(await page.$eval('#partial', (element) => element.hidden), 'no salvage of nothing');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fault', 'the reason has focus');

  // A long run: 1 GiB of zeros from a stream of under a megabyte. While it works the file
  // cannot be changed, the output shows as it grows, and Cancel stops it.
  const zeros = join(work, 'zeros.lzw');
  writeFileSync(zeros, zerosStream(1024));
  await (await page.$('#file')).uploadFile(zeros);
  await page.waitForSelector('#decompress:not([disabled])', { timeout: TIME_LIMIT_MS });
  await page.click('#decompress');
  await page.waitForFunction(() => /MiB .* written/.test(document.getElementById('status').textContent),
    { timeout: TIME_LIMIT_MS });
  assert.ok(await page.$eval('#file', (element) => element.disabled), 'the file is locked');
  await page.screenshot({ path: join(screenshots, 'decompress-working.png'), fullPage: true });
  await page.click('#cancel');
  assert.equal(await page.$eval('#status', (element) => element.textContent), 'Cancelled.');
  await page.waitForSelector('#decompress:not([disabled])', { timeout: TIME_LIMIT_MS });
  assert.ok(await page.$eval('#file', (element) => !element.disabled), 'the file is free again');

  // A dropped file is the one the page and the file input name.
  await page.$eval('#drop', (drop) => {
    const files = new DataTransfer();
    files.items.add(new File(['abc'], 'dropped.txt'));
    drop.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  });
  assert.deepEqual(await page.$eval('#file', (element) => [element.files.length, element.files[0].name]),
    [1, 'dropped.txt']);
  assert.match(await page.$eval('#chosen', (element) => element.textContent), /^dropped\.txt, 3 bytes/);

  // The focus ring, reached by keyboard, stands 3:1 apart from the page in either scheme.
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await page.focus('#file');
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const focused = document.activeElement;
      return {
        id: focused.id,
        visible: focused.matches(':focus-visible'),
        style: getComputedStyle(focused).outlineStyle,
        color: getComputedStyle(focused).outlineColor,
        page: getComputedStyle(document.body).backgroundColor,
      };
    });
    assert.ok(ring.visible && ring.style === 'solid', `${scheme}: ${JSON.stringify(ring)}`);
    assert.ok(contrast(ring.color, ring.page) >= 3, `${scheme}: ${JSON.stringify(ring)}`);
  }
  await page.emulateMediaFeatures([]);
  assert.deepEqual(errors, [], 'no error in the page');

  // On a phone every control is a target of 24 px at least, and after a fault the salvage,
  // below the fold otherwise, is focused and in sight.
  const phone = await browser.newPage();
  await phone.setViewport({ width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await phone.goto(pathToFileURL(join(pageDirectory, 'index.html')).href);
  const small = await phone.$$eval('input, button, #save-to-disk', (elements) => elements
    .filter((element) => element.checkVisibility())
    .map((element) => [element.id, element.getBoundingClientRect()])
    .filter(([, box]) => box.width < 24 || box.height < 24)
    .map(([id, box]) => `${id} ${box.width}x${box.height}`));
  assert.deepEqual(small, [], 'targets under 24 px on a phone');
  if (await phone.$eval('#saving', (element) => !element.hidden)) {
    await phone.click('#save-to-disk');
  }
  await (await phone.$('#file')).uploadFile(damaged);
  await phone.waitForSelector('#decompress:not([disabled])', { timeout: TIME_LIMIT_MS });
  await phone.click('#decompress');
  await phone.waitForSelector('#partial:not([hidden])', { timeout: TIME_LIMIT_MS });
  const salvage = await phone.evaluate(() => {
    const box = document.activeElement.getBoundingClientRect();
    return { id: document.activeElement.id, inSight: box.top >= 0 && box.bottom <= window.innerHeight };
  });
  assert.deepEqual(salvage, { id: 'partial', inSight: true }, 'the salvage on a phone');
  await phone.screenshot({ path: join(screenshots, 'phone-fault.png') });
  console.log(`page in ${await browser.version()}: ${compressed.bytes.length}-byte stream, ` +
              `${restored.bytes.length} bytes back, ${salvaged.bytes.length} salvaged`);
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
