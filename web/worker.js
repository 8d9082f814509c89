// The page's engine: pelmaro-convert's own planning and conversion, built to
// WebAssembly, over the files the page hands in. The chosen files are mounted
// read-only under /in (WORKERFS reads a File in pieces, as the engine asks);
// outputs and previews are written to memory (MEMFS) and posted back.
import createEngine from './pelmaro-engine.js';
import { crc32 } from './zip.js';

const inputFolder = '/in';
const outputFolder = '/out';
const previewFolder = '/preview';

const engineReady = createEngine().then((engine) => {
  for (const folder of [inputFolder, outputFolder, previewFolder])
    engine.FS.mkdir(folder);
  readInputsInBlocks(engine.FS);
  growOutputsByDoubling(engine.FS);
  return engine;
});

// Files read before a batch, by File object, whole or their first bytes: many
// small files are read far sooner together, with the browser's asynchronous
// reads, than one after the other as the engine asks for them.
let readAhead = new Map();
const readAheadBytes = 128 << 20;

// The bytes of the files a batch of `names` reads, its pictures and their
// mask files ("<name>_mask.<extension>", in any letter case), in the order of
// the batch until 128 MiB are read, and of each no more than `bytesEach`
// (a header is all that some requests want); the rest is read as the engine
// asks.
async function readFilesAhead(files, names, bytesEach = Infinity) {
  const stemOf = (name) => {
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name).toLowerCase();
  };
  const order = new Map(names.map((name, index) => [stemOf(name), index]));
  const wanted = [];
  for (const file of files) {
    const stem = stemOf(file.name);
    const index = order.get(stem) ?? (stem.endsWith('_mask') ? order.get(stem.slice(0, -5)) : undefined);
    if (index !== undefined)
      wanted.push({ file, index });
  }
  wanted.sort((a, b) => a.index - b.index);
  let total = 0;
  const chosen = wanted.filter(({ file }) => (total += Math.min(file.size, bytesEach)) <= readAheadBytes)
                       .map(({ file }) => file);
  const parts = chosen.map((file) => (file.size > bytesEach ? file.slice(0, bytesEach) : file));
  // All in one read: the browser serves one Blob of many files sooner than
  // as many reads of one file each. A file that cannot be read (changed or
  // gone since it was chosen) leaves every file to be read as the engine
  // asks, so that the engine names the file and the reason.
  let all;
  try {
    all = new Uint8Array(await new Blob(parts).arrayBuffer());
  } catch {
    return new Map();
  }
  let at = 0;
  return new Map(chosen.map((file, i) => [file, all.subarray(at, at += parts[i].size)]));
}

// Inputs not read ahead are read a block at a time: each read of a File costs
// the browser a round trip of its own, so rows asked for a band at a time are
// served from the last few blocks read. A file's first block is small (a
// header may be all that is wanted of it) and each next one twice as large,
// up to 4 MiB. The blocks live outside the engine's memory and are let go with
// the mount.
const firstBlockBytes = 64 << 10;
const largestBlockBytes = 4 << 20;
const blocksKept = 4;

function readInputsInBlocks(FS) {
  const WORKERFS = FS.filesystems.WORKERFS;
  let blocks = [];  // {node, start, bytes}, the last used first
  let blockSizes = new Map();  // node -> the size of its next block
  const unmount = FS.unmount;
  FS.unmount = (...args) => {
    blocks = [];
    blockSizes = new Map();
    return unmount(...args);
  };
  WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const { node } = stream;
    if (position >= node.size)
      return 0;
    const end = Math.min(node.size, position + length);
    const ahead = readAhead.get(node.contents);
    if (ahead && end <= ahead.length) {
      buffer.set(ahead.subarray(position, end), offset);
      return end - position;
    }
    let block = blocks.find((b) => b.node === node && b.start <= position &&
                                   end <= b.start + b.bytes.length);
    if (!block) {
      const size = blockSizes.get(node) ?? firstBlockBytes;
      blockSizes.set(node, Math.min(2 * size, largestBlockBytes));
      // Blocks on whole multiples of their size, so that rows read from the
      // last band to the first (a bitmap is stored bottom up) are served too.
      let start = position - position % size;
      if (end > start + size)
        start = position;
      const stop = Math.min(node.size, Math.max(end, start + size));
      block = { node, start,
                bytes: new Uint8Array(WORKERFS.reader.readAsArrayBuffer(node.contents.slice(start, stop))) };
    }
    blocks = [block, ...blocks.filter((b) => b !== block)].slice(0, blocksKept);
    buffer.set(block.bytes.subarray(position - block.start, end - block.start), offset);
    return end - position;
  };
}

// An output in memory doubles its room as it grows: the file system's own
// growth, an eighth at a time beyond 1 MiB, copies a 50 MB bitmap some thirty
// times over while it is written.
function growOutputsByDoubling(FS) {
  const MEMFS = FS.filesystems.MEMFS;
  MEMFS.expandFileStorage = (node, wanted) => {
    const room = node.contents ? node.contents.length : 0;
    if (room >= wanted)
      return;
    const contents = new Uint8Array(Math.max(wanted, 2 * room, 256));
    if (node.usedBytes > 0)
      contents.set(node.contents.subarray(0, node.usedBytes));
    node.contents = contents;
  };
}

function call(engine, name, types, args) {
  return JSON.parse(engine.ccall(name, 'string', types, args));
}

// Runs `work` with the files mounted under /in, each as /in/<its name>, those
// of `ahead` (readFilesAhead()) read from memory.
function withInputs(engine, files, work, ahead = new Map()) {
  const { FS } = engine;
  FS.mount(FS.filesystems.WORKERFS, { files }, inputFolder);
  readAhead = ahead;
  try {
    return work();
  } finally {
    readAhead = new Map();
    FS.unmount(inputFolder);
  }
}

function emptyFolder(FS, folder) {
  for (const name of FS.readdir(folder))
    if (name !== '.' && name !== '..')
      FS.unlink(`${folder}/${name}`);
}

// A file's bytes taken out of memory as they are, without a copy (they are
// handed over to the page whole), and the file removed.
function takeFile(engine, path) {
  const { FS } = engine;
  const { node } = FS.lookupPath(path);
  let bytes = FS.filesystems.MEMFS.getFileDataAsTypedArray(node);
  if (bytes.buffer === engine.HEAP8.buffer)
    bytes = bytes.slice();
  FS.unlink(path);
  // Bytes, whatever kind of array the file system kept them in (a file
  // written whole at once keeps a copy of the engine's signed heap view).
  return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length);
}

const handlers = {
  // The size text of each new file, as the window's Add gives it.
  async probe(engine, { files, names, sizeFromFileName }) {
    const ahead = await readFilesAhead(files, names, firstBlockBytes);
    return withInputs(engine, files, () => names.map((name) => {
      const answer = call(engine, 'pelmaro_probe_size', ['string', 'string', 'number'],
                          [name, `${inputFolder}/${name}`, sizeFromFileName ? 1 : 0]);
      // The file's name as the page lists it, without the mount's folder.
      if (answer.error !== undefined)
        answer.error = answer.error.replaceAll(`${inputFolder}/`, '');
      return answer;
    }), ahead);
  },

  // The picture and mask of one entry, as RGBA rows.
  preview(engine, { files, name, sizeText }) {
    const { FS } = engine;
    emptyFolder(FS, previewFolder);
    const imagePath = `${previewFolder}/image.rgba`;
    const maskPath = `${previewFolder}/mask.rgba`;
    return withInputs(engine, files, () => {
      const answer = call(engine, 'pelmaro_preview', ['string', 'string', 'string', 'string'],
                          [`${inputFolder}/${name}`, sizeText, imagePath, maskPath]);
      if (answer.image)
        answer.imagePixels = takeFile(engine, imagePath);
      if (answer.mask)
        answer.maskPixels = takeFile(engine, maskPath);
      return answer;
    });
  },

  // Every entry converted as pelmaro-convert converts it; the outputs read back.
  // `words`: the converter's options, given before the files.
  async convert(engine, { files, names, words = [] }) {
    const { FS } = engine;
    const started = performance.now();
    const ahead = await readFilesAhead(files, names);
    // From here on nothing waits, so that no other request of the page
    // comes between the conversion and its outputs.
    emptyFolder(FS, outputFolder);
    const answer = withInputs(engine, files, () =>
      call(engine, 'pelmaro_convert_with', ['string', 'string', 'string'],
           [names.map((name) => `${inputFolder}/${name}`).join('\n'), outputFolder, words.join('\n')]),
      ahead);
    if (answer.error)
      return answer;
    const results = answer.results.map((result) => ({
      input: result.input.slice(inputFolder.length + 1),
      // The files' names as the page lists them, without the mount's folder.
      error: result.error.replaceAll(`${inputFolder}/`, ''),
      outputs: result.outputs.map((path) => {
        const bytes = takeFile(engine, path);
        // Summed here, where the engines share the work, for the zip the
        // page may put it in.
        return { name: path.slice(outputFolder.length + 1), bytes, crc: crc32(bytes) };
      }),
    }));
    // The engine's memory once done: the inputs (read ahead or in blocks)
    // and the outputs are held outside it.
    return { results, milliseconds: Math.round(performance.now() - started),
             heapBytes: engine.HEAP8.length };
  },
};

self.onmessage = async ({ data }) => {
  const { id, kind } = data;
  try {
    const engine = await engineReady;
    const reply = await handlers[kind](engine, data);
    const transfer = [];
    for (const bytes of [reply.imagePixels, reply.maskPixels])
      if (bytes) transfer.push(bytes.buffer);
    for (const result of reply.results ?? [])
      for (const output of result.outputs) transfer.push(output.bytes.buffer);
    self.postMessage({ id, reply }, transfer);
  } catch (error) {
    self.postMessage({ id, failure: String(error && error.message ? error.message : error) });
  }
};
