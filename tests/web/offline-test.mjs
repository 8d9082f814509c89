// The page offline, in Debian's chromium, headless: once its service worker
// controls the page, the network cut and the server stopped, the page reloads
// from the worker's cache and converts a RAW file to the golden bytes. Every
// request stays within the page's origin.
//
// Usage: node offline-test.mjs --page <folder> --server <serve.py> --golden <tests/data/golden>
//                              [--chromium /usr/bin/chromium]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { argument, caseOutputs, downloadedFiles, pageActions, startServer } from './helpers.mjs';

const pageFolder = argument('page');
const golden = argument('golden');
const { server, origin } = await startServer(argument('server'), pageFolder);
const browser = await chromium.launch({ executablePath: argument('chromium', '/usr/bin/chromium'),
                                        headless: true });
const scratch = mkdtempSync(path.join(tmpdir(), 'pelmaro-offline-'));
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const requested = [];
  context.on('request', (request) => requested.push(request.url()));
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');
  await page.waitForSelector('html[data-offline="ready"]');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

  // The cache holds every file of the page's folder.
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const urls = [];
    for (const name of names)
      for (const request of await (await caches.open(name)).keys())
        urls.push(new URL(request.url).pathname);
    return { names, urls };
  });
  assert.equal(kept.names.length, 1);
  assert.match(kept.names[0], /^pelmaro-\d+\.\d+\.\d+-[0-9a-f]{16}$/);
  const files = readdirSync(pageFolder).filter((name) => name !== 'service-worker.js');
  for (const file of files)
    assert.ok(kept.urls.includes(`/${file}`), `${file} is kept`);

  // No network: the browser's cut, and the server gone.
  await context.setOffline(true);
  server.kill();
  await new Promise((resolve) => server.once('exit', resolve));
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(await page.evaluate(() => navigator.onLine), false);

  const act = pageActions(page);
  const rawName = 'art(13x7).raw';
  await act.choose(path.join(golden, 'inputs', rawName));
  await act.rowsAre(1);
  const got = downloadedFiles(await act.convert(scratch));
  const expected = caseOutputs(golden, 'bmp-with-mask', rawName);
  assert.deepEqual([...got.keys()], expected.map(([name]) => name));
  for (const [name, file] of expected)
    assert.ok(got.get(name).equals(readFileSync(file)), `${name}: golden bytes offline`);
  await act.statusMatches(/^Converted 1 file in \d+ ms$/);

  const outside = requested.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:'));
  assert.deepEqual(outside, []);
  assert.deepEqual(pageErrors, []);
  console.log(`offline: ${kept.urls.length} files kept, converted with the server stopped`);
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
