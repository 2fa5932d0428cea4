// binding: lzw12's codec in JavaScript, over the library's C interface compiled to WebAssembly.
// bind(wasm) takes an instantiated module and gives the package's API; nothing here knows
// whether it runs in Node, a page or a worker.
//
// Data crosses into WebAssembly memory through two buffers of a context's own, in steps of
// at most STEP_BYTES of input, so that memory stays the same whatever the input's size:
//
//   JS chunk ──copy STEP_BYTES──▶ [input buffer] ──lzw12_compress / lzw12_decompress──▶
//   [output buffer] ──copy out when full──▶ pieces of at most OUTPUT_BYTES ──▶ the caller
//
// Each buffer is described by a record the C functions move on: { data, size, pos }, three
// 32-bit words, as size_t is in 32-bit WebAssembly.

const STEP_BYTES = 64 * 1024;
const OUTPUT_BYTES = 1024 * 1024;
const RECORD_BYTES = 12;

const OK = 0;
const OUTPUT_FULL = 1;
// The codecs' own steps, out of the API's sight.
const TAKE = Symbol('take');
const END = Symbol('end');
// A failure's words, as the library gives them, by its status's name; filled in by bind().
const MESSAGES = new Map();

/** A stream that is not one the compressor writes, or memory that ran out. */
export class Lzw12Error extends Error {
  constructor(code, partial = new Uint8Array(0)) {
    super(MESSAGES.get(code) ?? code);
    this.name = 'Lzw12Error';
    /** The library's status: LZW12_MALFORMED, LZW12_NO_CODE, LZW12_BAD_END or LZW12_NO_MEMORY. */
    this.code = code;
    /** The bytes decoded before the fault. */
    this.partial = partial;
  }
}

function checkBytes(data, what) {
  if (!(data instanceof Uint8Array)) {
    throw new TypeError(`${what} must be a Uint8Array, not ${data === null ? 'null' : typeof data}`);
  }
}

// Pieces joined into one array.
function join(pieces) {
  if (pieces.length === 1) {
    return pieces[0];
  }
  let size = 0;
  for (const piece of pieces) {
    size += piece.length;
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

export function bind(wasm) {
  const heap = () => wasm.HEAPU8; // a new view whenever memory grows
  const words = () => wasm.HEAPU32;
  // A string the library returns, which ends at its first zero byte.
  const text = (pointer) =>
    new TextDecoder().decode(heap().subarray(pointer, heap().indexOf(0, pointer)));
  const nameOf = (status) => text(wasm._lzw12_status_name(status));
  // Every failure the library names, with its words: the statuses below zero, down to the first
  // it does not know.
  for (let status = -1; nameOf(status) !== 'LZW12_UNKNOWN'; --status) {
    MESSAGES.set(nameOf(status), text(wasm._lzw12_status_message(status)));
  }

  // Frees what a context holds once its object is collected, where the user did not.
  const orphans = new FinalizationRegistry((release) => release());

  // One direction of the codec: a context, its two buffers and their records.
  class Channel {
    constructor(direction) {
      this.direction = direction;
      this.context = direction.create();
      const inputBytes = STEP_BYTES;
      const outputBytes = direction.outputBytes;
      this.memory = this.context === 0 ? 0 : wasm._malloc(2 * RECORD_BYTES + inputBytes + outputBytes);
      if (this.memory === 0) {
        this.release();
        throw new Lzw12Error('LZW12_NO_MEMORY');
      }
      this.input = this.memory;
      this.output = this.memory + RECORD_BYTES;
      this.inputData = this.memory + 2 * RECORD_BYTES;
      this.outputData = this.inputData + inputBytes;
      this.outputBytes = outputBytes;
      this.setRecord(this.output, this.outputData, outputBytes, 0);
      this.pieces = [];
      this.ended = false;
    }

    setRecord(record, data, size, pos) {
      const at = record >>> 2;
      const word = words();
      word[at] = data;
      word[at + 1] = size;
      word[at + 2] = pos;
    }

    position(record) {
      return words()[(record >>> 2) + 2];
    }

    // Moves what the output buffer holds into a piece of its own.
    takeOutput() {
      const filled = this.position(this.output);
      if (filled > 0) {
        this.pieces.push(heap().slice(this.outputData, this.outputData + filled));
        this.setRecord(this.output, this.outputData, this.outputBytes, 0);
      }
    }

    takePieces() {
      this.takeOutput();
      const pieces = this.pieces;
      this.pieces = [];
      return pieces;
    }

    // Runs `chunk` through the context; the status of the last call.
    feed(chunk) {
      for (let start = 0; start < chunk.length; start += STEP_BYTES) {
        const step = chunk.subarray(start, start + STEP_BYTES);
        heap().set(step, this.inputData);
        this.setRecord(this.input, this.inputData, step.length, 0);
        // A call that stops with output waiting has filled the buffer: empty it, call again.
        let status = this.direction.step(this.context, this.input, this.output);
        while (status === OUTPUT_FULL) {
          this.takeOutput();
          status = this.direction.step(this.context, this.input, this.output);
        }
        if (status !== OK) {
          return status;
        }
      }
      return OK;
    }

    finish() {
      for (;;) {
        const status = this.direction.finish(this.context, this.output);
        if (status !== OUTPUT_FULL) {
          return status;
        }
        this.takeOutput();
      }
    }

    release() {
      if (this.memory) {
        wasm._free(this.memory);
        this.memory = 0;
      }
      if (this.context) {
        this.direction.free(this.context);
        this.context = 0;
      }
    }
  }

  const ENCODING = {
    create: () => wasm._lzw12_encoder_create(),
    free: (context) => wasm._lzw12_encoder_free(context),
    step: (context, input, output) => wasm._lzw12_compress(context, input, output),
    finish: (context, output) => wasm._lzw12_compress_finish(context, output),
    outputBytes: wasm._lzw12_compress_bound(STEP_BYTES),
  };
  const DECODING = {
    create: () => wasm._lzw12_decoder_create(),
    free: (context) => wasm._lzw12_decoder_free(context),
    step: (context, input, output) => wasm._lzw12_decompress(context, input, output),
    finish: (context, output) => wasm._lzw12_decompress_finish(context, output),
    outputBytes: OUTPUT_BYTES,
  };

  // What Compressor and Decompressor share: a channel, freed once, and the checks of a call.
  class Codec {
    #channel;
    #name;
    #failed = null;

    constructor(direction, name) {
      this.#name = name;
      const channel = new Channel(direction);
      this.#channel = channel;
      orphans.register(this, () => channel.release(), this);
    }

    #open() {
      if (this.#channel === null) {
        throw new TypeError(`the ${this.#name} has been freed`);
      }
      if (this.#channel.ended) {
        throw new TypeError(`the ${this.#name} has been finished`);
      }
      if (this.#failed !== null) {
        throw new Lzw12Error(this.#failed);
      }
      return this.#channel;
    }

    // A failed call's status is kept: every later call fails the same way.
    #check(status, pieces) {
      if (status !== OK) {
        this.#failed = nameOf(status);
        throw new Lzw12Error(this.#failed, join(pieces));
      }
      return pieces;
    }

    // The bytes `chunk` gives, in pieces of at most OUTPUT_BYTES each.
    [TAKE](chunk) {
      checkBytes(chunk, 'the chunk');
      const channel = this.#open();
      const status = channel.feed(chunk);
      return this.#check(status, channel.takePieces());
    }

    // The bytes the end of the input gives, in pieces.
    [END]() {
      const channel = this.#open();
      channel.ended = true;
      return this.#check(channel.finish(), channel.takePieces());
    }

    /** The input has ended: the last bytes. The object takes nothing more after that. */
    finish() {
      return join(this[END]());
    }

    /** Frees the WebAssembly memory the object holds; it cannot be used after that. */
    free() {
      if (this.#channel !== null) {
        this.#channel.release();
        this.#channel = null;
        orphans.unregister(this);
      }
    }
  }
  if (typeof Symbol.dispose === 'symbol') {
    Codec.prototype[Symbol.dispose] = function dispose() {
      this.free();
    };
  }

  /** Compresses chunks of any size, down to one byte, into one stream. */
  class Compressor extends Codec {
    constructor() {
      super(ENCODING, 'Compressor');
    }
    /** The stream's bytes that `chunk` completes; some may wait for a later call. */
    compress(chunk) {
      return join(this[TAKE](chunk));
    }
  }

  /** Decodes a stream given in chunks of any size, down to one byte. */
  class Decompressor extends Codec {
    constructor() {
      super(DECODING, 'Decompressor');
    }
    /** The bytes `chunk` decodes to; at a fault, an Lzw12Error whose `partial` holds those
     * of this call before it. */
    decompress(chunk) {
      return join(this[TAKE](chunk));
    }
  }

  function once(Kind, data) {
    checkBytes(data, 'the data');
    const codec = new Kind();
    try {
      const body = codec[TAKE](data);
      try {
        return join([...body, ...codec[END]()]);
      } catch (error) {
        // A fault found at the end (LZW12_BAD_END) comes after the body, which is part of it.
        if (error instanceof Lzw12Error) {
          throw new Lzw12Error(error.code, join([...body, error.partial]));
        }
        throw error;
      }
    } finally {
      codec.free();
    }
  }

  // A TransformStream over a codec of its own, freed when the stream ends, however it ends.
  // The bytes before a fault are passed on before the stream fails.
  function transform(Kind) {
    let codec = null;
    const free = () => {
      codec?.free();
      codec = null;
    };
    const pass = (controller, take) => {
      try {
        for (const piece of take()) {
          controller.enqueue(piece);
        }
      } catch (error) {
        if (error instanceof Lzw12Error && error.partial.length > 0) {
          controller.enqueue(error.partial);
        }
        free();
        throw error;
      }
    };
    return new TransformStream({
      start() {
        codec = new Kind();
      },
      transform(chunk, controller) {
        pass(controller, () => codec[TAKE](chunk));
      },
      flush(controller) {
        pass(controller, () => codec[END]());
        free();
      },
      cancel: free,
    });
  }

  const version = text(wasm._lzw12_version_string());

  return {
    Lzw12Error,
    Compressor,
    Decompressor,
    compress: (data) => once(Compressor, data),
    decompress: (data) => once(Decompressor, data),
    compressStream: () => transform(Compressor),
    decompressStream: () => transform(Decompressor),
    SPLIT_BYTES: wasm._lzw12_js_split_bytes(),
    version,
  };
}
