// The page: the desktop window's list, preview and Convert, on the engine
// that runs in worker.js. The list holds the chosen File objects; every
// request hands the worker the files it needs.
import { storedZip } from './zip.js';
import { EnginePool } from './workers.js';
import './offline.js';

const $ = (id) => document.getElementById(id);
const rows = $('file-rows');
const fileInput = $('file-input');
const imageView = $('image-view');
const maskView = $('mask-view');
const maskNotice = $('mask-notice');
const status = $('status');
const buttons = ['add-files', 'remove-file', 'clear-list', 'convert'].map($);

// The engines; adding and previewing ask the first, Convert shares the files
// out among them all.
const engines = new EnginePool((reason) => showStatus(reason));

function ask(kind, message) {
  return engines.ask(kind, message);
}

// The list: {name, file, size} in the order added; `selected` is the current row.
const entries = [];
let selected = -1;
let listType = null; // the extension of the list's files, upper case ("RAW", "BMP", ...)

function showStatus(text) {
  status.textContent = text;
}

// The extension less its dot, as the window keeps it: from the last ".".
function extensionOf(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot);
}

function upperCaseAsciiLetters(text) {
  return text.replace(/[a-z]/g, (letter) => letter.toUpperCase());
}

function hasExtension(name, extension) {
  return upperCaseAsciiLetters(extensionOf(name)) === upperCaseAsciiLetters(extension);
}

function renderList() {
  rows.replaceChildren(...entries.map((entry, row) => {
    const tr = document.createElement('tr');
    tr.setAttribute('aria-selected', String(row === selected));
    tr.tabIndex = row === selected ? 0 : -1;
    tr.title = entry.name;
    for (const text of [entry.name, entry.size]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    tr.addEventListener('click', () => selectRow(row, true));
    return tr;
  }));
}

function clearView(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

function drawView(canvas, width, height, pixels) {
  canvas.width = width;
  canvas.height = height;
  const picture = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length),
                                width, height);
  canvas.getContext('2d').putImageData(picture, 0, 0);
}

function resetDisplay() {
  listType = null;
  $('type-value').textContent = 'None';
  $('width-value').textContent = '0';
  $('height-value').textContent = '0';
  clearView(imageView);
  clearView(maskView);
  maskNotice.hidden = true;
}

let previewRun = 0;

// The window's preview of the current row: the size from its size text, then
// its picture and mask when the size is known.
async function preview() {
  if (selected < 0)
    return;
  const run = ++previewRun;
  const entry = entries[selected];
  const answer = await ask('preview', {
    files: entries.map((e) => e.file), name: entry.name, sizeText: entry.size,
  });
  if (run !== previewRun)
    return;
  $('width-value').textContent = String(answer.width);
  $('height-value').textContent = String(answer.height);
  if (answer.width !== 0 && answer.height !== 0) {
    clearView(imageView);
    clearView(maskView);
  }
  if (answer.image)
    drawView(imageView, answer.imageWidth, answer.imageHeight, answer.imagePixels);
  if (answer.mask) {
    maskNotice.hidden = true;
    drawView(maskView, answer.maskWidth, answer.maskHeight, answer.maskPixels);
  } else if (answer.maskMissing) {
    maskNotice.hidden = false;
  }
  if (answer.error)
    showStatus(`${entry.name}: ${answer.error}`);
}

function selectRow(row, focus = false) {
  if (row < 0 || row >= entries.length)
    return;
  selected = row;
  renderList();
  if (focus)
    rows.children[row].focus();
  preview().catch((error) => showStatus(error.message));
}

async function addFiles(files) {
  if (files.length === 0)
    return;
  if (entries.length === 0) {
    listType = upperCaseAsciiLetters(extensionOf(files[0].name).slice(1));
    $('type-value').textContent = listType;
  }
  if (!files.every((file) => hasExtension(file.name, `.${listType}`))) {
    showStatus('Cannot add files with different extensions!');
    return;
  }
  const answers = await ask('probe', {
    files, names: files.map((file) => file.name), sizeFromFileName: $('size-from-name').checked,
  });
  // Entries before a failing probe stay added, as in the window.
  let failure = '';
  for (const [i, file] of files.entries()) {
    if (answers[i].error !== undefined) {
      failure = `${file.name}: ${answers[i].error}`;
      break;
    }
    const entry = { name: file.name, file, size: answers[i].size };
    const known = entries.findIndex((e) => e.name === file.name);
    if (known >= 0)
      entries[known] = entry;
    else
      entries.push(entry);
  }
  showStatus(failure);
  if (entries.length > 0)
    selectRow(entries.length - 1);
}

function removeSelected() {
  if (selected >= 0 && entries.length > 0) {
    entries.splice(selected, 1);
    selected = Math.min(selected, entries.length - 1);
  }
  if (entries.length > 0) {
    selectRow(selected);
    return;
  }
  clearList();
}

function clearList() {
  entries.length = 0;
  selected = -1;
  ++previewRun;
  renderList();
  resetDisplay();
}

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

function stemOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// Every entry converted as pelmaro-convert converts it; one output is
// downloaded as it is, several in one zip archive.
async function convert() {
  if (entries.length === 0)
    return;
  const answer = await engines.convert(entries.map((e) => e.file), entries.map((e) => e.name));
  document.documentElement.dataset.engines = String(engines.started);
  document.documentElement.dataset.engineMemory = String(answer.heapBytes ?? 0);
  if (answer.error) {
    showStatus(answer.error);
    return;
  }
  const converted = answer.results.filter((result) => !result.error);
  const outputs = converted.flatMap((result) => result.outputs);
  if (outputs.length === 1) {
    download(outputs[0].name, outputs[0].bytes, 'application/octet-stream');
  } else if (outputs.length > 1) {
    const name = converted.length === 1 ? `${stemOf(converted[0].input)}.zip` : 'converted.zip';
    download(name, storedZip(outputs), 'application/zip');
  }
  const lines = [];
  if (converted.length > 0) {
    const files = converted.length === 1 ? 'file' : 'files';
    lines.push(`Converted ${converted.length} ${files} in ${answer.milliseconds} ms`);
  }
  for (const result of answer.results)
    if (result.error)
      lines.push(`${result.input}: ${result.error}`);
  showStatus(lines.join('\n'));
}

// Each command runs alone; the status line tells of the last one: its
// failure, or what Convert did.
function command(work) {
  return async () => {
    showStatus('');
    for (const button of buttons)
      button.disabled = true;
    try {
      await work();
    } catch (error) {
      showStatus(error.message);
    } finally {
      for (const button of buttons)
        button.disabled = false;
    }
  };
}

$('add-files').addEventListener('click', () => fileInput.click());
fileInput.addEventListener('change', command(async () => {
  const files = [...fileInput.files];
  fileInput.value = '';
  await addFiles(files);
}));
$('remove-file').addEventListener('click', command(async () => removeSelected()));
$('clear-list').addEventListener('click', command(async () => clearList()));
$('convert').addEventListener('click', command(convert));
$('about').addEventListener('click', () => $('about-box').showModal());

// Files dropped on the list are added as those chosen are.
const listBox = $('list-box');
listBox.addEventListener('dragover', (event) => {
  if (event.dataTransfer.types.includes('Files')) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  }
});
listBox.addEventListener('drop', (event) => {
  event.preventDefault();
  const files = [...event.dataTransfer.files];
  command(() => addFiles(files))();
});

// Up and Down move through the list as in the window.
rows.addEventListener('keydown', (event) => {
  if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
    event.preventDefault();
    selectRow(selected + (event.key === 'ArrowUp' ? -1 : 1), true);
  }
});

document.documentElement.dataset.ready = 'true';
