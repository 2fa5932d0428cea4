// The page's own code, run inside lzw12Page() beside the codec (createLzw12) and the binding
// (bind): in the page it drives the form, and in a worker started from lzw12Page's own text it
// runs the codec over the chosen file, so that the page stays responsive.
//
//   page ──{ file, compressing, saving }──▶ worker: file.stream() ─▶ the codec's stream ─▶
//       a file the user chose (saving), or Blobs kept in the page
//   page ◀──{ progress } … { done, blob, written, seconds }
//                        or { fault, reason, offset, written, partial }── worker

const PROGRESS_EVERY_MS = 100;
// Output kept in the page is folded into a Blob every so many bytes, so that the tab never
// holds the pieces and a joined copy of all of them at once.
const FOLD_BYTES = 16 * 1024 * 1024;
const OUTPUT_TYPE = 'application/octet-stream';

function runInWorker() {
  const wasm = {};
  createLzw12(wasm); // fills `wasm` before it returns: the module compiles synchronously
  const lzw12 = bind(wasm);
  // The file through the codec's stream, its output written to `saving` (a file the user chose)
  // or kept in the page as Blobs; the progress follows both the input and the output.
  self.onmessage = async ({ data: { file, compressing, saving } }) => {
    const started = performance.now();
    let read = 0;
    let written = 0;
    let shown = started;
    const counting = new TransformStream({
      transform(chunk, controller) {
        read += chunk.length;
        controller.enqueue(chunk);
      },
    });
    const output = file
      .stream()
      .pipeThrough(counting)
      .pipeThrough(compressing ? lzw12.compressStream() : lzw12.decompressStream())
      .getReader();
    const disk = saving ? await saving.createWritable() : null;
    const kept = [];
    let unfolded = [];
    let unfoldedBytes = 0;
    const fold = () => {
      kept.push(new Blob(unfolded, { type: OUTPUT_TYPE }));
      unfolded = [];
      unfoldedBytes = 0;
    };
    try {
      for (;;) {
        const { done, value } = await output.read();
        if (done) {
          break;
        }
        written += value.length;
        if (disk !== null) {
          await disk.write(value);
        } else {
          unfolded.push(value);
          unfoldedBytes += value.length;
          if (unfoldedBytes >= FOLD_BYTES) {
            fold();
          }
        }
        if (performance.now() - shown >= PROGRESS_EVERY_MS) {
          shown = performance.now();
          self.postMessage({ kind: 'progress', read, total: file.size, written });
        }
      }
      await disk?.close();
      fold();
      const seconds = (performance.now() - started) / 1000;
      const blob = disk === null ? new Blob(kept, { type: OUTPUT_TYPE }) : null;
      self.postMessage({ kind: 'done', blob, written, seconds });
    } catch (error) {
      // A file the user chose is left as it was: the bytes before a fault are offered below.
      await disk?.abort();
      fold();
      const faulty = error instanceof lzw12.Lzw12Error;
      self.postMessage({
        kind: 'fault',
        reason: faulty ? error.message : String(error),
        offset: faulty ? error.offset : null,
        written,
        partial: disk === null && written > 0 ? new Blob(kept, { type: OUTPUT_TYPE }) : null,
      });
    }
  };
  self.postMessage({ kind: 'ready' });
}

// `NAME.lzw` for a compressed file, and the name without `.lzw` for a decompressed one.
function outputName(name, compressing) {
  if (compressing) {
    return `${name}.lzw`;
  }
  return name.toLowerCase().endsWith('.lzw') && name.length > 4 ? name.slice(0, -4) : `${name}.out`;
}

function describeSize(bytes) {
  const units = ['bytes', 'KiB', 'MiB', 'GiB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = unit === 0 ? String(value) : value.toFixed(1);
  return `${shown} ${units[unit]} (${bytes.toLocaleString('en')} bytes)`;
}

function runPage() {
  const element = (id) => document.getElementById(id);
  const input = element('file');
  const buttons = [element('compress'), element('decompress')];
  const cancel = element('cancel');
  const saveToDisk = element('save-to-disk');
  const progress = element('progress');
  const status = element('status');
  const download = element('download');
  const partial = element('partial');
  const links = [];
  let chosen = null;
  let busy = false;
  let ready = false;
  let worker = null;

  // Where the browser can write a file as it goes, the user may choose one before a run.
  if (typeof window.showSaveFilePicker === 'function') {
    element('saving').hidden = false;
  }

  const offer = (link, blob, name, text) => {
    const url = URL.createObjectURL(blob);
    links.push(url);
    link.href = url;
    link.download = name;
    link.textContent = text;
    link.hidden = false;
  };
  const clear = () => {
    for (const url of links.splice(0)) {
      URL.revokeObjectURL(url);
    }
    download.hidden = true;
    partial.hidden = true;
    element('fault').hidden = true;
    element('figures').hidden = true;
    progress.value = 0;
  };
  // While a run works, nothing that would start another, or change its file, can be used.
  const settle = () => {
    for (const button of buttons) {
      button.disabled = busy || !ready || chosen === null;
    }
    input.disabled = busy;
    saveToDisk.disabled = busy;
    cancel.hidden = !busy;
    element('drop').classList.toggle('locked', busy);
  };
  const choose = (file) => {
    chosen = file ?? null;
    clear();
    element('chosen').textContent =
      chosen === null ? 'No file chosen.' : `${chosen.name}, ${describeSize(chosen.size)}`;
    status.textContent = '';
    settle();
  };

  const start = () => {
    ready = false;
    worker = new Worker(
      URL.createObjectURL(new Blob([`(${lzw12Page.toString()})();`], { type: 'text/javascript' })),
    );
    worker.onmessage = ({ data }) => {
      if (data.kind === 'ready') {
        ready = true;
        settle();
      }
    };
  };

  const finished = (file, compressing, saving, data) => {
    busy = false;
    settle();
    const name = outputName(file.name, compressing);
    if (data.kind === 'done') {
      progress.value = 1;
      status.textContent = compressing ? 'Compressed.' : 'Decompressed.';
      element('size-in').textContent = describeSize(file.size);
      element('size-out').textContent = describeSize(data.written);
      element('time').textContent = `${data.seconds.toFixed(3)} s`;
      element('figures').hidden = false;
      if (data.blob !== null) {
        offer(download, data.blob, name, `Download ${name}`);
        download.focus();
      } else {
        status.textContent += ` Saved as ${saving.name}.`;
      }
      return;
    }
    // The bar stops where the damage is.
    if (data.offset !== null && file.size > 0) {
      progress.value = data.offset / file.size;
    }
    status.textContent = compressing
      ? 'The file could not be compressed.'
      : 'The file could not be decompressed.';
    const place = data.offset === null
      ? ''
      : `, at byte ${data.offset.toLocaleString('en')} of ${file.size.toLocaleString('en')}`;
    const recovered = compressing
      ? ''
      : `; ${data.written.toLocaleString('en')} bytes were decoded before it`;
    const kept = saving !== null ? `; ${saving.name} was left as it was` : '';
    element('reason').textContent = `${file.name}: ${data.reason}${place}${recovered}${kept}.`;
    element('fault').hidden = false;
    if (data.partial !== null && data.partial.size > 0) {
      offer(
        partial,
        data.partial,
        `${name}.partial`,
        `Download the ${describeSize(data.partial.size)} decoded before the fault`,
      );
    }
    // Focus brings the outcome into sight, below the fold on a phone: the salvage where there
    // is one, otherwise the reason.
    (partial.hidden ? element('fault') : partial).focus();
  };

  const run = async (compressing) => {
    const file = chosen;
    const name = outputName(file.name, compressing);
    let saving = null;
    if (!saveToDisk.hidden && saveToDisk.checked && typeof window.showSaveFilePicker === 'function') {
      try {
        saving = await window.showSaveFilePicker({ suggestedName: name });
      } catch {
        return; // the user chose no file: nothing runs
      }
    }
    clear();
    busy = true;
    settle();
    status.textContent = compressing ? 'Compressing…' : 'Decompressing…';
    worker.onmessage = ({ data }) => {
      if (data.kind === 'progress') {
        progress.value = data.total === 0 ? 1 : data.read / data.total;
        status.textContent = `${compressing ? 'Compressing' : 'Decompressing'}… ` +
          `${describeSize(data.written)} written`;
        return;
      }
      finished(file, compressing, saving, data);
    };
    worker.postMessage({ file, compressing, saving });
  };

  // A run is stopped at once: its worker is ended, and a new one takes the next run.
  cancel.addEventListener('click', () => {
    worker.terminate();
    busy = false;
    clear();
    status.textContent = 'Cancelled.';
    start();
    settle();
  });

  start();
  input.addEventListener('change', () => choose(input.files[0]));
  buttons[0].addEventListener('click', () => run(true));
  buttons[1].addEventListener('click', () => run(false));

  const drop = element('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.toggle('over', !busy);
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (!busy && event.dataTransfer.files.length > 0) {
      // The file input names the dropped file too, so that the page shows one name.
      input.files = event.dataTransfer.files;
      choose(event.dataTransfer.files[0]);
    }
  });
}

if (typeof document === 'undefined') {
  runInWorker();
} else {
  runPage();
}
