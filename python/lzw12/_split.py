"""Split points: the places where one stream can be cut, so that its parts decode apart, each by
a decompressor of its own, and their outputs join into the stream's. The compressor's streams
have one every SPLIT_BYTES bytes (two full tables), up to their last table."""

import io
import operator

from . import _lzw12

SPLIT_BYTES: int = _lzw12.SPLIT_BYTES

# A point is tested on the pair of codes that ends there: its three bytes are all that is read.
_PAIR_BYTES = 3
# A point with fewer bytes after it than one code leaves a part that no decompressor takes.
_CODE_BYTES = 2


class _Stream:
    """The stream's size and the pair of codes before an offset, from bytes or a seekable file
    whose position is given back by restore()."""

    def __init__(self, file_or_bytes):
        if hasattr(file_or_bytes, "read") and hasattr(file_or_bytes, "seek"):
            self._file = file_or_bytes
            self._position = self._file.tell()
            self.size = self._file.seek(0, io.SEEK_END)
            return
        try:
            self._bytes = memoryview(file_or_bytes)
        except TypeError:
            raise TypeError("file_or_bytes must be a seekable binary file or a bytes-like "
                            f"object, not '{type(file_or_bytes).__name__}'") from None
        self._file = None
        self.size = self._bytes.nbytes

    def is_point(self, offset):
        if self._file is None:
            return _lzw12.ends_with_reset(self._bytes[offset - _PAIR_BYTES:offset])
        self._file.seek(offset - _PAIR_BYTES)
        return _lzw12.ends_with_reset(self._file.read(_PAIR_BYTES))

    def restore(self):
        if self._file is not None:
            self._file.seek(self._position)


def _every(every):
    try:
        value = operator.index(every)
    except TypeError:
        raise TypeError(f"every must be an integer, not '{type(every).__name__}'") from None
    if value <= 0:
        raise ValueError("every must be positive")
    return value


def _nearest_point(stream, target, low, reach):
    """The split point nearest to `target`, above `low` and at most `reach` bytes from it; of
    two as near, the earlier."""
    below = min(target, stream.size - _CODE_BYTES) // SPLIT_BYTES * SPLIT_BYTES
    above = max(below, low) // SPLIT_BYTES * SPLIT_BYTES + SPLIT_BYTES
    while True:
        below_open = below > low and target - below <= reach
        above_open = above <= stream.size - _CODE_BYTES and above - target <= reach
        if below_open and (not above_open or target - below <= above - target):
            if stream.is_point(below):
                return below
            below -= SPLIT_BYTES
        elif above_open:
            if stream.is_point(above):
                return above
            above += SPLIT_BYTES
        else:
            return None


def split_points(file_or_bytes, every: int = SPLIT_BYTES) -> list[int]:
    """The offsets, in order, where the stream can be cut near each multiple of `every` within
    it: for each, the nearest multiple of SPLIT_BYTES, within half of `every`, where the
    stream's last code so far is a reset (an `every` below SPLIT_BYTES gives every such point).
    From a file (binary, seekable) only the three bytes before each offset tried are read, and
    its position is kept. A stream with no such point gives [].
    """
    stream = _Stream(file_or_bytes)
    # Points are SPLIT_BYTES apart at the closest: a smaller `every` asks for all of them.
    every = max(_every(every), SPLIT_BYTES)
    reach = every // 2
    try:
        points = []
        for target in range(every, stream.size, every):
            point = _nearest_point(stream, target, points[-1] if points else 0, reach)
            if point is not None:
                points.append(point)
        return points
    finally:
        stream.restore()
