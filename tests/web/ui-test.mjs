// The web page's list commands and options in Debian's chromium, headless:
// Size... gives a RAW file its size, which its conversion uses; the list's
// menu holds the buttons' commands and is worked by the keyboard; Open
// folder... lists a folder's files and writes the outputs beside them; the
// options of pictures give the bytes of the converter's golden cases and are
// kept across a reload.
//
// Usage: node ui-test.mjs --page <folder> --server <serve.py> --golden <tests/data/golden>
//                         --version <the program's version> [--chromium /usr/bin/chromium]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { argument, caseLines, startServer, storedFiles } from './helpers.mjs';

const pageFolder = argument('page');
const serveScript = argument('server');
const golden = argument('golden');
const chromiumPath = argument('chromium', '/usr/bin/chromium');
const input = (name) => path.join(golden, 'inputs', name);
const version = argument('version');
// A kept output; C sources name the converter's version where it says @VERSION@.
const expectedFile = (caseName, name) => Buffer.from(
  readFileSync(path.join(golden, 'expected', caseName, name), 'latin1')
    .replaceAll('pelmaro-convert @VERSION@', `pelmaro-convert ${version}`), 'latin1');

// A case of cases.txt: the words of its run line and the outputs it checks.
function goldenCase(caseName) {
  const body = caseLines(golden, caseName);
  const runs = body.filter((l) => l.startsWith('run '));
  assert.equal(runs.length, 1);
  return {
    run: runs[0].slice(4).split(' '),
    outputs: body.filter((l) => l.startsWith('out ')).map((l) => l.split(' ')[1]),
  };
}

function sameBytes(got, want, what) {
  assert.ok(got !== undefined, `${what}: missing`);
  assert.ok(Buffer.compare(Buffer.from(got), want) === 0, `${what}: bytes differ from the golden file`);
}

const { server, origin } = await startServer(serveScript, pageFolder);
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
const scratch = mkdtempSync(path.join(tmpdir(), 'pelmaro-ui-'));
const pageErrors = [];

// A page in a context of its own (its own storage), ready.
async function openPage(setUp) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error')
      pageErrors.push(message.text());
  });
  if (setUp)
    await setUp(page);
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]');
  return page;
}

async function chooseFiles(page, files, via) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    via ? via() : page.getByRole('button', { name: 'Add file(s)...' }).click(),
  ]);
  await chooser.setFiles(files);
  // Each chosen file listed, the last of them the current row.
  await page.waitForFunction((names) => {
    const listed = [...document.querySelectorAll('#file-rows tr td:first-child')].map((td) => td.textContent);
    const current = document.querySelector('#file-rows tr[aria-selected="true"] td');
    return names.every((name) => listed.includes(name)) && current?.textContent === names[names.length - 1];
  }, files.map((f) => path.basename(f)));
}

// Convert, and the files downloaded: one as it is, several from the zip.
async function convertDownload(page) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Convert' }).click(),
  ]);
  const saved = path.join(scratch, download.suggestedFilename());
  await download.saveAs(saved);
  return download.suggestedFilename().endsWith('.zip')
    ? storedFiles(readFileSync(saved))
    : new Map([[download.suggestedFilename(), readFileSync(saved)]]);
}

const rowTexts = (page) => page.locator('#file-rows tr').evaluateAll((trs) =>
  trs.map((tr) => [...tr.cells].map((td) => td.textContent)));

// Answers the next boxes the page shows with `answers` in turn (null
// cancels), and gives back their texts.
function answerBoxes(page, answers) {
  const texts = [];
  const left = [...answers];
  const handler = async (dialog) => {
    texts.push(dialog.message());
    const answer = left.shift();
    if (answer === null || answer === undefined)
      await dialog.dismiss();
    else
      await dialog.accept(answer);
  };
  page.on('dialog', handler);
  return { texts, done: () => page.off('dialog', handler) };
}

try {
  // --- Size... -------------------------------------------------------------
  {
    const page = await openPage();
    // A RAW file whose name gives no size, and one whose name does.
    const unnamed = path.join(scratch, 'art.raw');
    writeFileSync(unnamed, readFileSync(input('art(13x7).raw')));
    await chooseFiles(page, [unnamed, input('plain(17x5).raw')]);
    assert.deepEqual(await rowTexts(page), [['art.raw', 'Unknown'], ['plain(17x5).raw', '17x5']]);

    // Width, then height, each box with the old value; text that is not a
    // whole number is asked again.
    await page.locator('#file-rows tr').first().click();
    let boxes = answerBoxes(page, ['13', 'seven', '7']);
    await page.getByRole('button', { name: 'Size...' }).click();
    await page.waitForFunction(() => document.querySelector('#file-rows tr td:last-child').textContent === '13x7');
    boxes.done();
    assert.deepEqual(boxes.texts, ['Enter width:\nOld value:0', 'Enter height:\nOld value:0',
                                   'Enter height:\nOld value:0']);
    // The preview takes the new size.
    await page.waitForFunction(() => document.getElementById('mask-view').width === 13);
    assert.equal(await page.locator('#height-value').textContent(), '7');

    // Both boxes cancelled keep a valid size; the old value is shown.
    boxes = answerBoxes(page, [null, null]);
    await page.getByRole('button', { name: 'Size...' }).click();
    await page.waitForFunction(() => !document.getElementById('convert').disabled);
    boxes.done();
    assert.deepEqual(boxes.texts, ['Enter width:\nOld value:13', 'Enter height:\nOld value:7']);
    assert.deepEqual(await rowTexts(page), [['art.raw', '13x7'], ['plain(17x5).raw', '17x5']]);

    // Each entry converted with its own size: the golden bytes of both.
    const got = await convertDownload(page);
    const withMask = goldenCase('bmp-with-mask');
    const without = goldenCase('bmp-without-mask');
    assert.deepEqual([...got.keys()], ['art.BMP', 'art_mask.BMP', ...without.outputs]);
    sameBytes(got.get('art.BMP'), expectedFile('bmp-with-mask', withMask.outputs[0]), 'art.BMP');
    sameBytes(got.get('art_mask.BMP'), expectedFile('bmp-with-mask', withMask.outputs[1]), 'art_mask.BMP');
    sameBytes(got.get(without.outputs[0]), expectedFile('bmp-without-mask', without.outputs[0]), without.outputs[0]);
    await page.waitForFunction(() => /^Converted 2 files in \d+ ms$/.test(document.getElementById('status').textContent));

    // A size given to a named file is the one converted: 17x5 given as 5x17
    // gives a picture of 5 columns.
    await page.locator('#file-rows tr').nth(1).click();
    boxes = answerBoxes(page, ['5', '17']);
    await page.getByRole('button', { name: 'Size...' }).click();
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr')[1].cells[1].textContent === '5x17');
    boxes.done();
    const turned = await convertDownload(page);
    const bitmap = turned.get('plain(17x5).BMP');
    assert.equal(bitmap.readInt32LE(18), 5, 'width of the converted bitmap');
    assert.equal(Math.abs(bitmap.readInt32LE(22)), 17, 'height of the converted bitmap');

    // Added again while "Get size from filename" is ticked, the name's size
    // is the entry's again.
    await chooseFiles(page, [input('plain(17x5).raw')]);
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr')[1].cells[1].textContent === '17x5');
    sameBytes((await convertDownload(page)).get(without.outputs[0]),
              expectedFile('bmp-without-mask', without.outputs[0]), 'named size again');

    // The old values are read from the size text as the window reads them:
    // hexadecimal and blanks before a number are numbers; a part that is no
    // number is refused before any box is shown.
    for (const [name, texts, status] of [
      ['hex($10x 0x8).raw', ['Enter width:\nOld value:16', 'Enter height:\nOld value:8'], ''],
      ['odd(12xabc).raw', [], "'abc' is not a valid integer value"],
      ['none(12).raw', ['Enter width:\nOld value:0', 'Enter height:\nOld value:0'], ''],
    ]) {
      writeFileSync(path.join(scratch, name), Buffer.alloc(16 * 8 * 2));
      await page.getByRole('button', { name: 'Clear list' }).click();
      await chooseFiles(page, [path.join(scratch, name)]);
      const asked = answerBoxes(page, [null, null]);
      await page.getByRole('button', { name: 'Size...' }).click();
      await page.waitForFunction(() => !document.getElementById('convert').disabled);
      asked.done();
      assert.deepEqual(asked.texts, texts, name);
      assert.equal(await page.locator('#status').textContent(), status, name);
    }
    await page.context().close();
  }

  // --- A size unknown to the list ----------------------------------------------
  {
    const page = await openPage();
    let downloads = 0;
    page.on('download', () => { downloads += 1; });
    const withMask = goldenCase('bmp-with-mask');
    const without = goldenCase('bmp-without-mask');
    const refusal = (name) => `Cannot convert "${name}": its size is unknown`;
    // Added while "Get size from filename" is not ticked, a RAW file's size is
    // unknown whatever its name says; ticked again, the next one's is read
    // from its name.
    await page.getByRole('checkbox', { name: /^Get size from filename/ }).uncheck();
    await chooseFiles(page, [input('plain(17x5).raw')]);
    await page.getByRole('checkbox', { name: /^Get size from filename/ }).check();
    await chooseFiles(page, [input('art(13x7).raw')]);
    assert.deepEqual(await rowTexts(page), [['plain(17x5).raw', 'Unknown'], ['art(13x7).raw', '13x7']]);

    // Convert refuses the entry of unknown size and converts the other.
    const got = await convertDownload(page);
    assert.deepEqual([...got.keys()], withMask.outputs);
    sameBytes(got.get(withMask.outputs[0]), expectedFile('bmp-with-mask', withMask.outputs[0]), 'the entry of known size');
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.match(await page.locator('#status').textContent(),
                 /^Converted 1 file in \d+ ms\nCannot convert "plain\(17x5\)\.raw": its size is unknown$/);

    // Alone in the list, it is refused and nothing is downloaded; so are the
    // sizes Size... gives that have no width or no height above 0.
    await page.locator('#file-rows tr').nth(1).click();
    await page.getByRole('button', { name: 'Remove' }).click();
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 1);
    const before = downloads;
    for (const [width, height, text] of [[null, null, 'Unknown'], ['0', '5', '0x5'], ['17', '-5', '17x-5'],
                                         ['-17', '5', '-17x5']]) {
      if (width !== null) {
        const boxes = answerBoxes(page, [width, height]);
        await page.getByRole('button', { name: 'Size...' }).click();
        await page.waitForFunction((want) => document.querySelector('#file-rows tr td:last-child').textContent === want,
                                   text);
        boxes.done();
      }
      await page.locator('#status').evaluate((line) => { line.textContent = ''; });
      await page.getByRole('button', { name: 'Convert' }).click();
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.locator('#status').textContent(), refusal('plain(17x5).raw'), text);
    }
    assert.equal(downloads, before, 'nothing downloaded for a refused entry');

    // Size... gives it a size: it converts with that size.
    const boxes = answerBoxes(page, ['17', '5']);
    await page.getByRole('button', { name: 'Size...' }).click();
    await page.waitForFunction(() => document.querySelector('#file-rows tr td:last-child').textContent === '17x5');
    boxes.done();
    const sized = await convertDownload(page);
    assert.deepEqual([...sized.keys()], without.outputs);
    sameBytes(sized.get(without.outputs[0]), expectedFile('bmp-without-mask', without.outputs[0]), 'sized by Size...');
    await page.waitForFunction(() => /^Converted 1 file in \d+ ms$/.test(document.getElementById('status').textContent));

    // A bitmap whose header gives a width of 0 is refused too; one of a
    // height below 0 (rows from the top) is not.
    const bitmaps = [['flat.bmp', 0, 7], ['down.bmp', 13, -7]].map(([name, width, height]) => {
      const bytes = Buffer.from(readFileSync(input('pic.bmp')));
      bytes.writeInt32LE(width, 18);
      bytes.writeInt32LE(height, 22);
      writeFileSync(path.join(scratch, name), bytes);
      return path.join(scratch, name);
    });
    await page.getByRole('button', { name: 'Clear list' }).click();
    await chooseFiles(page, bitmaps);
    assert.deepEqual(await rowTexts(page), [['flat.bmp', '0x7'], ['down.bmp', '13x-7']]);
    const flat = await convertDownload(page);
    assert.deepEqual([...flat.keys()], ['down.RAW']);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.match(await page.locator('#status').textContent(),
                 /^Converted 1 file in \d+ ms\nCannot convert "flat\.bmp": its size is unknown$/);
    await page.context().close();
  }

  // --- Files and folders dropped on the list -----------------------------------
  {
    const page = await openPage();
    // A drop as the browser hands it over: items of entries, a folder's read
    // in batches until an empty one. Each node: [name, file bytes] or [name,
    // batches of nodes].
    const drop = (nodes) => page.evaluate((tree) => {
      const entryOf = ([name, content]) => {
        if (!Array.isArray(content[0]))
          return { name, isFile: true, isDirectory: false,
                   file: (done) => setTimeout(() => done(new File([new Uint8Array(content)], name)), 0) };
        const batches = content.map((batch) => batch.map(entryOf));
        return { name, isFile: false, isDirectory: true, createReader: () => {
          let next = 0;
          return { readEntries: (done) => setTimeout(() => done(batches[next++] ?? []), 0) };
        } };
      };
      const items = tree.map((node) => {
        const entry = entryOf(node);
        return { kind: 'file', webkitGetAsEntry: () => entry,
                 getAsFile: () => new File([entry.isFile ? new Uint8Array(node[1]) : ''], entry.name) };
      });
      const event = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: { types: ['Files'], items, files: [] } });
      document.querySelector('#file-rows').closest('table').dispatchEvent(event);
    }, nodes);
    const bytesOf = (name) => [...readFileSync(input(name))];
    const art = bytesOf('art(13x7).raw');
    const cases = [
      { what: 'a folder of RAW files and a file beside it: no subfolder, no other files, by name',
        drop: [['pictures', [[['plain(17x5).raw', bytesOf('plain(17x5).raw')], ['notes.txt', [65, 66]],
                              ['deeper', [[['deep(13x7).raw', art]]]]],
                             [['art(13x7).raw', art]]]],
               ['extra(13x7).raw', art]],
        rows: [['art(13x7).raw', '13x7'], ['plain(17x5).raw', '17x5'], ['extra(13x7).raw', '13x7']], status: '' },
      { what: 'a folder of bitmaps, one with its mask file',
        drop: [['bitmaps', [[['plain.bmp', bytesOf('plain.bmp')], ['pic_mask.bmp', bytesOf('pic_mask.bmp')],
                             ['pic.bmp', bytesOf('pic.bmp')]]]]],
        rows: [['pic.bmp', '13x7'], ['pic_mask.bmp', '13x7'], ['plain.bmp', '17x5']], status: '' },
      { what: 'a folder of RAW files and bitmaps',
        drop: [['mixed', [[['pic.bmp', bytesOf('pic.bmp')], ['art(13x7).raw', art]]]]],
        rows: [], status: 'Cannot add files with different extensions!' },
      { what: 'an empty folder', drop: [['empty', [[]]]], rows: [], status: '' },
    ];
    for (const { what, drop: nodes, rows, status } of cases) {
      await page.locator('#status').evaluate((line) => { line.textContent = 'dropping'; });
      await drop(nodes);
      await page.waitForFunction(() => document.getElementById('status').textContent !== 'dropping' &&
                                       !document.getElementById('convert').disabled);
      assert.deepEqual(await rowTexts(page), rows, what);
      assert.equal(await page.locator('#status').textContent(), status, what);
      if (what.startsWith('a folder of RAW files and a file')) {
        // The dropped files' own bytes are converted.
        const got = await convertDownload(page);
        const withMask = goldenCase('bmp-with-mask');
        const without = goldenCase('bmp-without-mask');
        sameBytes(got.get(withMask.outputs[0]), expectedFile('bmp-with-mask', withMask.outputs[0]), what);
        sameBytes(got.get(without.outputs[0]), expectedFile('bmp-without-mask', without.outputs[0]), what);
        sameBytes(got.get('extra(13x7)_mask.BMP'), expectedFile('bmp-with-mask', withMask.outputs[1]), what);
      }
      if (what.startsWith('a folder of bitmaps')) {
        // The mask file dropped with its bitmap is found.
        await page.locator('#file-rows tr').first().click();
        await page.waitForFunction(() => document.getElementById('mask-view').width === 13);
        assert.equal(await page.locator('#mask-notice').isVisible(), false, what);
      }
      await page.getByRole('button', { name: 'Clear list' }).click();
      await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 0);
    }

    // Files dragged over the list outline it until they leave it.
    const outlined = () => page.locator('#list-box').evaluate((list) => getComputedStyle(list).outlineStyle);
    assert.equal(await outlined(), 'none');
    await page.locator('#list-box').evaluate((list) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['x'], 'some.raw'));
      list.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    });
    assert.equal(await outlined(), 'dashed');
    await page.locator('#list-box').evaluate((list) =>
      list.dispatchEvent(new DragEvent('dragleave', { bubbles: true, relatedTarget: document.body })));
    assert.equal(await outlined(), 'none');

    // Files dropped as the browser's own drag and drop hands them over.
    await page.locator('#file-rows').evaluate((list, files) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of files)
        transfer.items.add(new File([new Uint8Array(bytes)], name));
      list.closest('.list').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }, [['pic.bmp', bytesOf('pic.bmp')], ['plain.bmp', bytesOf('plain.bmp')]]);
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 2);
    assert.deepEqual(await rowTexts(page), [['pic.bmp', '13x7'], ['plain.bmp', '17x5']]);
    await page.context().close();
  }

  // --- The list's menu -------------------------------------------------------
  {
    const page = await openPage();
    const menu = page.getByRole('menu', { name: 'File list' });
    const itemNames = ['Add file(s)...', 'Size...', 'Remove', 'Clear list'];
    // The right button on the empty list: only Add is enabled.
    await page.locator('#list-box').click({ button: 'right' });
    await menu.waitFor();
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), itemNames);
    for (const name of itemNames)
      await menu.getByRole('menuitem', { name, exact: true }).waitFor();
    assert.deepEqual(await menu.getByRole('menuitem').evaluateAll((items) =>
      items.map((item) => item.getAttribute('aria-disabled'))), ['false', 'true', 'true', 'true']);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'hidden' });

    // Add file(s)... from the keyboard: Shift+F10, Enter on the first item.
    await page.getByRole('grid', { name: 'Files' }).focus();
    await chooseFiles(page, [input('art(13x7).raw'), input('plain(17x5).raw')], async () => {
      await page.keyboard.press('Shift+F10');
      await menu.waitFor();
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Add file(s)...');
      await page.keyboard.press('Enter');
    });
    await menu.waitFor({ state: 'hidden' });

    // The context-menu key, Down twice to Remove: the current (last) entry goes.
    await page.locator('#file-rows tr[aria-selected="true"]').focus();
    await page.keyboard.press('ContextMenu');
    await menu.waitFor();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Remove');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 1);
    assert.deepEqual(await rowTexts(page), [['art(13x7).raw', '13x7']]);

    // Size... from the menu by the right button.
    const boxes = answerBoxes(page, ['3', '4']);
    await page.locator('#file-rows tr').first().click({ button: 'right' });
    await menu.getByRole('menuitem', { name: 'Size...' }).click();
    await page.waitForFunction(() => document.querySelector('#file-rows tr td:last-child').textContent === '3x4');
    boxes.done();
    assert.equal(boxes.texts.length, 2);

    // Clear list by End and Space.
    await page.locator('#file-rows tr').first().focus();
    await page.keyboard.press('Shift+F10');
    await menu.waitFor();
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Clear list');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 0);
    assert.equal(await page.locator('#type-value').textContent(), 'None');

    // Size... is not for bitmaps.
    await chooseFiles(page, [input('plain.bmp')]);
    await page.locator('#file-rows tr').first().click({ button: 'right' });
    await menu.waitFor();
    assert.equal(await menu.getByRole('menuitem', { name: 'Size...' }).getAttribute('aria-disabled'), 'true');
    await page.keyboard.press('Escape');
    await page.context().close();
  }

  // --- Open folder... ------------------------------------------------------
  {
    // The folder chosen is one of the origin's private file system, filled
    // with bitmaps (one with its mask file) and a PNG.
    const folderFiles = {
      'pic.bmp': 'pic.bmp', 'pic_mask.bmp': 'pic_mask.bmp', 'plain.bmp': 'plain.bmp', 'rgb.png': 'rgb.png',
    };
    const page = await openPage((p) => p.addInitScript(() => {
      window.showDirectoryPicker = async () =>
        (await navigator.storage.getDirectory()).getDirectoryHandle('pictures', { create: true });
    }));
    await page.evaluate(async (files) => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('pictures', { create: true });
      for (const [name, bytes] of Object.entries(files)) {
        const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
      }
    }, {
      ...Object.fromEntries(Object.entries(folderFiles).map(([name, source]) => [name, [...readFileSync(input(source))]])),
      // An output of an earlier run, longer than the new one: replaced whole.
      'plain.RAW': new Array(4096).fill(0xEE),
    });
    let downloaded = false;
    page.on('download', () => { downloaded = true; });

    await page.getByRole('button', { name: 'Open folder...' }).click();
    await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 3);
    // Neither the PNG nor the RAW file is of the list's type (the first file's).
    assert.deepEqual((await rowTexts(page)).map(([name]) => name), ['pic.bmp', 'pic_mask.bmp', 'plain.bmp']);
    assert.equal(await page.locator('#type-value').textContent(), 'BMP');
    // The bitmap's mask file is found in the folder.
    await page.locator('#file-rows tr').first().click();
    await page.waitForFunction(() => document.getElementById('mask-view').width === 13);
    assert.equal(await page.getByText('Mask [filename]_mask.bmp not found.').isVisible(), false);

    await page.getByRole('button', { name: 'Convert' }).click();
    await page.waitForFunction(() => /^Converted 3 files in \d+ ms$/.test(document.getElementById('status').textContent));
    const written = await page.evaluate(async () => {
      const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('pictures');
      const files = {};
      for await (const handle of folder.values())
        files[handle.name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
      return files;
    });
    assert.deepEqual(Object.keys(written).sort(),
                     ['pic.RAW', 'pic.bmp', 'pic_mask.RAW', 'pic_mask.bmp', 'plain.RAW', 'plain.bmp', 'rgb.png']);
    sameBytes(written['pic.RAW'], expectedFile('raw-bmp-mask-file', goldenCase('raw-bmp-mask-file').outputs[0]), 'pic.RAW');
    sameBytes(written['plain.RAW'], expectedFile('raw-bmp', goldenCase('raw-bmp').outputs[0]), 'plain.RAW');
    assert.equal(downloaded, false, 'outputs written into the folder are not downloaded');
    await page.context().close();
  }

  // --- Options of pictures ---------------------------------------------------
  {
    const page = await openPage();
    for (const name of ['Format', 'Byte order', 'Pixel format', 'Alpha threshold', 'Background'])
      await page.getByLabel(name, { exact: true }).waitFor();
    for (const name of ['Dither', 'Mask rows', 'No mask', 'Words', 'Swapped bytes'])
      await page.getByRole('checkbox', { name, exact: true }).waitFor({ state: 'attached' });
    // The converter's defaults.
    assert.equal(await page.getByLabel('Byte order', { exact: true }).inputValue(), 'big');
    assert.equal(await page.getByLabel('Pixel format', { exact: true }).inputValue(), 'rgb565');
    assert.equal(await page.getByLabel('Alpha threshold', { exact: true }).inputValue(), '128');

    // Each golden case's options set in the panel, every other at its default.
    const cases = [
      { name: 'raw-background-dither', words: ['--background', 'FFfFfF', '--dither'],
        set: { Background: 'FFfFfF', Dither: true } },
      { name: 'c-alpha', words: ['-f', 'c'], set: { Format: 'C file and header' } },
      { name: 'h-words-swapped', words: ['-f', 'h', '--c-words', '--swap-bytes'],
        set: { Format: 'One C header', Words: true, 'Swapped bytes': true } },
      { name: 'raw-alpha-threshold-1', words: ['--alpha-threshold', '1'], set: { 'Alpha threshold': '1' },
        only: 'rgba.png' },
      { name: 'raw-mask-rows', words: ['--mask-rows'], set: { 'Mask rows': true }, only: 'rgba.png' },
      { name: 'raw-no-mask', words: ['--no-mask'], set: { 'No mask': true }, only: 'rgba.png' },
    ];
    const defaults = { Format: 'RAW file', 'Byte order': 'big', 'Pixel format': 'rgb565', 'Alpha threshold': '128',
                       Background: '', Dither: false, 'Mask rows': false, 'No mask': false, Words: false,
                       'Swapped bytes': false };
    const setOptions = async (values) => {
      for (const [name, value] of Object.entries({ ...defaults, ...values })) {
        const control = page.getByLabel(name, { exact: true });
        if (typeof value === 'boolean')
          await control.setChecked(value);
        else if (['Format', 'Byte order', 'Pixel format'].includes(name))
          await control.selectOption({ label: value });
        else
          await control.fill(value);
        await control.dispatchEvent('change');
      }
    };
    for (const { name, words, set, only } of cases) {
      const { run, outputs } = goldenCase(name);
      const file = only ?? run[run.length - 1];
      assert.deepEqual(run.slice(0, words.length), words, name);
      await setOptions(set);
      await page.getByRole('button', { name: 'Clear list' }).click();
      await chooseFiles(page, [input(file)]);
      const got = await convertDownload(page);
      const stem = file.replace(/\.png$/, '').replace('-', '_');
      const want = outputs.filter((output) => output.startsWith(`${stem}.`));
      assert.ok(want.length > 0, name);
      assert.deepEqual([...got.keys()].sort(), [...want].sort(), name);
      for (const output of want)
        sameBytes(got.get(output), expectedFile(name, output), `${name} ${output}`);
    }

    // The options survive a reload.
    await setOptions({ Format: 'One C header', 'Byte order': 'little', 'Pixel format': 'bgr565', Dither: true,
                       'Alpha threshold': '7', Background: '203040', 'Mask rows': true, Words: true,
                       'Swapped bytes': true, 'No mask': true });
    await page.reload();
    await page.waitForSelector('html[data-ready="true"]');
    assert.equal(await page.getByLabel('Format', { exact: true }).inputValue(), 'h');
    assert.equal(await page.getByLabel('Byte order', { exact: true }).inputValue(), 'little');
    assert.equal(await page.getByLabel('Pixel format', { exact: true }).inputValue(), 'bgr565');
    assert.equal(await page.getByLabel('Alpha threshold', { exact: true }).inputValue(), '7');
    assert.equal(await page.getByLabel('Background', { exact: true }).inputValue(), '203040');
    for (const name of ['Dither', 'Mask rows', 'No mask', 'Words', 'Swapped bytes'])
      assert.equal(await page.getByRole('checkbox', { name, exact: true }).isChecked(), true, name);
    await page.context().close();
  }

  assert.deepEqual(pageErrors, []);
  console.log('web page: Size..., the list menu, Open folder... and the options checked');
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
