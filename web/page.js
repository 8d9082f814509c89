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
const buttons = ['add-files', 'size-file', 'remove-file', 'clear-list', 'open-folder', 'convert'].map($);

// The engines; adding and previewing ask the first, Convert shares the files
// out among them all.
const engines = new EnginePool((reason) => showStatus(reason));

function ask(kind, message) {
  return engines.ask(kind, message);
}

// The list: {name, file, size, ownSize, folder} in the order added; `ownSize`
// when Size... gave the size, `folder` the directory handle of an entry that
// came from Open folder... (its outputs are written there). `selected` is the
// current row.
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

// The list is one stop of the Tab key: its current row, or the list itself
// while it is empty. Focus in the list stays there when it is drawn again.
const table = $('file-list');

function renderList() {
  const hadFocus = table.contains(document.activeElement);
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
  table.tabIndex = entries.length === 0 ? 0 : -1;
  if (hadFocus)
    (rows.children[selected] ?? table).focus();
}

function clearView(canvas) {
  canvas.width = 0;
  canvas.height = 0;
  canvas.style.width = '';
  canvas.style.height = '';
}

// A picture smaller than its view is shown enlarged by the largest whole
// factor that fits, each of its pixels a square of the screen's; a larger one
// is shown scaled down to the view.
function drawView(canvas, width, height, pixels) {
  canvas.width = width;
  canvas.height = height;
  const view = canvas.parentElement;
  const zoom = Math.max(1, Math.floor(Math.min(view.clientWidth / width, view.clientHeight / height)));
  canvas.style.width = zoom > 1 ? `${width * zoom}px` : '';
  canvas.style.height = zoom > 1 ? `${height * zoom}px` : '';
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
    files: inputFiles(), name: entry.name, sizeText: entry.size,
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

// The files the engine is handed: the list's, then those of the opened folders
// that are not listed (a bitmap's mask file among them), one of each name.
const folderFiles = [];

function inputFiles() {
  const files = new Map();
  for (const file of [...entries.map((e) => e.file), ...folderFiles])
    if (!files.has(file.name))
      files.set(file.name, file);
  return [...files.values()];
}

async function addFiles(files, folder = null) {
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
    const entry = { name: file.name, file, size: answers[i].size, ownSize: false, folder };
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
  folderFiles.length = 0;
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

// Every entry converted as pelmaro-convert converts it: those of a size of
// their own (Size...) one by one with --size, the others together; the
// options of the panel given for a list of pictures. An entry of an opened
// folder has its outputs written into that folder; of the others, one output
// is downloaded as it is, several in one zip archive.
async function convert() {
  if (entries.length === 0)
    return;
  const words = listType === 'RAW' ? [] : optionWords();
  // An entry is converted with the size the list shows, as the window
  // converts it: a RAW entry without a width and a height above 0 (added
  // while "Get size from filename" was not ticked, for one) is refused until
  // Size... gives it one, whatever its name says; so is a bitmap whose header
  // gives no width above 0 or a height of 0.
  const refused = new Map();
  if (listType === 'RAW' || listType === 'BMP')
    for (const entry of entries) {
      const size = lenientSizeOf(entry.size);
      const known = listType === 'BMP' ? size.width > 0 && size.height !== 0 : size.width > 0 && size.height > 0;
      if (!known)
        refused.set(entry.name, { input: entry.name, message: `Cannot convert "${entry.name}": its size is unknown` });
    }
  const converting = entries.filter((e) => !refused.has(e.name));
  const sized = converting.filter((e) => e.ownSize && listType === 'RAW');
  const together = converting.filter((e) => !sized.includes(e));
  const calls = [
    ...(together.length > 0 ? [{ names: together.map((e) => e.name), words }] : []),
    ...sized.map((e) => ({ names: [e.name], words: ['--size', e.size, ...words] })),
  ];
  const files = inputFiles();
  const byInput = new Map();
  let milliseconds = 0;
  for (const call of calls) {
    const answer = await engines.convert(files, call.names, call.words);
    document.documentElement.dataset.engines = String(engines.started);
    document.documentElement.dataset.engineMemory = String(answer.heapBytes ?? 0);
    if (answer.error) {
      showStatus(answer.error);
      return;
    }
    milliseconds += answer.milliseconds;
    for (const result of answer.results)
      byInput.set(result.input, result);
  }
  // In the list's order.
  const results = entries.map((e) => byInput.get(e.name) ?? refused.get(e.name)).filter(Boolean);
  const failures = [];
  const downloaded = [];
  for (const result of results) {
    if (result.error || result.message)
      continue;
    const folder = entries.find((e) => e.name === result.input)?.folder;
    if (!folder) {
      downloaded.push(result);
      continue;
    }
    for (const output of result.outputs) {
      try {
        await writeIntoFolder(folder, output.name, output.bytes);
      } catch (error) {
        failures.push(`${output.name}: ${error.message}`);
      }
    }
  }
  const outputs = downloaded.flatMap((result) => result.outputs);
  if (outputs.length === 1) {
    download(outputs[0].name, outputs[0].bytes, 'application/octet-stream');
  } else if (outputs.length > 1) {
    const name = downloaded.length === 1 ? `${stemOf(downloaded[0].input)}.zip` : 'converted.zip';
    download(name, storedZip(outputs), 'application/zip');
  }
  const converted = results.filter((result) => !result.error && !result.message);
  const lines = [];
  if (converted.length > 0) {
    const count = converted.length === 1 ? 'file' : 'files';
    lines.push(`Converted ${converted.length} ${count} in ${milliseconds} ms`);
  }
  for (const result of results)
    if (result.message)
      lines.push(result.message);
    else if (result.error)
      lines.push(`${result.input}: ${result.error}`);
  lines.push(...failures);
  showStatus(lines.join('\n'));
}

// An output written beside its source: into a swap file that replaces the
// file when closed, so the folder holds the whole output or its old file.
async function writeIntoFolder(folder, name, bytes) {
  const handle = await folder.getFileHandle(name, { create: true });
  const writable = await handle.createWritable();
  try {
    await writable.write(bytes);
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  await writable.close();
}

// "Size...": the entry's width, then its height, each asked with its old
// value; a box cancelled gives 0, and both 0 keep a size that was valid.
function askWholeNumber(caption, prompt) {
  for (;;) {
    const text = window.prompt(`${caption}\n${prompt}`, '0');
    if (text === null)
      return 0;
    const trimmed = text.trim();
    if (/^[+-]?\d+$/.test(trimmed)) {
      const value = Number(trimmed);
      if (value >= -2147483648 && value <= 2147483647)
        return value;
    }
  }
}

// A whole number as the window reads one: blanks before it, a sign, "$",
// "x" or "0x" before hexadecimal digits (a 32-bit pattern); null for text
// that is none.
function readWholeNumber(text) {
  let i = 0;
  const n = text.length;
  while (i < n && text.charCodeAt(i) <= 32)
    ++i;
  let negative = false;
  if (i < n && (text[i] === '+' || text[i] === '-')) {
    negative = text[i] === '-';
    ++i;
  }
  let base = 10;
  if (i < n && (text[i] === '$' || text[i] === 'x' || text[i] === 'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < n && text[i] === '0' && (text[i + 1] === 'x' || text[i + 1] === 'X')) {
    base = 16;
    i += 2;
  }
  if (i === n)
    return null;
  const limit = base === 16 ? 0xFFFFFFFF : negative ? 0x80000000 : 0x7FFFFFFF;
  let value = 0;
  for (; i < n; ++i) {
    const digit = /[0-9A-Fa-f]/.test(text[i]) ? parseInt(text[i], 16) : -1;
    if (digit < 0 || digit >= base)
      return null;
    value = value * base + digit;
    if (value > limit)
      return null;
  }
  return negative ? -value | 0 : value | 0;
}

// The width and height the preview reads from a size text: "Unknown" and
// other text that is no number give 0.
function lenientSizeOf(text) {
  const whole = (part) => readWholeNumber(part) ?? 0;
  const separator = text.indexOf('x');
  if (separator < 0)
    return { width: 0, height: whole(text) };
  return { width: whole(text.slice(0, separator)), height: whole(text.slice(separator + 1)) };
}

// The old width and height Size... shows, read as the window reads them: a
// size text without "x" gives 0 and 0, one with a part that is no number is
// refused.
function strictSizeOf(text) {
  const separator = text.indexOf('x');
  if (separator < 0)
    return { width: 0, height: 0 };
  const whole = (part) => {
    const value = readWholeNumber(part);
    if (value === null)
      throw new Error(`'${part}' is not a valid integer value`);
    return value;
  };
  return { width: whole(text.slice(0, separator)), height: whole(text.slice(separator + 1)) };
}

function sizeSelected() {
  if (entries.length === 0 || selected < 0)
    return;
  const entry = entries[selected];
  const old = strictSizeOf(entry.size);
  let entered = {
    width: askWholeNumber('Enter width:', `Old value:${old.width}`),
    height: askWholeNumber('Enter height:', `Old value:${old.height}`),
  };
  if (old.width > 0 && old.height > 0 && entered.width === 0 && entered.height === 0)
    entered = old;
  entry.size = `${entered.width}x${entered.height}`;
  entry.ownSize = true;
  selectRow(selected);
}

// "Open folder...": the folder's files of the list's type (the first one's
// type when the list is empty) are added, in the order of their names; its
// other bitmaps are handed to the engine too, for the mask files.
const pictureTypes = ['.raw', '.bmp', '.png', '.jpg', '.jpeg', '.gif'];

async function openFolder() {
  let folder;
  try {
    folder = await window.showDirectoryPicker({ id: 'pelmaro', mode: 'readwrite' });
  } catch (error) {
    if (error.name === 'AbortError')
      return;
    throw error;
  }
  const found = [];
  for await (const handle of folder.values())
    if (handle.kind === 'file' && pictureTypes.some((type) => hasExtension(handle.name, type)))
      found.push(await handle.getFile());
  found.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  if (found.length === 0)
    return;
  const type = entries.length === 0 ? extensionOf(found[0].name) : `.${listType}`;
  const listed = found.filter((file) => hasExtension(file.name, type));
  folderFiles.push(...found.filter((file) => !listed.includes(file) && hasExtension(file.name, '.bmp')));
  await addFiles(listed, folder);
}

// The options of pictures converted into RAW files or C sources, as the
// converter's words; kept in the browser between visits.
const optionControls = [...document.querySelectorAll('[data-option]')];
const optionsKey = 'pelmaro.options';

function optionValues() {
  return Object.fromEntries(optionControls.map((control) =>
    [control.dataset.option, control.type === 'checkbox' ? control.checked : control.value]));
}

function optionWords() {
  const o = optionValues();
  const c = o.format === 'c' || o.format === 'h';
  const words = [];
  if (o.format)
    words.push('--format', o.format);
  if (o.byteOrder !== 'big')
    words.push('--byte-order', o.byteOrder);
  if (o.pixelFormat !== 'rgb565')
    words.push('--pixel-format', o.pixelFormat);
  if (o.dither)
    words.push('--dither');
  if (o.alphaThreshold !== '128')
    words.push('--alpha-threshold', o.alphaThreshold);
  if (o.background !== '')
    words.push('--background', o.background);
  if (o.maskRows)
    words.push('--mask-rows');
  if (o.cWords && c)
    words.push('--c-words');
  if (o.swapBytes && o.cWords && c)
    words.push('--swap-bytes');
  if (o.noMask)
    words.push('--no-mask');
  return words;
}

try {
  const kept = JSON.parse(localStorage.getItem(optionsKey) ?? '{}');
  for (const control of optionControls) {
    const value = kept[control.dataset.option];
    if (control.type === 'checkbox' && typeof value === 'boolean')
      control.checked = value;
    else if (control.type !== 'checkbox' && typeof value === 'string')
      control.value = value;
  }
} catch {
  // Options that cannot be read back start at the converter's defaults.
}
for (const control of optionControls)
  control.addEventListener('change', () => {
    try {
      localStorage.setItem(optionsKey, JSON.stringify(optionValues()));
    } catch {
      // Storage refused: the options hold for this visit.
    }
  });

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
$('size-file').addEventListener('click', command(async () => sizeSelected()));
$('open-folder').addEventListener('click', command(openFolder));
$('remove-file').addEventListener('click', command(async () => removeSelected()));
$('clear-list').addEventListener('click', command(async () => clearList()));
$('convert').addEventListener('click', command(convert));
$('about').addEventListener('click', () => $('about-box').showModal());

// Files dropped on the list are added as those chosen are; a dropped folder
// gives the pictures directly inside it, in the order of their names, as the
// window takes a folder (not those of its subfolders). All of them together
// have the list's one extension, or none is added.
function readEntries(reader) {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

function fileOfEntry(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

async function picturesOfFolder(folder) {
  const inside = [];
  const reader = folder.createReader();
  // A folder is read in batches, until an empty one.
  for (let batch = await readEntries(reader); batch.length > 0; batch = await readEntries(reader))
    inside.push(...batch.filter((entry) => entry.isFile && pictureTypes.some((type) => hasExtension(entry.name, type))));
  inside.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return Promise.all(inside.map(fileOfEntry));
}

async function droppedFiles(dropped) {
  const files = [];
  for (const { entry, file } of dropped) {
    if (entry?.isDirectory)
      files.push(...await picturesOfFolder(entry));
    else if (file)
      files.push(file);
  }
  return files;
}

// While files are dragged over the list it is outlined.
const listBox = $('list-box');
listBox.addEventListener('dragover', (event) => {
  if (event.dataTransfer.types.includes('Files')) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    listBox.classList.add('dropping');
  }
});
listBox.addEventListener('dragleave', (event) => {
  if (!listBox.contains(event.relatedTarget))
    listBox.classList.remove('dropping');
});
listBox.addEventListener('drop', (event) => {
  event.preventDefault();
  listBox.classList.remove('dropping');
  // The items answer only while the drop is handled: each is taken now.
  const dropped = Array.from(event.dataTransfer.items ?? [])
    .filter((item) => item.kind === 'file')
    .map((item) => ({ entry: item.webkitGetAsEntry?.() ?? null, file: item.getAsFile() }));
  command(async () => addFiles(await droppedFiles(dropped)))();
});

// Up and Down, Home and End move through the list as in the window.
rows.addEventListener('keydown', (event) => {
  const target = { ArrowUp: selected - 1, ArrowDown: selected + 1, Home: 0, End: entries.length - 1 }[event.key];
  if (target !== undefined) {
    event.preventDefault();
    selectRow(target, true);
  }
});

// The list's menu: the commands of the buttons beside it, opened by the right
// button, the context-menu key or Shift+F10, worked by the keyboard.
const menu = $('list-menu');
const menuItems = [...menu.querySelectorAll('[role="menuitem"]')];
let menuReturn = null;

function openMenu(x, y) {
  const empty = entries.length === 0;
  const enabled = {
    'add-files': true, 'size-file': !empty && listType !== 'BMP', 'remove-file': !empty, 'clear-list': !empty,
  };
  for (const item of menuItems)
    item.setAttribute('aria-disabled', String(!enabled[item.dataset.command]));
  if (menu.hidden)
    menuReturn = document.activeElement;
  menu.hidden = false;
  const room = menu.getBoundingClientRect();
  menu.style.left = `${Math.max(0, Math.min(x, window.innerWidth - room.width))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, window.innerHeight - room.height))}px`;
  menuItems[0].focus();
}

function closeMenu() {
  if (menu.hidden)
    return;
  menu.hidden = true;
  if (menuReturn && menuReturn.isConnected)
    menuReturn.focus();
  menuReturn = null;
}

function runMenuItem(item) {
  if (item.getAttribute('aria-disabled') === 'true')
    return;
  closeMenu();
  $(item.dataset.command).click();
}

function openMenuAtList() {
  const row = rows.children[selected] ?? listBox;
  const place = row.getBoundingClientRect();
  openMenu(place.left + 8, place.bottom);
}

listBox.addEventListener('contextmenu', (event) => {
  event.preventDefault();
  // The keyboard's menu key fires this too, with no button.
  if (event.button === 2)
    openMenu(event.clientX, event.clientY);
  else
    openMenuAtList();
});
listBox.addEventListener('keydown', (event) => {
  if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
    event.preventDefault();
    openMenuAtList();
  }
});
menu.addEventListener('keydown', (event) => {
  const at = menuItems.indexOf(document.activeElement);
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    const step = event.key === 'ArrowDown' ? 1 : menuItems.length - 1;
    menuItems[(at + step) % menuItems.length].focus();
  } else if (event.key === 'Home') {
    menuItems[0].focus();
  } else if (event.key === 'End') {
    menuItems[menuItems.length - 1].focus();
  } else if (event.key === 'Enter' || event.key === ' ') {
    if (at >= 0)
      runMenuItem(menuItems[at]);
  } else if (event.key === 'Escape' || event.key === 'Tab') {
    closeMenu();
  } else {
    return;
  }
  event.preventDefault();
});
menu.addEventListener('click', (event) => {
  const item = event.target.closest('[role="menuitem"]');
  if (item)
    runMenuItem(item);
});
menu.addEventListener('contextmenu', (event) => event.preventDefault());
document.addEventListener('pointerdown', (event) => {
  if (!menu.hidden && !menu.contains(event.target))
    closeMenu();
});

document.documentElement.dataset.ready = 'true';
