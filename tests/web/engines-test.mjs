// The page's engines in Debian's chromium, headless: a batch is shared out
// among several Web Workers (three processors claimed) and gives, in the order
// of its files, the bytes of their golden cases: RAW files with and without
// mask planes, bitmaps with a mask file, PNG pictures. A bad file among them
// fails alone. Bad inputs (a truncated RAW file, one whose size does not fit
// it, an empty one, files that are no pictures) each give the converter's
// message after the file's name in the status line (or, for a bitmap whose
// size cannot be read, the window's refusal when it is added), and the next
// conversion of a good file is right.
//
// Usage: node engines-test.mjs --page <folder> --server <serve.py> --golden <tests/data/golden>
//                              [--chromium /usr/bin/chromium]
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { argument, caseOutputs, downloadedFiles, pageActions, startServer } from './helpers.mjs';

const pageFolder = argument('page');
const golden = argument('golden');
const { server, origin } = await startServer(argument('server'), pageFolder);
const browser = await chromium.launch({ executablePath: argument('chromium', '/usr/bin/chromium'),
                                        headless: true });
const scratch = mkdtempSync(path.join(tmpdir(), 'pelmaro-engines-'));
const input = (name) => path.join(golden, 'inputs', name);

// Bad files, written into the scratch folder: the message pelmaro-convert
// prints after "<file>: " for each.
const artBytes = readFileSync(input('art(13x7).raw'));
const badFiles = [
  { name: 'cut(13x7).raw', bytes: artBytes.subarray(0, 100), message: 'Read beyond end of file' },
  { name: 'wide(40x40).raw', bytes: artBytes, message: 'Read beyond end of file' },
  { name: 'empty(13x7).raw', bytes: Buffer.alloc(0), message: 'Read beyond end of file' },
  { name: 'text.png', bytes: Buffer.from('no picture here\n'),
    message: 'Picture is not valid: Unsupported image format' },
  { name: 'cut.png', bytes: readFileSync(input('rgb.png')).subarray(0, 10),
    message: 'Picture is not valid: Unable to read image data' },
  { name: 'cut.bmp', bytes: readFileSync(input('pic.bmp')).subarray(0, 70), message: 'Bitmap image is not valid' },
  // Refused when added, as the window refuses them: no size can be read.
  { name: 'text.bmp', bytes: Buffer.from('no picture here either\n'),
    message: 'Cannot read the size of "text.bmp": the file is too short to be a bitmap' },
  { name: 'empty.bmp', bytes: Buffer.alloc(0),
    message: 'Cannot read the size of "empty.bmp": the file is too short to be a bitmap' },
];
for (const { name, bytes } of badFiles)
  writeFileSync(path.join(scratch, name), bytes);

// Batches: the files, and the golden case of each (null: a bad file, whose
// message follows its name in the status line).
const batches = [
  { inputs: ['art(13x7).raw', 'cut(13x7).raw', 'plain(17x5).raw', 'art(13x7).raw'],
    cases: ['bmp-with-mask', null, 'bmp-without-mask', 'bmp-with-mask'], copies: { 3: 'copy(13x7).raw' } },
  { inputs: ['pic.bmp', 'plain.bmp', 'pic_mask.bmp'], cases: ['raw-bmp-mask-file', 'raw-bmp', 'pic_mask'] },
  { inputs: ['rgb.png', 'rgba.png', 'grey.png'], cases: ['raw-rgb', 'raw-rgba', 'raw-grey'] },
];

try {
  const context = await browser.newContext({ acceptDownloads: true });
  const requested = [];
  context.on('request', (request) => requested.push(request.url()));
  // Three processors, whatever the machine has, so that a batch of three or
  // more files takes three engines.
  await context.addInitScript(() =>
    Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => 3 }));
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  const act = pageActions(page);
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');

  // A good file after each failure: the golden bytes still.
  const convertGood = async () => {
    await act.clear();
    await act.choose(input('plain(17x5).raw'));
    await act.rowsAre(1);
    const got = downloadedFiles(await act.convert(scratch));
    const [[name, kept]] = caseOutputs(golden, 'bmp-without-mask', 'plain(17x5).raw');
    assert.deepEqual([...got.keys()], [name]);
    assert.ok(got.get(name).equals(readFileSync(kept)), `${name} after a failure`);
    await act.statusMatches(/^Converted 1 file in \d+ ms$/);
  };

  for (const { inputs, cases, copies = {} } of batches) {
    await act.clear();
    const files = inputs.map((name, i) => {
      const bad = badFiles.find((file) => file.name === name);
      if (bad)
        return path.join(scratch, name);
      if (copies[i]) {
        copyFileSync(input(name), path.join(scratch, copies[i]));
        return path.join(scratch, copies[i]);
      }
      return input(name);
    });
    await act.choose(files);
    await act.rowsAre(inputs.length);
    const got = downloadedFiles(await act.convert(scratch));
    assert.equal(await page.evaluate(() => document.documentElement.dataset.engines), '3',
                 `${inputs.join(' ')}: three engines`);
    // The outputs in the order of the files; the bad one has none.
    const expected = inputs.flatMap((name, i) => {
      const listed = path.basename(files[i]);
      if (cases[i] === null || cases[i] === 'pic_mask')
        return cases[i] ? [['pic_mask.RAW', null]] : [];
      return caseOutputs(golden, cases[i], name).map(([output, kept]) =>
        [output.replace(path.parse(name).name, path.parse(listed).name), kept]);
    });
    assert.deepEqual([...got.keys()], expected.map(([name]) => name), inputs.join(' '));
    for (const [name, kept] of expected)
      assert.ok(kept === null || got.get(name).equals(readFileSync(kept)), `${name}: golden bytes`);
    const bad = inputs.filter((_, i) => cases[i] === null);
    const converted = inputs.length - bad.length;
    const lines = [`Converted ${converted} files in \\d+ ms`,
                   ...bad.map((name) => `${name.replace(/[()]/g, '\\$&')}: ${badFiles.find((f) => f.name === name).message}`)];
    await act.statusMatches(new RegExp(`^${lines.join('\n')}$`));
  }
  await convertGood();

  // Each bad file alone: refused when added, or when converted, with the
  // converter's message after its name; then a good file converts right.
  for (const { name, message } of badFiles) {
    await act.clear();
    let downloaded = false;
    const onDownload = () => { downloaded = true; };
    page.on('download', onDownload);
    await act.choose(path.join(scratch, name));
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 1 ||
                               document.querySelector('[role="status"]').textContent !== '');
    if (await page.locator('#file-rows tr').count() === 1)
      await page.getByRole('button', { name: 'Convert', exact: true }).click();
    await page.waitForFunction(() => document.querySelector('[role="status"]').textContent !== '' &&
                               !document.getElementById('convert').disabled);
    assert.equal(await act.status(), `${name}: ${message}`);
    page.off('download', onDownload);
    assert.equal(downloaded, false, `${name}: nothing downloaded`);
    await convertGood();
  }

  const outside = requested.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:'));
  assert.deepEqual(outside, []);
  assert.deepEqual(pageErrors, []);
  console.log(`engines: ${batches.length} batches on three engines, ${badFiles.length} bad files`);
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
