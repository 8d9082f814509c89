// The web page's looks and keyboard in Debian's chromium, headless: at a
// desktop's 1280 x 800 and phones' 390 x 844 and 320 x 568, light and dark, nothing is
// wider than the screen, no two controls overlap, no text is cut off and
// every text stands out from what is behind it; every control is a stop of
// the Tab key with its accessible name, and the list is worked by the keys.
// With --screenshot <file.png> it also writes the page at 1280 x 800 with a
// RAW picture and its mask previewed.
//
// Usage: node looks-test.mjs --page <folder> --server <serve.py> --golden <tests/data/golden>
//                            [--chromium /usr/bin/chromium] [--screenshot <file.png>]
import assert from 'node:assert/strict';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { argument, startServer } from './helpers.mjs';

const pageFolder = argument('page');
const serveScript = argument('server');
const golden = argument('golden');
const chromiumPath = argument('chromium', '/usr/bin/chromium');
const screenshot = argument('screenshot', '');
const input = (name) => path.join(golden, 'inputs', name);

const { server, origin } = await startServer(serveScript, pageFolder);
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
const pageErrors = [];

// A page of the given size and colour scheme with two RAW files listed, the
// last (a picture with its mask plane) previewed.
async function openPage(viewport, colorScheme) {
  const context = await browser.newContext({ viewport, colorScheme });
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error')
      pageErrors.push(message.text());
  });
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Add file(s)...' }).click(),
  ]);
  await chooser.setFiles([input('plain(17x5).raw'), input('art(13x7).raw')]);
  await page.waitForFunction(() => document.getElementById('mask-view').width === 13 &&
                                   document.getElementById('image-view').width === 13);
  return page;
}

// What is wrong with the page's looks as it is drawn now, one line each.
function looksFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const describe = (element) => element.id ? `#${element.id}`
      : `${element.tagName.toLowerCase()} "${element.textContent.trim().replace(/\s+/g, ' ').slice(0, 30)}"`;
    const visible = (element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    };

    if (document.documentElement.scrollWidth > window.innerWidth)
      faults.push(`the page is ${document.documentElement.scrollWidth} pixels wide in ${window.innerWidth}`);

    // Every control and text block inside the screen's width.
    const blocks = [...document.querySelectorAll(
      'h1, button, select, input, label, legend, th, td, figcaption, canvas, .view, dt, dd, #status')].filter(visible);
    for (const element of blocks) {
      const box = element.getBoundingClientRect();
      if (box.left < 0 || box.right > window.innerWidth)
        faults.push(`${describe(element)} reaches outside the screen (${box.left}..${box.right})`);
    }

    // No two controls overlap, but for one inside the other (a box in its label).
    const controls = [...document.querySelectorAll(
      'h1, button, select, input, .options label, .size-choice, figure, dl, #file-list')].filter(visible);
    for (const [i, a] of controls.entries()) {
      for (const b of controls.slice(i + 1)) {
        if (a.contains(b) || b.contains(a))
          continue;
        const p = a.getBoundingClientRect();
        const q = b.getBoundingClientRect();
        if (p.left < q.right - 0.5 && q.left < p.right - 0.5 && p.top < q.bottom - 0.5 && q.top < p.bottom - 0.5)
          faults.push(`${describe(a)} overlaps ${describe(b)}`);
      }
    }

    // No text cut off; the list's cells may end in an ellipsis, by design.
    for (const element of document.querySelectorAll('h1, button, label, legend, figcaption, dt, dd, th'))
      if (visible(element) && (element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1))
        faults.push(`${describe(element)} is cut off`);

    // Each text against the colour behind it: a contrast ratio of 4.5 at least.
    const rgba = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return { r, g, b, a };
    };
    const luminance = ({ r, g, b }) => {
      const linear = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const behind = (element) => {
      for (let at = element; at; at = at.parentElement) {
        const colour = rgba(getComputedStyle(at).backgroundColor);
        if (colour.a > 0.5)
          return colour;
      }
      return rgba(getComputedStyle(document.body).backgroundColor);
    };
    const texts = [...document.querySelectorAll('body *')].filter((element) => visible(element) &&
      ([...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '') ||
       (['INPUT', 'SELECT'].includes(element.tagName) && element.type !== 'checkbox' && element.value !== '')));
    for (const element of texts) {
      const [light, dark] = [luminance(rgba(getComputedStyle(element).color)), luminance(behind(element))]
        .sort((x, y) => y - x);
      const ratio = (light + 0.05) / (dark + 0.05);
      if (ratio < 4.5)
        faults.push(`${describe(element)}: contrast ${ratio.toFixed(2)}`);
    }
    return faults;
  });
}

try {
  // --- Looks -----------------------------------------------------------------
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }, { width: 320, height: 568 }]) {
    for (const colorScheme of ['light', 'dark']) {
      const what = `${viewport.width} x ${viewport.height}, ${colorScheme}`;
      const page = await openPage(viewport, colorScheme);
      assert.equal(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches),
                   colorScheme === 'dark', what);
      assert.deepEqual(await looksFaults(page), [], what);
      // The status line with an error and the notice of a missing mask file
      // fit as well; the list's menu lies inside the screen.
      await page.getByRole('button', { name: 'Clear list' }).click();
      const [chooser] = await Promise.all([
        page.waitForEvent('filechooser'),
        page.getByRole('button', { name: 'Add file(s)...' }).click(),
      ]);
      await chooser.setFiles([input('plain.bmp')]);
      await page.getByText('Mask [filename]_mask.bmp not found.').waitFor();
      await page.getByRole('status').evaluate((line) => {
        line.textContent = 'a picture with a long name, longer than the line is wide(176x220).raw: Read beyond end of file';
      });
      assert.deepEqual(await looksFaults(page), [], `${what}, a bitmap without its mask file`);
      await page.locator('#file-rows tr').first().click({ button: 'right', position: { x: 250, y: 5 } });
      const menu = page.getByRole('menu', { name: 'File list' });
      await menu.waitFor();
      const box = await menu.boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
                `${what}: the menu inside the screen`);
      await page.context().close();
    }
  }

  // --- Keyboard --------------------------------------------------------------
  {
    const page = await openPage({ width: 1280, height: 800 });
    // Every stop of the Tab key in turn, found by its role and accessible name.
    const stops = [
      ['row', 'art(13x7).raw 13x7'],
      ['button', 'Add file(s)...'], ['button', 'Size...'], ['button', 'Remove'], ['button', 'Clear list'],
      ['button', 'Open folder...'], ['checkbox', 'Get size from filename Mask: *(WxH)*.raw'],
      ['combobox', 'Format'], ['combobox', 'Byte order'], ['combobox', 'Pixel format'],
      ['spinbutton', 'Alpha threshold'], ['textbox', 'Background'], ['checkbox', 'Dither'],
      ['checkbox', 'Mask rows'], ['checkbox', 'No mask'], ['checkbox', 'Words'], ['checkbox', 'Swapped bytes'],
      ['button', 'Convert'], ['button', 'About'],
    ];
    // From the page's title, where a click puts the start of the Tab keys.
    await page.locator('h1').click();
    for (const [role, name] of stops) {
      await page.keyboard.press('Tab');
      assert.equal(await page.getByRole(role, { name, exact: true })
        .evaluate((element) => element === document.activeElement), true, `Tab to ${role} "${name}"`);
    }
    // About opens its box by Enter, with OK to close it; Escape closes it too,
    // and the focus is back on About.
    const about = page.getByRole('dialog', { name: 'Information' });
    for (const key of ['Enter', 'Escape']) {
      await page.keyboard.press('Enter');
      await about.waitFor();
      assert.equal(await about.getByRole('button', { name: 'OK' })
        .evaluate((element) => element === document.activeElement), true, 'OK in the box');
      await page.keyboard.press(key);
      await about.waitFor({ state: 'hidden' });
      assert.equal(await page.getByRole('button', { name: 'About' })
        .evaluate((element) => element === document.activeElement), true, `About again after ${key}`);
    }
    // Past the last, focus leaves the page's controls: none is left out.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.closest('main') === null ||
                                           document.activeElement === document.body), true, 'after About');

    // The list by its keys: Home, End, Up and Down move the current row,
    // which previews its entry and keeps the focus.
    await page.locator('#file-rows tr[aria-selected="true"]').focus();
    const current = () => page.evaluate(() => [document.activeElement.cells?.[0].textContent,
                                               document.querySelector('#file-rows tr[aria-selected="true"] td').textContent]);
    assert.deepEqual(await current(), ['art(13x7).raw', 'art(13x7).raw']);
    for (const [key, row, width] of [['Home', 'plain(17x5).raw', '17'], ['End', 'art(13x7).raw', '13'],
                                     ['ArrowUp', 'plain(17x5).raw', '17'], ['ArrowUp', 'plain(17x5).raw', '17'],
                                     ['ArrowDown', 'art(13x7).raw', '13']]) {
      await page.keyboard.press(key);
      assert.deepEqual(await current(), [row, row], key);
      await page.waitForFunction((want) => document.getElementById('width-value').textContent === want, width);
    }
    // Remove from the list's menu keeps the focus in the list, on the row
    // that is current now; the emptied list is its own stop.
    const menu = page.getByRole('menu', { name: 'File list' });
    for (const left of ['plain(17x5).raw', undefined]) {
      await page.keyboard.press('Shift+F10');
      await menu.waitFor();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForFunction((n) => document.querySelectorAll('#file-rows tr').length === n, left ? 1 : 0);
      await page.waitForFunction(() => !document.getElementById('convert').disabled);
      assert.equal(await page.evaluate(() => document.activeElement.cells?.[0].textContent), left, 'after Remove');
    }
    assert.equal(await page.getByRole('grid', { name: 'Files' })
      .evaluate((element) => element === document.activeElement), true, 'the empty list');
    await page.context().close();
  }

  // --- The picture of the page ---------------------------------------------------
  {
    const page = await openPage({ width: 1280, height: 800 }, 'light');
    // The picture and its mask drawn whole, each pixel a square.
    const views = await page.evaluate(() => ['image-view', 'mask-view'].map((id) => {
      const canvas = document.getElementById(id);
      const box = canvas.getBoundingClientRect();
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return { shown: [box.width / canvas.width, box.height / canvas.height], opaque: data.every((v, i) => i % 4 !== 3 || v === 255) };
    }));
    for (const view of views) {
      assert.ok(view.shown[0] > 1 && view.shown[0] === view.shown[1] && Number.isInteger(view.shown[0]),
                `enlarged by a whole factor: ${view.shown}`);
      assert.equal(view.opaque, true);
    }
    if (screenshot !== '') {
      await page.screenshot({ path: screenshot });
      console.log(`web page: picture written to ${screenshot}`);
    }
    await page.context().close();
  }

  assert.deepEqual(pageErrors, []);
  console.log('web page: looks at three sizes, light and dark, and the keyboard checked');
} finally {
  await browser.close();
  server.kill();
}
