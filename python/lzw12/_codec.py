"""The codec's Python face: the native calls with their signatures, and errors of use as short
as zlib's, naming the argument and its type but never its value."""

import operator
import sys

from . import _lzw12

Error = _lzw12.Error

# What the calls take: any object with the buffer protocol, these the most common.
ReadableBuffer = bytes | bytearray | memoryview


def compress(data: ReadableBuffer) -> bytes:
    """Compresses any bytes-like object whole."""
    return _lzw12.compress(data)


def decompress(data: ReadableBuffer) -> bytes:
    """Decompresses a whole stream; raises lzw12.Error, whose `partial` holds what decoded, on a
    malformed one.
    """
    return _lzw12.decompress(data)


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
    """Compresses data given piece by piece, as zlib.compressobj does."""

    __slots__ = ("_native",)

    def __init__(self) -> None:
        self._native = _lzw12.Compressor()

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
