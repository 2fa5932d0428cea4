"""The codec's Python face: the native calls with their signatures, and errors of use as short
as zlib's, naming the argument and its type but never its value."""

import operator
import sys

from . import _lzw12

Error = _lzw12.Error

# What the calls take: any object with the buffer protocol, these the most common.
ReadableBuffer = bytes | bytearray | memoryview


# More threads than this is a typing error rather than a machine.
_MOST_THREADS = 4096


def _threads(threads: int) -> int:
    """threads as the native calls take it: 0 (one per processor) to _MOST_THREADS."""
    try:
        count = operator.index(threads)
    except TypeError:
        raise TypeError(f"threads must be an integer, not '{type(threads).__name__}'") from None
    if not 0 <= count <= _MOST_THREADS:
        raise ValueError(f"threads must be from 0 (one per processor) to {_MOST_THREADS}")
    return count


def compress(data: ReadableBuffer, *, threads: int = 1, joinable: bool = False) -> bytes:
    """Compresses any bytes-like object whole. With threads other than 1 (0: one per
    processor), or joinable, the parallel compressor's stream: chunks of about 4 MiB, each
    compressed on its own and ending with full tables, the same bytes for any number of
    threads. A joinable stream ends at a split point, so that another stream may follow it: the
    concatenation decodes to both inputs.
    """
    count = _threads(threads)
    if count == 1 and not joinable:
        return _lzw12.compress(data)
    return _lzw12.compress_parallel(data, count, bool(joinable))


def decompress(data: ReadableBuffer, *, threads: int = 1) -> bytes:
    """Decompresses a whole stream; raises lzw12.Error, whose `partial` holds what decoded, on a
    malformed one. With threads other than 1 (0: one per processor) the stream is cut at its
    split points and its parts decoded side by side: the same bytes and the same errors.
    """
    count = _threads(threads)
    return _lzw12.decompress(data) if count == 1 else _lzw12.decompress_parallel(data, count)


def _length(max_length: int) -> int:
    """max_length as the native call takes it: an integer within a Py_ssize_t."""
    try:
        length = operator.index(max_length)
    except TypeError:
        raise TypeError(
            f"max_length must be an integer, not '{type(max_length).__name__}'") from None
    if not -sys.maxsize - 1 <= length <= sys.maxsize:
        raise OverflowError("max_length is too large")
    return length


class Compressor:
    """Compresses data given piece by piece, as zlib.compressobj does; threads and joinable as
    for compress(), the stream the same as compress() makes of all the pieces. The parallel
    compressor holds up to a chunk per thread of input before it compresses them.
    """

    __slots__ = ("_native",)

    def __init__(self, *, threads: int = 1, joinable: bool = False) -> None:
        count = _threads(threads)
        if count == 1 and not joinable:
            self._native = _lzw12.Compressor()
        else:
            self._native = _lzw12.ParallelCompressor(count, bool(joinable))

    def compress(self, data: ReadableBuffer) -> bytes:
        """Takes more input; returns the compressed bytes that are ready, perhaps none."""
        return self._native.compress(data)

    def flush(self) -> bytes:
        """Ends the stream and returns the rest of it."""
        return self._native.flush()


class Decompressor:
    """Decompresses a stream given piece by piece. The format has no end marker, so flush()
    says where the stream ends."""

    __slots__ = ("_native",)

    def __init__(self) -> None:
        self._native = _lzw12.Decompressor()

    def decompress(self, data: ReadableBuffer, max_length: int = -1) -> bytes:
        """Takes more input and returns at most max_length decoded bytes (all there are when
        negative); what is left waits for the next call, and needs_input says whether that
        call needs more input.
        """
        return self._native.decompress(data, _length(max_length))

    def flush(self) -> bytes:
        """Ends the stream: returns what is left, and raises lzw12.Error if the stream is
        malformed, holds bytes but no whole code, or ends inside a code.
        """
        return self._native.flush()

    @property
    def needs_input(self) -> bool:
        """False while decoded output or input is waiting."""
        return self._native.needs_input

    @property
    def eof(self) -> bool:
        """True once flush() has ended the stream."""
        return self._native.eof
