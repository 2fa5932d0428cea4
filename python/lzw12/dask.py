"""Dask reads .lzw files in parts, on as many workers as there are parts, and writes one .lzw
file from many partitions.

A stream is cut at its split points (see lzw12.split_points), nearest to every `blocksize`
bytes of the compressed file; each part is decoded by the task that reads it. A stream with no
split points where they are looked for is one part. Written, each partition is compressed on
its worker into a joinable piece, which ends at a split point, and the pieces are joined in
order into one stream. Dask and fsspec are imported when a function here is called, not before.

    >>> import lzw12.dask
    >>> lzw12.dask.register(client)                    # a distributed.Client's workers
    >>> lines = lzw12.dask.read_text("logs/*.txt.lzw", blocksize="64 MiB")
    >>> lzw12.dask.to_text(lines.filter(wanted), "kept.txt.lzw")
"""

import io
import os
import shutil
import uuid

from ._codec import Decompressor, Error, compress, decompress
from ._file_systems import NAME
from ._split import split_points

# Compressed bytes decoded at a time past a part's end while its last record is looked for.
_FOLLOW_BYTES = 64 * 1024


class _ImportLzw12:
    """A worker plugin: the worker imports lzw12, and fsspec then knows the compression."""

    name = NAME

    def setup(self, worker):
        import lzw12  # noqa: F401  (the import registers the compression)


def register(client):
    """Makes every worker of `client`, those there and those to come, import lzw12, so that
    fsspec there reads compression="lzw12" (dask.bag.read_text(..., compression="lzw12"))."""
    client.register_worker_plugin(_ImportLzw12(), name=NAME)


def _fault(error, path, offset):
    """lzw12.Error naming the file and the compressed offset of the part that met it."""
    named = Error(f"{path}: the part at byte {offset} of the stream: {error}")
    named.partial = error.partial
    return named


def _decoded(file, path, start, end):
    """The stream from `start` to `end` (None: its end) decoded."""
    file.seek(start)
    try:
        return decompress(file.read() if end is None else file.read(end - start))
    except Error as error:
        raise _fault(error, path, start) from None


class _Part:
    """A part's decoded bytes, then as much of the stream after them as a search needs.

        stream:  ...| data (the part, start to end)  |  what follows, decoded on demand ...
        follow:                          |tail of data| decoded after the part ...|
                                         ^ base: where `follow` starts in the part's terms
    `follow` repeats the last bytes of `data` that a delimiter across the end could begin in.
    """

    def __init__(self, file, path, start, end, delimiter):
        self._file = file
        self._path = path
        self._end = end
        self._next = end
        self.data = _decoded(file, path, start, end)
        self._base = max(0, len(self.data) - len(delimiter) + 1)
        self._follow = bytearray(self.data[self._base:])
        self._after = Decompressor()
        self._finished = False

    def find_after(self, delimiter, offset):
        """Where the first delimiter at or past `offset` ends, in the part's terms, or the
        stream's end."""
        found = self.data.find(delimiter, offset)
        if found >= 0:
            return found + len(delimiter)
        while True:
            found = self._follow.find(delimiter, max(0, offset - self._base))
            if found >= 0:
                return self._base + found + len(delimiter)
            if self._finished:
                return self._base + len(self._follow)
            self._decode_more()

    def between(self, begin, end):
        """The bytes from `begin` to `end`, in the part's terms, as one bytes object."""
        if end <= len(self.data):
            return self.data[begin:end]
        pieces = [memoryview(self.data)[begin:]] if begin < len(self.data) else []
        pieces.append(memoryview(self._follow)[max(begin, len(self.data)) - self._base:
                                                 end - self._base])
        return b"".join(pieces)

    def _decode_more(self):
        self._file.seek(self._next)
        compressed = self._file.read(_FOLLOW_BYTES)
        try:
            if compressed:
                self._follow += self._after.decompress(compressed)
            else:
                self._follow += self._after.flush()
                self._finished = True
        except Error as error:
            # Decoded from the next part's start on: that part's task meets it too.
            raise _fault(error, self._path, self._end) from None
        self._next += len(compressed)


def _read_part(fs, path, start, end, delimiter):
    """The bytes of the part of `path`'s stream from `start` to `end` (None: the whole stream).
    With a delimiter, those from just past the first delimiter at or past the part's start (its
    very start for the first part) to just past the first delimiter at or past its end."""
    with fs.open(path, "rb") as file:
        if end is None or delimiter is None:
            return _decoded(file, path, start, end)
        part = _Part(file, path, start, end, delimiter)
        begin = part.find_after(delimiter, 0) if start > 0 else 0
        return part.between(begin, part.find_after(delimiter, len(part.data)))


def _bytes_count(blocksize):
    from dask.utils import parse_bytes

    if blocksize is None:
        return None
    count = parse_bytes(blocksize) if isinstance(blocksize, str) else int(blocksize)
    if count <= 0:
        raise ValueError("blocksize must be positive")
    return count


def read_bytes(urlpath, blocksize="64 MiB", delimiter=None, **storage_options):
    """For each file of `urlpath` (a path, a glob or a list, on any file system fsspec knows),
    a list of delayed parts, each the bytes of the stream between two split points about
    `blocksize` compressed bytes apart (a string such as "64 MiB" or a number; None: each file
    whole). With a `delimiter` (b"\\n"), each part starts just past the first delimiter past
    its own start and runs to just past the first delimiter past its end, so that every record
    is in exactly one part, as in dask.bytes.read_bytes. A damaged part raises lzw12.Error in
    the task that reads it, naming the file and the offset of the part.
    """
    from dask import delayed
    from dask.base import tokenize
    from fsspec.core import get_fs_token_paths

    every = _bytes_count(blocksize)
    fs, fs_token, paths = get_fs_token_paths(urlpath, mode="rb", storage_options=storage_options)
    read = delayed(_read_part, pure=True)
    files = []
    for path in paths:
        points = []
        if every is not None:
            with fs.open(path, "rb") as file:
                points = split_points(file, every=every)
                size = file.seek(0, io.SEEK_END)
        bounds = list(zip([0, *points], [*points, size])) if points else [(0, None)]
        token = tokenize(fs_token, path, fs.ukey(path), delimiter, bounds)
        files.append([
            read(fs, path, start, end, delimiter, dask_key_name=f"lzw12-read-{start}-{token}")
            for start, end in bounds
        ])
    return files


def _lines(data, encoding):
    # Universal newlines, as dask.bag.read_text gives lines.
    return list(io.StringIO(data.decode(encoding), newline=None))


def read_text(urlpath, blocksize="64 MiB", encoding="utf-8", **storage_options):
    """A dask.bag of the lines of every file of `urlpath`, in order, one partition for each
    part (see read_bytes), each with its line ending, read as "\\n" (universal newlines), as
    dask.bag.read_text gives the lines of plain files."""
    import dask.bag
    from dask import delayed

    lines = delayed(_lines, pure=True)
    parts = read_bytes(urlpath, blocksize=blocksize, delimiter=b"\n", **storage_options)
    return dask.bag.from_delayed([lines(part, encoding) for file in parts for part in file])


# Compressed bytes copied at a time as the pieces are joined.
_COPY_BYTES = 1 << 20


def _write_piece(data, fs, path):
    """A partition compressed into a joinable piece, written to `path`; the path."""
    with fs.open(path, "wb") as file:
        file.write(compress(data, joinable=True))
    return path


def _append(file, out):
    """The rest of `file` onto `out`: inside the system where both are local files that it can
    copy between (no pass through this process's memory), else through a buffer."""
    try:
        source, target = file.fileno(), out.fileno()
    except (AttributeError, OSError, ValueError):
        source = target = None
    if source is not None and hasattr(os, "copy_file_range"):
        out.flush()
        try:
            while os.copy_file_range(source, target, _COPY_BYTES * 64):
                pass
            return
        except OSError:
            pass  # file systems the call cannot copy between: the buffer goes on from here
    shutil.copyfileobj(file, out, _COPY_BYTES)


def _join_pieces(fs, path, pieces):
    """The pieces copied in order into a file beside `path`, which takes its name only once it
    is whole; the pieces removed. The path."""
    from fsspec.implementations.local import LocalFileSystem

    whole = f"{path}.lzw12-{uuid.uuid4().hex}"
    try:
        with fs.open(whole, "wb") as out:
            for piece in pieces:
                with fs.open(piece, "rb") as file:
                    _append(file, out)
        if isinstance(fs, LocalFileSystem):
            # One rename: fsspec's mv may copy and then remove, the name showing a part.
            os.replace(whole, path)
        else:
            fs.mv(whole, path)
    finally:
        for leftover in [whole, *pieces]:
            if fs.exists(leftover):
                fs.rm(leftover)
    return path


def to_bytes(parts, urlpath, compute=True, **storage_options):
    """Writes one .lzw stream at `urlpath` (any file system fsspec knows) that decodes to the
    bytes of `parts`, a list of delayed bytes objects, in order: each compressed on its worker
    into a joinable piece (lzw12.compress(..., joinable=True)), the pieces joined by a last
    task, and the file named only once it is whole. read_bytes and read_text read it back in
    parts at the pieces' split points. Returns the path, or with compute=False the delayed
    task that writes it.
    """
    from dask import delayed
    from fsspec.core import url_to_fs

    fs, path = url_to_fs(urlpath, **storage_options)
    token = uuid.uuid4().hex
    write = delayed(_write_piece, pure=False)
    pieces = [write(part, fs, f"{path}.lzw12-{token}-{index:06d}")
              for index, part in enumerate(parts)]
    joined = delayed(_join_pieces, pure=False)(fs, path, pieces)
    return joined.compute() if compute else joined


def _text_bytes(lines, encoding):
    """A partition's lines as bytes, each ending with a line break, as read_text gives them."""
    return b"".join((line if line.endswith("\n") else line + "\n").encode(encoding)
                    for line in lines)


def to_text(bag, urlpath, encoding="utf-8", compute=True, **storage_options):
    """Writes the lines of `bag`, a dask.bag of str, as one .lzw stream at `urlpath`, a line
    break after each that has none, partition after partition (see to_bytes)."""
    from dask import delayed

    encode = delayed(_text_bytes, pure=True)
    parts = [encode(partition, encoding) for partition in bag.to_delayed()]
    return to_bytes(parts, urlpath, compute=compute, **storage_options)
