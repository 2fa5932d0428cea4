// node_streams: the codec as Node's own streams, stream.Transform objects as zlib.createGzip()
// gives, for pipeline() and .pipe(). Each written chunk is run a piece at a time: a piece is
// pushed, and where the readable side is full the rest waits for its _read(), so that memory
// stays flat however much one chunk expands. Node's Transform itself waits to take the next
// chunk until the readable side drains.
//
//   _transform(chunk) ──pieces──▶ push() … false ─▶ wait ─▶ _read() ─▶ push() … done ─▶ callback
//
// Only the Node entries load it: it takes Node's Transform class and the bound codec.
export function nodeStreams(Transform, { Compressor, Decompressor, streamPieces }) {
  class CodecStream extends Transform {
    #codec;
    #pieces = null; // those of the chunk, or of the end, being pushed
    #done = null; // the callback that takes the next chunk, once they are all pushed

    constructor(Kind, options) {
      super(options);
      this.#codec = new Kind();
    }

    _transform(chunk, encoding, callback) {
      this.#run(streamPieces.of(this.#codec, chunk), callback);
    }

    _flush(callback) {
      this.#run(streamPieces.ofEnd(this.#codec), callback);
    }

    _read(size) {
      if (this.#pieces !== null) {
        this.#push();
      } else {
        super._read(size);
      }
    }

    _destroy(error, callback) {
      this.#pieces?.return();
      this.#pieces = null;
      this.#codec.free();
      callback(error);
    }

    #run(pieces, callback) {
      this.#pieces = pieces;
      this.#done = callback;
      this.#push();
    }

    // Pushes pieces until they run out, or the readable side is full; a fault fails the
    // stream, after the bytes before it, with an Lzw12Error that carries them.
    #push() {
      let failure = null;
      try {
        for (;;) {
          const next = this.#pieces.next();
          if (next.done) {
            break;
          }
          if (!this.push(next.value)) {
            return;
          }
        }
      } catch (error) {
        failure = error;
      }
      const done = this.#done;
      this.#pieces = null;
      this.#done = null;
      done(failure ?? undefined);
    }
  }

  return {
    /** A stream.Transform that compresses, as zlib.createGzip() gzips. */
    createCompressStream: (options) => new CodecStream(Compressor, options),
    /** A stream.Transform that decompresses; at a fault it fails, after the bytes before it,
     * with an Lzw12Error whose `partial` holds the failing chunk's (up to a mebibyte). */
    createDecompressStream: (options) => new CodecStream(Decompressor, options),
  };
}
