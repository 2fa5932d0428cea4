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
const MALFORMED = -1;
// The failures that are about the stream's bytes: a code no compressor writes there, no whole
// code, and an end no compressor makes (LZW12_MALFORMED, LZW12_NO_CODE, LZW12_BAD_END).
const STREAM_FAULTS = [MALFORMED, -2, -5];
// Not the library's: one-shot decompress() stopped at its maxOutputLength.
const OUTPUT_LIMIT = 'LZW12_OUTPUT_LIMIT';
// The codecs' own steps, out of the API's sight.
const TAKE = Symbol('take');
const END = Symbol('end');
const STEPS = Symbol('steps');
const END_STEPS = Symbol('end steps');
const LIMIT = Symbol('limit');
// A failure's words, as the library gives them, by its status's name; filled in by bind().
const MESSAGES = new Map();

/** A stream that is not one the compressor writes, more output than maxOutputLength, or memory
 * that ran out. */
export class Lzw12Error extends Error {
  constructor(code, partial = new Uint8Array(0), offset = null) {
    super(MESSAGES.get(code) ?? code);
    this.name = 'Lzw12Error';
    /** The library's status (LZW12_MALFORMED, LZW12_NO_CODE, LZW12_BAD_END, LZW12_NO_MEMORY),
     * or LZW12_OUTPUT_LIMIT. */
    this.code = code;
    /** The bytes decoded before the fault. */
    this.partial = partial;
    /** Where in the stream the fault lies, counted from its first byte: the first byte of the
     * code that no compressor writes there, or of the code that the stream's end cuts; null
     * for a failure that is not about the stream's bytes. */
    this.offset = offset;
  }
}

// The same failure with other bytes before it.
const withPartial = (error, partial) => new Lzw12Error(error.code, partial, error.offset);

// The bytes `data` stands for: a Uint8Array as it is, any other view of memory (typed arrays,
// DataView, Buffer) or an ArrayBuffer as the bytes it covers, as CompressionStream takes them.
function bytesOf(data, what) {
  if (data instanceof Uint8Array) {
    return data;
  }
  if (ArrayBuffer.isView(data)) {
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  if (data instanceof ArrayBuffer ||
      (typeof SharedArrayBuffer === 'function' && data instanceof SharedArrayBuffer)) {
    return new Uint8Array(data);
  }
  const kind = data === null ? 'null' : typeof data === 'object' ? data.constructor?.name ?? 'object' : typeof data;
  throw new TypeError(`${what} must be an ArrayBuffer or a view of one (a BufferSource), not ${kind}`);
}

// The options a call knows, each checked by `known[name]`; any other is a TypeError, so that
// a misspelt option fails rather than does nothing.
function optionsOf(options, known, what) {
  if (options === undefined) {
    return {};
  }
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`the options of ${what} must be an object`);
  }
  for (const name of Object.keys(options)) {
    if (!Object.hasOwn(known, name)) {
      throw new TypeError(`${what} takes no option '${name}'`);
    }
    known[name](options[name]);
  }
  return options;
}

function checkLength(value) {
  if (value !== undefined && !(Number.isSafeInteger(value) && value >= 0)) {
    throw new TypeError('maxOutputLength must be a whole number of bytes, 0 or more');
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

// Every piece `steps` gives; at an Lzw12Error, the same error with the pieces as its `partial`.
function collect(steps) {
  const pieces = [];
  try {
    for (const piece of steps) {
      pieces.push(piece);
    }
  } catch (error) {
    if (error instanceof Lzw12Error) {
      throw withPartial(error, join(pieces));
    }
    throw error;
  }
  return pieces;
}

// A chunk's pieces as a stream hands them on; at a fault, an Lzw12Error whose `partial` holds
// the chunk's bytes before it (passed on already), up to the first OUTPUT_BYTES, so that a
// stream keeps no more than that however much one chunk expands.
function* passedOn(steps) {
  const kept = [];
  let keptBytes = 0;
  try {
    for (const piece of steps) {
      if (keptBytes + piece.length <= OUTPUT_BYTES) {
        kept.push(piece);
        keptBytes += piece.length;
      }
      yield piece;
    }
  } catch (error) {
    if (error instanceof Lzw12Error) {
      throw withPartial(error, join(kept));
    }
    throw error;
  }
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
  MESSAGES.set(OUTPUT_LIMIT, 'the stream decodes to more bytes than maxOutputLength');

  // Frees what a context holds once its object is collected, where the user did not.
  const orphans = new FinalizationRegistry((release) => release());

  // One direction of the codec: a context, its two buffers and their records.
  class Channel {
    // `limit`: the most bytes it gives; `over` once the output went past it.
    constructor(direction, limit) {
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
      this.given = 0;
      this.limit = limit;
      this.over = false;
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

    // What the output buffer holds, as a piece of its own up to the limit (`over` once the
    // output went past it); null where it holds nothing.
    takeOutput() {
      const filled = this.position(this.output);
      if (filled === 0) {
        return null;
      }
      const room = this.limit - this.given;
      this.over = filled > room;
      const kept = this.over ? room : filled;
      this.given += kept;
      const piece = heap().slice(this.outputData, this.outputData + kept);
      this.setRecord(this.output, this.outputData, this.outputBytes, 0);
      return piece;
    }

    // `call()` again for as long as it fills the output buffer, a piece handed on each time,
    // as the caller asks for them; returns its last status, or OUTPUT_LIMIT.
    *drain(call) {
      let status = call();
      while (status === OUTPUT_FULL) {
        yield this.takeOutput();
        if (this.over) {
          return OUTPUT_LIMIT;
        }
        status = call();
      }
      return status;
    }

    // Runs `chunk` through the context, its output a piece at a time (each at most the output
    // buffer, the last what is left), so that a chunk that decodes to gigabytes is never held
    // whole; returns the status of the last call. The bytes before a fault come before it.
    *feed(chunk) {
      let status = OK;
      for (let start = 0; start < chunk.length && status === OK; start += STEP_BYTES) {
        const step = chunk.subarray(start, start + STEP_BYTES);
        heap().set(step, this.inputData);
        this.setRecord(this.input, this.inputData, step.length, 0);
        status = yield* this.drain(() => this.direction.step(this.context, this.input, this.output));
      }
      return yield* this.rest(status);
    }

    // The end of the stream, as feed() gives a chunk's output.
    *finish() {
      const status = yield* this.drain(() => this.direction.finish(this.context, this.output));
      return yield* this.rest(status);
    }

    // What is left in the output buffer, after a run that ended with `status`.
    *rest(status) {
      const piece = status === OUTPUT_LIMIT ? null : this.takeOutput();
      if (piece !== null) {
        yield piece;
      }
      return this.over && status === OK ? OUTPUT_LIMIT : status;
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
    // A code takes a byte and a half: the first byte of the one at fault, which the codes read
    // count, or of the one the end cuts, after them.
    faultAt: (context, status) => {
      if (!STREAM_FAULTS.includes(status)) {
        return null;
      }
      const codes = Number(wasm._lzw12_decoder_codes_read(context));
      return status === MALFORMED ? Math.floor(((codes - 1) * 3) / 2) : Math.floor((codes * 3) / 2);
    },
  };

  // What Compressor and Decompressor share: a channel, made at the first call and freed as soon
  // as the object has finished or failed, so that only an object left half-way holds memory
  // (until free(), `using`, or the collector); and the checks of a call.
  class Codec {
    #direction;
    #name;
    #limit = Infinity;
    #channel = null;
    #stage = 'open'; // then 'ended' or 'freed'
    #failed = null;
    #offset = null; // where the failure lies in the stream

    constructor(direction, name) {
      this.#direction = direction;
      this.#name = name;
    }

    // The most bytes it gives, set before its first call: one-shot decompress()'s bound.
    [LIMIT](bytes) {
      this.#limit = bytes;
    }

    #open() {
      if (this.#stage !== 'open') {
        throw new TypeError(`the ${this.#name} has been ${this.#stage === 'ended' ? 'finished' : 'freed'}`);
      }
      if (this.#failed !== null) {
        throw new Lzw12Error(this.#failed, undefined, this.#offset);
      }
      if (this.#channel === null) {
        const channel = new Channel(this.#direction, this.#limit);
        this.#channel = channel;
        orphans.register(this, () => channel.release(), this);
      }
      return this.#channel;
    }

    #release() {
      if (this.#channel !== null) {
        this.#channel.release();
        this.#channel = null;
        orphans.unregister(this);
      }
    }

    // A failed call's status is kept: every later call fails the same way.
    #check(status) {
      if (status !== OK) {
        this.#failed = status === OUTPUT_LIMIT ? OUTPUT_LIMIT : nameOf(status);
        this.#offset = this.#direction.faultAt?.(this.#channel.context, status) ?? null;
        this.#release();
        throw new Lzw12Error(this.#failed, undefined, this.#offset);
      }
    }

    // The pieces `chunk` gives, of at most OUTPUT_BYTES each, as they are asked for; at a
    // fault, after the pieces before it, an Lzw12Error.
    *[STEPS](chunk) {
      const data = bytesOf(chunk, 'the chunk');
      const channel = this.#open();
      this.#check(yield* channel.feed(data));
    }

    // The pieces the end of the input gives, as [STEPS] gives a chunk's.
    *[END_STEPS]() {
      const channel = this.#open();
      this.#stage = 'ended';
      try {
        this.#check(yield* channel.finish());
      } finally {
        this.#release();
      }
    }

    // All the pieces `chunk` gives; at a fault, an Lzw12Error whose `partial` holds them.
    [TAKE](chunk) {
      return collect(this[STEPS](chunk));
    }

    [END]() {
      return collect(this[END_STEPS]());
    }

    /** The input has ended: the last bytes. The object takes nothing more after that. */
    finish() {
      return join(this[END]());
    }

    /** Frees the WebAssembly memory the object holds; it cannot be used after that. */
    free() {
      this.#release();
      this.#stage = 'freed';
    }
  }
  if (typeof Symbol.dispose === 'symbol') {
    Codec.prototype[Symbol.dispose] = function dispose() {
      this.free();
    };
  }

  /** Compresses chunks of any size, down to one byte, into one stream. */
  class Compressor extends Codec {
    constructor(options) {
      optionsOf(options, {}, 'Compressor');
      super(ENCODING, 'Compressor');
    }
    /** The stream's bytes that `chunk` completes; some may wait for a later call. */
    compress(chunk) {
      return join(this[TAKE](chunk));
    }
  }

  /** Decodes a stream given in chunks of any size, down to one byte. */
  class Decompressor extends Codec {
    constructor(options) {
      optionsOf(options, {}, 'Decompressor');
      super(DECODING, 'Decompressor');
    }
    /** The bytes `chunk` decodes to; at a fault, an Lzw12Error whose `partial` holds those
     * of this call before it. */
    decompress(chunk) {
      return join(this[TAKE](chunk));
    }
  }

  function once(codec, data) {
    const input = bytesOf(data, 'the data');
    try {
      const body = codec[TAKE](input);
      try {
        return join([...body, ...codec[END]()]);
      } catch (error) {
        // A fault found at the end (LZW12_BAD_END) comes after the body, which is part of it.
        if (error instanceof Lzw12Error) {
          throw withPartial(error, join([...body, error.partial]));
        }
        throw error;
      }
    } finally {
      codec.free();
    }
  }

  function compress(data, options) {
    optionsOf(options, {}, 'compress()');
    return once(new Compressor(), data);
  }

  function decompress(data, options) {
    const { maxOutputLength } = optionsOf(options, { maxOutputLength: checkLength }, 'decompress()');
    const codec = new Decompressor();
    codec[LIMIT](maxOutputLength ?? Infinity);
    return once(codec, data);
  }

  // A pair of streams over a codec of its own, for pipeThrough(), as a TransformStream is: each
  // written chunk is run a piece at a time, as the reader asks for pieces, so that memory stays
  // flat however much one chunk expands; the bytes before a fault are read before the readable
  // side fails. The codec is freed when the streams end, however they end.
  //
  //   write(chunk) ──▶ codec[STEPS](chunk) ──next() while the reader wants more──▶ enqueue
  //   settled once its pieces are all out ◀───────────────────────────────┘
  function transform(Kind) {
    const codec = new Kind();
    let reader = null; // the readable side's controller
    let steps = null; // the pieces of the chunk, or of the end, being handed on
    let handedOn = null; // settles the write, or the close, once they are all out
    let stopped = null; // why the readable side was cancelled
    const stop = () => {
      steps?.return();
      steps = null;
      codec.free();
    };
    const pump = () => {
      try {
        while (steps !== null && reader.desiredSize > 0) {
          const next = steps.next();
          if (next.done) {
            steps = null;
            handedOn.resolve();
          } else {
            reader.enqueue(next.value);
          }
        }
      } catch (error) {
        stop();
        reader.error(error);
        handedOn.reject(error);
      }
    };
    const handOn = (pieces) => {
      if (stopped !== null) {
        return Promise.reject(stopped);
      }
      return new Promise((resolve, reject) => {
        steps = pieces;
        handedOn = { resolve, reject };
        pump();
      });
    };
    // One piece waits to be read at most: the reader's pull asks for the next.
    const readable = new ReadableStream(
      {
        start(controller) {
          reader = controller;
        },
        pull: pump,
        cancel(reason) {
          stopped = reason ?? new TypeError('the stream was cancelled');
          const pending = steps !== null ? handedOn : null;
          stop();
          pending?.reject(stopped);
        },
      },
      { highWaterMark: 1 },
    );
    const writable = new WritableStream({
      write: (chunk) => handOn(passedOn(codec[STEPS](chunk))),
      async close() {
        await handOn(passedOn(codec[END_STEPS]()));
        reader.close();
      },
      abort(reason) {
        stop();
        reader.error(reason);
      },
    });
    return { readable, writable };
  }

  const version = text(wasm._lzw12_version_string());

  return {
    Lzw12Error,
    Compressor,
    Decompressor,
    compress,
    decompress,
    compressStream: (options) => {
      optionsOf(options, {}, 'compressStream()');
      return transform(Compressor);
    },
    decompressStream: (options) => {
      optionsOf(options, {}, 'decompressStream()');
      return transform(Decompressor);
    },
    SPLIT_BYTES: wasm._lzw12_js_split_bytes(),
    version,
    // Not the package's API: what a platform's own streams (src/node_streams.js) run on.
    streamPieces: {
      of: (codec, chunk) => passedOn(codec[STEPS](chunk)),
      ofEnd: (codec) => passedOn(codec[END_STEPS]()),
    },
  };
}
