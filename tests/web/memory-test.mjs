// A large picture in the page, in Debian's chromium, headless: a 4096 x 4096
// RAW file with its mask plane (32 MiB of pixels, 2 MiB of mask, made here)
// converts to its two bitmaps while the engine's WebAssembly memory stays
// under 64 MiB: the input is read from its File a piece at a time and the
// outputs are kept outside that memory. The bitmaps are those the converter
// writes, computed here (and checked first on the golden case of a small
// file).
//
// Usage: node memory-test.mjs --page <folder> --server <serve.py> --golden <tests/data/golden>
//                             [--chromium /usr/bin/chromium]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { argument, caseOutputs, downloadedFiles, pageActions, startServer } from './helpers.mjs';

const golden = argument('golden');
const memoryLimit = 64 * 1024 * 1024;

// The 24-bit bottom-up bitmaps of a RAW file's picture (each channel shifted
// up, the low bits clear) and mask plane (a set bit black, a clear one white).
function expectedBitmaps(raw, width, height) {
  const stride = (width * 3 + 3) & ~3;
  const header = Buffer.alloc(54);
  header.write('BM', 0, 'latin1');
  header.writeUInt32LE(54 + stride * height, 2);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(width, 18);
  header.writeInt32LE(height, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  header.writeUInt32LE(stride * height, 34);
  header.writeUInt32LE(3780, 38);
  header.writeUInt32LE(3780, 42);
  const image = Buffer.alloc(54 + stride * height);
  const mask = Buffer.alloc(54 + stride * height);
  header.copy(image);
  header.copy(mask);
  const maskStart = 2 * width * height;
  for (let y = 0; y < height; ++y) {
    let at = 54 + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x, at += 3) {
      const i = y * width + x;
      const word = raw[2 * i] << 8 | raw[2 * i + 1];
      image[at] = (word & 31) << 3;
      image[at + 1] = (word >> 5 & 63) << 2;
      image[at + 2] = (word >> 11 & 31) << 3;
      const level = (raw[maskStart + (i >> 3)] >> (7 - (i & 7)) & 1) ? 0 : 255;
      mask.fill(level, at, at + 3);
    }
  }
  return { image, mask };
}

// The computation holds for the golden case.
{
  const [[imageName, imagePath], [maskName, maskPath]] =
    caseOutputs(golden, 'bmp-with-mask', 'art(13x7).raw');
  const small = expectedBitmaps(readFileSync(path.join(golden, 'inputs', 'art(13x7).raw')), 13, 7);
  assert.ok(small.image.equals(readFileSync(imagePath)), imageName);
  assert.ok(small.mask.equals(readFileSync(maskPath)), maskName);
}

const side = 4096;
const name = `large(${side}x${side}).raw`;
const raw = Buffer.alloc(2 * side * side + side * side / 8);
for (let i = 0; i < side * side; ++i) {
  const x = i % side;
  const y = (i - x) / side;
  raw.writeUInt16BE((x * 37 + y * 101 + (x * y >> 5)) & 0xffff, 2 * i);
}
for (let i = 2 * side * side; i < raw.length; ++i)
  raw[i] = (i * 151 >> 3) & 0xff;

const { server, origin } = await startServer(argument('server'), argument('page'));
const browser = await chromium.launch({ executablePath: argument('chromium', '/usr/bin/chromium'),
                                        headless: true });
const scratch = mkdtempSync(path.join(tmpdir(), 'pelmaro-memory-'));
try {
  writeFileSync(path.join(scratch, name), raw);
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  const act = pageActions(page);
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');
  await act.choose(path.join(scratch, name));
  await act.rowsAre(1);
  assert.deepEqual(await page.locator('#file-rows tr td').allTextContents(), [name, `${side}x${side}`]);
  const got = downloadedFiles(await act.convert(scratch));
  await act.statusMatches(/^Converted 1 file in \d+ ms$/);

  const memory = Number(await page.evaluate(() => document.documentElement.dataset.engineMemory));
  assert.ok(memory > 0, 'the engine tells its memory');
  assert.ok(memory < memoryLimit, `the engine's memory: ${memory} bytes`);

  const stem = path.parse(name).name;
  assert.deepEqual([...got.keys()], [`${stem}.BMP`, `${stem}_mask.BMP`]);
  const want = expectedBitmaps(raw, side, side);
  for (const [output, bytes] of [[`${stem}.BMP`, want.image], [`${stem}_mask.BMP`, want.mask]]) {
    const written = got.get(output);
    assert.equal(written.length, bytes.length, `${output}: length`);
    assert.ok(written.subarray(0, 54).equals(bytes.subarray(0, 54)), `${output}: header`);
    assert.ok(written.equals(bytes), `${output}: pixels`);
  }
  assert.deepEqual(pageErrors, []);
  console.log(`memory: ${side}x${side} with mask converted, engine memory ${memory} bytes`);
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
