// The web page in Debian's chromium, headless: a RAW file with a mask plane
// added through the file chooser is listed with the size of its name and
// previewed (its pixels as RGB565 expands them, its mask plane black and
// white), and Convert downloads exactly the bytes that pelmaro-convert
// writes for it (the golden case below). A file whose size is unknown fails
// with its name and the converter's message. A table of conversions (a PNG,
// a BMP, two RAW files at once) gives the bytes of their golden cases; a
// file of another type is refused, Up and Remove move through the list. The
// page asks for nothing outside its own origin.
//
// Usage: node page-test.mjs --page <folder> --server <serve.py> --golden <tests/data/golden>
//                           [--chromium /usr/bin/chromium]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { argument, caseOutputs, startServer, storedFiles } from './helpers.mjs';

const pageFolder = argument('page');
const serveScript = argument('server');
const golden = argument('golden');
const chromiumPath = argument('chromium', '/usr/bin/chromium');

// The case of cases.txt that converts the input with no option: its outputs.
const rawName = 'art(13x7).raw';
const goldenCase = 'bmp-with-mask';
const expectedOutputs = ['art(13x7).BMP', 'art(13x7)_mask.BMP'];
const rawPath = path.join(golden, 'inputs', rawName);

// Conversions through the page: the files chosen, and for each the golden
// case that converts it alone; one output is downloaded as it is, several in
// one zip archive.
const conversions = [
  { inputs: ['rgb.png'], cases: ['raw-rgb'], download: 'rgb.RAW' },
  { inputs: ['plain.bmp'], cases: ['raw-bmp'], download: 'plain.RAW' },
  // The mask file is listed too, so it is converted as well (no golden case
  // converts it alone); the bitmap takes it as its mask all the same.
  { inputs: ['pic.bmp', 'pic_mask.bmp'], cases: ['raw-bmp-mask-file', null],
    unchecked: ['pic_mask.RAW'], download: 'converted.zip' },
  // Last: the list the checks after the table start from.
  { inputs: ['art(13x7).raw', 'plain(17x5).raw'], cases: ['bmp-with-mask', 'bmp-without-mask'],
    download: 'converted.zip' },
];

// The picture of a RAW file (big-endian RGB565 words, then the mask plane)
// as the engine expands it: each channel shifted up, the low bits clear; a
// set mask bit black, a clear one white.
function expectedPixels(bytes, width, height) {
  const image = [];
  const mask = [];
  for (let i = 0; i < width * height; ++i) {
    const word = bytes[2 * i] << 8 | bytes[2 * i + 1];
    image.push([(word >> 11 & 31) << 3, (word >> 5 & 63) << 2, (word & 31) << 3]);
    const bit = bytes[2 * width * height + (i >> 3)] >> (7 - (i & 7)) & 1;
    mask.push(bit ? [0, 0, 0] : [255, 255, 255]);
  }
  return { image, mask };
}

const { server, origin } = await startServer(serveScript, pageFolder);
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
const scratch = mkdtempSync(path.join(tmpdir(), 'pelmaro-page-'));
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const requested = [];
  context.on('request', (request) => requested.push(request.url()));
  const failed = [];
  context.on('response', (response) => {
    if (response.status() >= 400)
      failed.push(`${response.status()} ${response.url()}`);
  });
  const page = await context.newPage();
  // Uncaught errors, and the console's errors (a refusal by the page's
  // Content-Security-Policy among them).
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error')
      pageErrors.push(message.text());
  });
  const chooseFiles = async (files) => {
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: 'Add file(s)...' }).click(),
    ]);
    await chooser.setFiles(files);
  };
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');
  assert.match(await page.title(), /^Pelmaro v\d+\.\d+$/);

  // The page's own policy: its origin alone, WebAssembly compiled, nothing
  // evaluated from text nor inline.
  const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
  assert.match(policy, /(^|; )default-src 'self'(;|$)/);
  assert.match(policy, /(^|; )script-src 'self' 'wasm-unsafe-eval'(;|$)/);
  assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*|https?:/);

  // The manifest and the icons it names are served.
  const icons = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const manifest = await (await fetch(link.href)).json();
    return Promise.all(manifest.icons.map(async (icon) => {
      const response = await fetch(new URL(icon.src, link.href));
      return [icon.src, response.status, response.headers.get('content-type')];
    }));
  });
  assert.ok(icons.length > 0);
  for (const [src, code, type] of icons) {
    assert.equal(code, 200, src);
    assert.match(type, /^image\//, src);
  }

  // Every control has its name.
  for (const name of ['Add file(s)...', 'Remove', 'Clear list', 'Convert'])
    await page.getByRole('button', { name, exact: true }).waitFor();
  for (const name of ['Image', 'Mask'])
    await page.getByRole('img', { name, exact: true }).waitFor({ state: 'attached' });
  await page.getByRole('checkbox', { name: /Get size from filename/ }).waitFor();
  await page.getByRole('button', { name: 'About' }).click();
  const about = page.getByRole('dialog', { name: 'Information' });
  await about.waitFor();
  assert.match(await about.textContent(), /Converts pictures between RGB565 RAW images/);
  await about.getByRole('button', { name: 'OK' }).click();
  await about.waitFor({ state: 'hidden' });
  assert.deepEqual(await page.getByRole('columnheader').allTextContents(), ['Filename', 'Size']);

  // Add the file through the chooser.
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Add file(s)...' }).click(),
  ]);
  assert.ok(chooser.isMultiple(), 'the chooser takes several files');
  await chooser.setFiles(rawPath);
  const row = page.locator('#file-rows tr');
  await row.first().waitFor();
  assert.deepEqual(await row.locator('td').allTextContents(), [rawName, '13x7']);
  await page.waitForFunction(() => document.getElementById('mask-view').width === 13);
  assert.equal(await page.locator('#width-value').textContent(), '13');
  assert.equal(await page.locator('#height-value').textContent(), '7');
  assert.equal(await page.locator('#type-value').textContent(), 'RAW');

  // The views hold the file's picture and mask plane.
  const drawn = await page.evaluate(() => Object.fromEntries(['image-view', 'mask-view'].map((id) => {
    const canvas = document.getElementById(id);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pixels = [];
    for (let i = 0; i < data.length; i += 4)
      pixels.push([data[i], data[i + 1], data[i + 2], data[i + 3]]);
    return [id, { width: canvas.width, height: canvas.height, pixels }];
  })));
  const expected = expectedPixels(readFileSync(rawPath), 13, 7);
  for (const [id, want] of [['image-view', expected.image], ['mask-view', expected.mask]]) {
    assert.equal(drawn[id].width, 13, id);
    assert.equal(drawn[id].height, 7, id);
    assert.deepEqual(drawn[id].pixels, want.map((rgb) => [...rgb, 255]), id);
  }
  assert.ok(new Set(expected.image.map(String)).size > 2, 'the fixture has several colours');
  assert.ok(new Set(expected.mask.map(String)).size === 2, 'the fixture has both mask colours');

  // Convert: one input, two outputs, one zip download of both.
  const outputs = caseOutputs(golden, goldenCase, rawName).map(([name]) => name);
  assert.deepEqual(outputs, expectedOutputs);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Convert' }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'art(13x7).zip');
  const archivePath = path.join(scratch, 'download.zip');
  await download.saveAs(archivePath);
  const files = storedFiles(readFileSync(archivePath));
  assert.deepEqual([...files.keys()], outputs);
  for (const name of outputs) {
    const want = readFileSync(path.join(golden, 'expected', goldenCase, name));
    assert.ok(Buffer.compare(files.get(name), want) === 0, `${name}: bytes differ from the golden file`);
  }
  await page.waitForFunction(() => /^Converted 1 file in \d+ ms$/.test(
    document.querySelector('[role="status"]').textContent));

  // A file whose name gives no size: the list says so, Convert refuses it
  // with the window's message, and nothing is downloaded.
  await page.getByRole('button', { name: 'Clear list' }).click();
  assert.equal(await row.count(), 0);
  assert.equal(await page.locator('#type-value').textContent(), 'None');
  const unsized = path.join(scratch, 'unsized.raw');
  writeFileSync(unsized, Buffer.alloc(8));
  await chooseFiles(unsized);
  await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 1);
  assert.deepEqual(await row.locator('td').allTextContents(), ['unsized.raw', 'Unknown']);
  let downloaded = false;
  page.on('download', () => { downloaded = true; });
  await page.getByRole('button', { name: 'Convert' }).click();
  await page.waitForFunction(() => document.querySelector('[role="status"]').textContent !== '');
  assert.equal(await page.getByRole('status').textContent(), 'Cannot convert "unsized.raw": its size is unknown');
  assert.equal(downloaded, false);

  // Each conversion of the table gives the bytes of its golden cases.
  for (const { inputs, cases, unchecked = [], download: downloadName } of conversions) {
    await page.getByRole('button', { name: 'Clear list' }).click();
    await chooseFiles(inputs.map((name) => path.join(golden, 'inputs', name)));
    await page.waitForFunction((count) => document.querySelectorAll('#file-rows tr').length === count,
                               inputs.length);
    const [converted] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Convert' }).click(),
    ]);
    assert.equal(converted.suggestedFilename(), downloadName);
    const saved = path.join(scratch, downloadName);
    await converted.saveAs(saved);
    const expectedFiles = inputs.flatMap((input, i) => cases[i]
      ? caseOutputs(golden, cases[i], input)
      : unchecked.map((name) => [name, null]));
    const got = downloadName.endsWith('.zip')
      ? storedFiles(readFileSync(saved))
      : new Map([[downloadName, readFileSync(saved)]]);
    assert.deepEqual([...got.keys()], expectedFiles.map(([name]) => name), inputs.join(' '));
    for (const [name, file] of expectedFiles)
      assert.ok(file === null || Buffer.compare(got.get(name), readFileSync(file)) === 0,
                `${name}: bytes differ from the golden file`);
    if (inputs.length === 1 && inputs[0].endsWith('.bmp'))
      assert.ok(await page.getByText('Mask [filename]_mask.bmp not found.').isVisible(),
                'a bitmap without its mask file says so');
    if (inputs[0] === 'pic.bmp') {
      // The bitmap's row shows its mask file in the Mask view.
      await page.locator('#file-rows tr').first().click();
      await page.waitForFunction(() => document.getElementById('mask-view').width === 13);
      assert.equal(await page.getByText('Mask [filename]_mask.bmp not found.').isVisible(), false);
    }
    const files = inputs.length === 1 ? 'file' : 'files';
    await page.waitForFunction((pattern) => new RegExp(pattern).test(
      document.querySelector('[role="status"]').textContent), `^Converted ${inputs.length} ${files} in \\d+ ms$`);
  }

  // A file of another type than the list's is refused, the list kept.
  await chooseFiles(path.join(golden, 'inputs', 'plain.bmp'));
  await page.waitForFunction(() => document.querySelector('[role="status"]').textContent ===
                             'Cannot add files with different extensions!');
  assert.equal(await row.count(), 2);
  assert.equal(await page.locator('#type-value').textContent(), 'RAW');

  // The last added is the current row; Up moves to the one above and shows
  // it, and Remove takes it, showing the one left.
  assert.equal(await page.locator('#file-rows tr[aria-selected="true"] td').first().textContent(),
               'plain(17x5).raw');
  await page.locator('#file-rows tr[aria-selected="true"]').focus();
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction(() => document.getElementById('width-value').textContent === '13');
  assert.equal(await page.locator('#file-rows tr[aria-selected="true"] td').first().textContent(), rawName);
  await page.getByRole('button', { name: 'Remove' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 1);
  assert.deepEqual(await row.locator('td').allTextContents(), ['plain(17x5).raw', '17x5']);
  await page.waitForFunction(() => document.getElementById('width-value').textContent === '17');
  assert.equal(await page.locator('#height-value').textContent(), '5');
  assert.equal(await page.locator('#type-value').textContent(), 'RAW');

  // Everything came from the page's own origin, the engine's WebAssembly too.
  const outside = requested.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:'));
  assert.deepEqual(outside, []);
  assert.ok(requested.some((url) => url.endsWith('/pelmaro-engine.wasm')), 'the engine was fetched');
  assert.deepEqual(pageErrors, []);
  assert.deepEqual(failed, []);
  console.log(`web page: ${requested.length} requests, all from ${origin}`);
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
