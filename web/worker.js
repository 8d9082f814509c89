// The page's engine: pelmaro-convert's own planning and conversion, built to
// WebAssembly, over the files the page hands in. The chosen files are mounted
// read-only under /in (WORKERFS reads a File in pieces, as the engine asks);
// outputs and previews are written to memory (MEMFS) and posted back.
import createEngine from './pelmaro-engine.js';

const inputFolder = '/in';
const outputFolder = '/out';
const previewFolder = '/preview';

const engineReady = createEngine().then((engine) => {
  for (const folder of [inputFolder, outputFolder, previewFolder])
    engine.FS.mkdir(folder);
  return engine;
});

function call(engine, name, types, args) {
  return JSON.parse(engine.ccall(name, 'string', types, args));
}

// Runs `work` with the files mounted under /in, each as /in/<its name>.
function withInputs(engine, files, work) {
  const { FS } = engine;
  FS.mount(FS.filesystems.WORKERFS, { files }, inputFolder);
  try {
    return work();
  } finally {
    FS.unmount(inputFolder);
  }
}

function emptyFolder(FS, folder) {
  for (const name of FS.readdir(folder))
    if (name !== '.' && name !== '..')
      FS.unlink(`${folder}/${name}`);
}

function readAndRemove(FS, path) {
  const bytes = FS.readFile(path);
  FS.unlink(path);
  return bytes;
}

const handlers = {
  // The size text of each new file, as the window's Add gives it.
  probe(engine, { files, names, sizeFromFileName }) {
    return withInputs(engine, files, () => names.map((name) => {
      const answer = call(engine, 'pelmaro_probe_size', ['string', 'string', 'number'],
                          [name, `${inputFolder}/${name}`, sizeFromFileName ? 1 : 0]);
      // The file's name as the page lists it, without the mount's folder.
      if (answer.error !== undefined)
        answer.error = answer.error.replaceAll(`${inputFolder}/`, '');
      return answer;
    }));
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
        answer.imagePixels = readAndRemove(FS, imagePath);
      if (answer.mask)
        answer.maskPixels = readAndRemove(FS, maskPath);
      return answer;
    });
  },

  // Every entry converted as pelmaro-convert converts it; the outputs read back.
  // `words`: the converter's options, given before the files.
  convert(engine, { files, names, words = [] }) {
    const { FS } = engine;
    const started = performance.now();
    emptyFolder(FS, outputFolder);
    const answer = withInputs(engine, files, () =>
      call(engine, 'pelmaro_convert_with', ['string', 'string', 'string'],
           [names.map((name) => `${inputFolder}/${name}`).join('\n'), outputFolder, words.join('\n')]));
    if (answer.error)
      return answer;
    const results = answer.results.map((result) => ({
      input: result.input.slice(inputFolder.length + 1),
      // The files' names as the page lists them, without the mount's folder.
      error: result.error.replaceAll(`${inputFolder}/`, ''),
      outputs: result.outputs.map((path) => ({
        name: path.slice(outputFolder.length + 1),
        bytes: readAndRemove(FS, path),
      })),
    }));
    // The engine's memory once done: inputs are read from their File objects
    // a piece at a time and outputs kept by the file system outside it.
    return { results, milliseconds: Math.round(performance.now() - started),
             heapBytes: engine.HEAP8.length };
  },
};

self.onmessage = async ({ data }) => {
  const { id, kind } = data;
  try {
    const engine = await engineReady;
    const reply = handlers[kind](engine, data);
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
