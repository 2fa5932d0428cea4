// The page's own code, run inside lzw12Page() beside the codec (createLzw12) and the binding
// (bind): in the page it drives the form, and in a worker started from lzw12Page's own text it
// runs the codec over the chosen file, so that the page stays responsive.
//
//   page ──{ file, compressing }──▶ worker: file.stream() ─▶ Compressor / Decompressor
//   page ◀──{ progress } … { done, blob, seconds } or { fault, reason, partial }── worker

const PROGRESS_EVERY_MS = 100;

async function runInWorker() {
  const lzw12 = bind(await createLzw12());
  self.onmessage = async ({ data: { file, compressing } }) => {
    const codec = compressing ? new lzw12.Compressor() : new lzw12.Decompressor();
    const take = (chunk) => (compressing ? codec.compress(chunk) : codec.decompress(chunk));
    const pieces = [];
    const started = performance.now();
    let read = 0;
    let shown = started;
    try {
      const reader = file.stream().getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          break;
        }
        pieces.push(take(value));
        read += value.length;
        if (performance.now() - shown >= PROGRESS_EVERY_MS) {
          shown = performance.now();
          self.postMessage({ kind: 'progress', read, total: file.size });
        }
      }
      pieces.push(codec.finish());
      const seconds = (performance.now() - started) / 1000;
      self.postMessage({ kind: 'done', blob: new Blob(pieces), seconds });
    } catch (error) {
      if (!(error instanceof lzw12.Lzw12Error)) {
        self.postMessage({ kind: 'fault', reason: String(error), partial: null });
        return;
      }
      pieces.push(error.partial);
      self.postMessage({ kind: 'fault', reason: error.message, partial: new Blob(pieces) });
    } finally {
      codec.free();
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
  const progress = element('progress');
  const status = element('status');
  const download = element('download');
  const partial = element('partial');
  const links = [];
  let chosen = null;
  let busy = false;

  const worker = new Worker(
    URL.createObjectURL(new Blob([`(${lzw12Page.toString()})();`], { type: 'text/javascript' })),
  );
  let ready = false;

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
  const settle = () => {
    for (const button of buttons) {
      button.disabled = busy || !ready || chosen === null;
    }
  };
  const choose = (file) => {
    chosen = file ?? null;
    clear();
    element('chosen').textContent =
      chosen === null ? 'No file chosen.' : `${chosen.name}, ${describeSize(chosen.size)}`;
    status.textContent = '';
    settle();
  };

  const run = (compressing) => {
    const file = chosen;
    clear();
    busy = true;
    settle();
    status.textContent = compressing ? 'Compressing…' : 'Decompressing…';
    worker.onmessage = ({ data }) => {
      if (data.kind === 'progress') {
        progress.value = data.total === 0 ? 1 : data.read / data.total;
        return;
      }
      busy = false;
      settle();
      progress.value = 1;
      const name = outputName(file.name, compressing);
      if (data.kind === 'done') {
        status.textContent = compressing ? 'Compressed.' : 'Decompressed.';
        element('size-in').textContent = describeSize(file.size);
        element('size-out').textContent = describeSize(data.blob.size);
        element('time').textContent = `${data.seconds.toFixed(3)} s`;
        element('figures').hidden = false;
        offer(download, data.blob, name, `Download ${name}`);
        download.focus();
        return;
      }
      status.textContent = 'The file could not be decompressed.';
      element('reason').textContent = `${file.name}: ${data.reason}`;
      element('fault').hidden = false;
      if (data.partial !== null) {
        offer(
          partial,
          data.partial,
          `${name}.partial`,
          `Download the ${describeSize(data.partial.size)} decoded before the fault`,
        );
      }
    };
    worker.postMessage({ file, compressing });
  };

  worker.onmessage = ({ data }) => {
    if (data.kind === 'ready') {
      ready = true;
      settle();
    }
  };
  input.addEventListener('change', () => choose(input.files[0]));
  buttons[0].addEventListener('click', () => run(true));
  buttons[1].addEventListener('click', () => run(false));

  const drop = element('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (!busy && event.dataTransfer.files.length > 0) {
      choose(event.dataTransfer.files[0]);
    }
  });
}

if (typeof document === 'undefined') {
  runInWorker();
} else {
  runPage();
}
