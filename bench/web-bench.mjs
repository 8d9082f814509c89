// The web page against pelmaro-convert on the same files, in one run: the
// page (headless chromium, timed from Convert, once the first file's preview
// is drawn, to its download) and the native converter (timed from start to
// exit). Prints each time and their ratio, and the page engine's WebAssembly
// memory.
//   one 4096 x 4096 RAW file with its mask plane into bitmaps
//   1,000 bitmaps of 176 x 220 with their mask files into RAW files
// Usage: node web-bench.mjs <build-web> <pelmaro-convert> <serve.py> [chromium]
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

const [buildWeb, converter, serveScript, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
const require = createRequire(path.resolve(buildWeb, 'web-test', 'package.json'));
const { chromium } = require('playwright-core');

function rawPicture(width, height, seed) {
  const raw = Buffer.alloc(2 * width * height + Math.ceil(width * height / 8));
  for (let i = 0; i < width * height; ++i)
    raw.writeUInt16BE((i * 2654435761 + seed * 40503 >>> 13) & 0xffff, 2 * i);
  for (let i = 2 * width * height; i < raw.length; ++i)
    raw[i] = (i * 151 + seed >> 3) & 0xff;
  return raw;
}

function native(args, cwd) {
  const started = process.hrtime.bigint();
  const run = spawnSync(converter, args, { cwd, stdio: ['ignore', 'ignore', 'inherit'] });
  if (run.status !== 0)
    throw new Error(`${converter} failed (${run.status})`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const scratch = mkdtempSync(path.join(tmpdir(), 'pelmaro-web-bench-'));
const server = spawn('python3', [serveScript, path.join(buildWeb, 'web'), '--port', '0', '--quiet'],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
try {
  const line = await new Promise((resolve) => createInterface({ input: server.stdout }).once('line', resolve));
  const origin = line.match(/(http:\/\/127\.0\.0\.1:\d+)\//)[1];

  // The inputs: the large RAW file; 1,000 small RAW files made into bitmaps
  // with mask files by the converter (not timed).
  const large = path.join(scratch, 'large');
  const small = path.join(scratch, 'small');
  for (const folder of [large, small, path.join(scratch, 'out-large'), path.join(scratch, 'out-small')])
    mkdirSync(folder);
  writeFileSync(path.join(large, 'large(4096x4096).raw'), rawPicture(4096, 4096, 1));
  const made = path.join(scratch, 'made');
  mkdirSync(made);
  for (let i = 0; i < 1000; ++i)
    writeFileSync(path.join(made, `icon${String(i).padStart(4, '0')}(176x220).raw`), rawPicture(176, 220, i));
  native(['-o', small, ...readdirSync(made)], made);
  const bitmaps = readdirSync(small).sort();

  const cases = [
    { title: '1 RAW 4096x4096 with mask -> BMP', folder: large, files: ['large(4096x4096).raw'],
      out: path.join(scratch, 'out-large') },
    { title: `${bitmaps.length / 2} BMP 176x220 with mask files -> RAW`, folder: small, files: bitmaps,
      out: path.join(scratch, 'out-small') },
  ];
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');
  console.log(`processors seen by the page: ${await page.evaluate(() => navigator.hardwareConcurrency)}`);
  for (const { title, folder, files, out } of cases) {
    const nativeMs = native(['-o', out, ...files], folder);
    await page.getByRole('button', { name: 'Clear list' }).click();
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: 'Add file(s)...' }).click(),
    ]);
    await chooser.setFiles(files.map((name) => path.join(folder, name)));
    await page.waitForFunction((n) => document.querySelectorAll('#file-rows tr').length === n &&
                               !document.getElementById('convert').disabled, files.length, { timeout: 600_000 });
    // As someone would: the first file's preview drawn before Convert.
    await page.waitForFunction(() => document.getElementById('width-value').textContent !== '0',
                               null, { timeout: 600_000 });
    const started = process.hrtime.bigint();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 600_000 }),
      page.getByRole('button', { name: 'Convert', exact: true }).click(),
    ]);
    const pageMs = Number(process.hrtime.bigint() - started) / 1e6;
    await download.saveAs(path.join(scratch, 'download'));
    const engines = await page.evaluate(() => document.documentElement.dataset.engines);
    const memory = Number(await page.evaluate(() => document.documentElement.dataset.engineMemory));
    console.log(`${title}: page ${pageMs.toFixed(0)} ms (${engines} engines, engine memory ` +
                `${(memory / 1048576).toFixed(1)} MiB), native ${nativeMs.toFixed(0)} ms, ` +
                `page/native ${(pageMs / nativeMs).toFixed(2)}`);
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
