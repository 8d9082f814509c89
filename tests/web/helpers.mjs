// What the page's tests share: their command line, the page's server, the
// golden cases and the zip archives the page downloads.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';

export function argument(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  if (at >= 0 && at + 1 < process.argv.length)
    return process.argv[at + 1];
  if (fallback !== undefined)
    return fallback;
  throw new Error(`missing --${name}`);
}

// serve.py on a free port, serving `pageFolder`: {server, origin}.
export async function startServer(serveScript, pageFolder) {
  const server = spawn('python3', [serveScript, pageFolder, '--port', '0', '--quiet'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`the server ended (${code})`)));
    createInterface({ input: server.stdout }).once('line', resolve);
  });
  const address = line.match(/(http:\/\/127\.0\.0\.1:\d+)\//);
  assert.ok(address, `no address in "${line}"`);
  return { server, origin: address[1] };
}

// The lines of a case of cases.txt, trimmed.
export function caseLines(golden, caseName) {
  const lines = readFileSync(path.join(golden, 'cases.txt'), 'utf8').split('\n');
  const start = lines.indexOf(`case ${caseName}`);
  assert.ok(start >= 0, `no case ${caseName}`);
  const body = [];
  for (const line of lines.slice(start + 1)) {
    if (!line.startsWith('  ')) break;
    body.push(line.trim());
  }
  return body;
}

// The outputs of a case of cases.txt, which must run pelmaro-convert on
// `input` alone, without options: [name, path of the kept file].
export function caseOutputs(golden, caseName, input) {
  const body = caseLines(golden, caseName);
  assert.deepEqual(body.filter((l) => l.startsWith('run ')), [`run ${input}`]);
  return body.filter((l) => l.startsWith('out ')).map((l) => {
    const [, name, kind] = l.split(' ');
    assert.equal(kind, 'bytes', `${caseName}: ${name} is compared byte for byte`);
    return [name, path.join(golden, 'expected', caseName, name)];
  });
}

// CRC-32 of zip files, a bit at a time: the plain form of the page's own
// table-driven one, so that a fault in either shows.
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit)
      crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// The files of a zip archive of stored files, as the page downloads them,
// its central directory and end record checked.
export function storedFiles(archive) {
  const files = new Map();
  let at = 0;
  while (archive.readUInt32LE(at) === 0x04034b50) {
    assert.equal(archive.readUInt16LE(at + 8), 0, 'stored, not compressed');
    const crc = archive.readUInt32LE(at + 14);
    const size = archive.readUInt32LE(at + 18);
    assert.equal(archive.readUInt32LE(at + 22), size);
    const nameLength = archive.readUInt16LE(at + 26);
    const extraLength = archive.readUInt16LE(at + 28);
    const name = archive.subarray(at + 30, at + 30 + nameLength).toString('utf8');
    const start = at + 30 + nameLength + extraLength;
    const bytes = archive.subarray(start, start + size);
    assert.equal(crc32(bytes), crc, `CRC of ${name}`);
    files.set(name, bytes);
    at = start + size;
  }
  assert.equal(archive.readUInt32LE(at), 0x02014b50, 'the central directory follows the files');
  const end = archive.length - 22;
  assert.equal(archive.readUInt32LE(end), 0x06054b50);
  assert.equal(archive.readUInt16LE(end + 10), files.size);
  assert.equal(archive.readUInt32LE(end + 16), at, 'the central directory where the end says');
  return files;
}

// The page's controls, as a user works them.
export function pageActions(page) {
  const status = () => page.getByRole('status').textContent();
  return {
    status,
    async choose(files) {
      const [chooser] = await Promise.all([
        page.waitForEvent('filechooser'),
        page.getByRole('button', { name: 'Add file(s)...' }).click(),
      ]);
      await chooser.setFiles(files);
    },
    async clear() {
      await page.getByRole('button', { name: 'Clear list' }).click();
      await page.waitForFunction(() => document.querySelectorAll('#file-rows tr').length === 0);
    },
    async rowsAre(count) {
      await page.waitForFunction((n) => document.querySelectorAll('#file-rows tr').length === n, count);
    },
    // Convert, and the download it gives as {name, bytes}.
    async convert(scratch) {
      // A large picture takes a while on a busy machine: this waits for the
      // download, it does not time the conversion.
      const [download] = await Promise.all([
        page.waitForEvent('download', { timeout: 300_000 }),
        page.getByRole('button', { name: 'Convert', exact: true }).click(),
      ]);
      const saved = path.join(scratch, download.suggestedFilename());
      await download.saveAs(saved);
      return { name: download.suggestedFilename(), bytes: readFileSync(saved) };
    },
    async statusMatches(pattern) {
      await page.waitForFunction((source) => new RegExp(source).test(
        document.querySelector('[role="status"]').textContent), pattern.source);
    },
  };
}

// The outputs in one download: several in a zip archive, or one as it is.
export function downloadedFiles({ name, bytes }, single) {
  return name.endsWith('.zip') ? storedFiles(bytes) : new Map([[single ?? name, bytes]]);
}
