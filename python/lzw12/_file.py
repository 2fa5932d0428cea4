"""LZW12File: a file object over a compressed stream, like bz2.BZ2File."""

import builtins
import functools
import io
import os
import threading

from ._codec import Compressor, Decompressor, Error

# Compressed bytes read from the underlying file at a time, and decoded bytes kept at most:
# reading a stream of any length takes fixed memory.
_READ_SIZE = 64 * 1024
_KEEP_SIZE = 256 * 1024

_MODES = {"r": "rb", "rb": "rb", "w": "wb", "wb": "wb", "x": "xb", "xb": "xb"}


def _locked(method):
    """Runs `method` under the file's lock: one decompressor, buffer and position serve every
    thread that shares the file, and the codec runs without the GIL."""

    @functools.wraps(method)
    def under_lock(self, *args, **kwargs):
        with self._lock:
            return method(self, *args, **kwargs)

    return under_lock


def _fault(message_of, taken, partial):
    """lzw12.Error with the message of the fault `message_of`; its `partial` is what the call
    raising it decoded before the fault: `taken` (a list of pieces), then `partial`."""
    error = Error(*message_of.args)
    error.partial = b"".join(taken) + partial
    return error


class LZW12File(io.BufferedIOBase):
    """A file object that reads or writes a 12-bit LZW stream.

    `filename` is a path (str, bytes or os.PathLike) or a file object opened in binary mode.
    `mode` is "r" or "rb" to read, "w" or "wb" to write, "x" or "xb" to create a new file.
    close() ends the stream; a file object given in is left open. Threads may share one file:
    each call is whole before the next begins.

    A damaged stream is read up to its fault as an intact one would be: a read that the bytes
    before the fault can serve returns them, the read that reaches the fault raises
    lzw12.Error, whose `partial` holds what that read took before it, and every read after it
    raises with nothing. tell() counts every byte handed out, `partial` included; seek(0)
    starts over on a source that can go back.

    Written, `threads` and `joinable` are those of lzw12.compress(): the parallel compressor's
    stream where threads is not 1 (0: one per processor), or where joinable, which ends the
    stream at a split point so that another may follow it. Reading is the same on any number.
    """

    def __init__(self, filename, mode="r", *, threads=1, joinable=False):
        self._lock = threading.RLock()
        if mode not in _MODES:
            raise ValueError(f"invalid mode: {mode!r}")
        self._reading = _MODES[mode] == "rb"
        if isinstance(filename, (str, bytes, os.PathLike)):
            self._fp = builtins.open(filename, _MODES[mode])
            self._close_fp = True
        elif hasattr(filename, "read" if self._reading else "write"):
            self._fp = filename
            self._close_fp = False
        else:
            raise TypeError("filename must be a str, bytes, os.PathLike or file object")
        self._closed = False
        if self._reading:
            # Where the stream begins in a source that can go back to it.
            self._start = self._fp.tell() if self._fp_seekable() else None
            self._start_reading()
        else:
            self._compressor = Compressor(threads=threads, joinable=joinable)
            self._position = 0

    # The io.IOBase protocol.

    @property
    def closed(self):
        return self._closed

    @property
    def name(self):
        """The underlying file's name."""
        self._check_open()
        return self._fp.name

    @property
    def mode(self):
        """The mode: "rb" when reading, "wb" when writing."""
        return "rb" if self._reading else "wb"

    @_locked
    def close(self):
        """Ends the stream (when writing) and closes the file."""
        if self._closed:
            return
        try:
            if not self._reading:
                self._fp.write(self._compressor.flush())
        finally:
            self._closed = True
            if self._close_fp:
                self._fp.close()

    @_locked
    def flush(self):
        """Passes the compressed bytes written so far on to the underlying file; the last
        code waits for close()."""
        self._check_open()
        if not self._reading and hasattr(self._fp, "flush"):
            self._fp.flush()

    def fileno(self):
        self._check_open()
        return self._fp.fileno()

    def readable(self):
        self._check_open()
        return self._reading

    def writable(self):
        self._check_open()
        return not self._reading

    def seekable(self):
        """True when reading from a source that can go back to the stream's start."""
        self._check_open()
        return self._reading and self._start is not None

    def tell(self):
        """Uncompressed bytes read or written so far."""
        self._check_open()
        return self._position

    @_locked
    def seek(self, offset, whence=io.SEEK_SET):
        """Moves to a position of the decoded bytes, when reading: forward by reading on,
        backward by reading again from the stream's start. Returns the new position."""
        self._check_reading()
        if whence == io.SEEK_CUR:
            offset += self._position
        elif whence == io.SEEK_END:
            while self._fill():
                self._take(len(self._buffer) - self._offset)
            offset += self._position
        elif whence != io.SEEK_SET:
            raise ValueError(f"invalid whence: {whence!r}")
        # A fault is behind the bytes still to come, so only a new start gets past it.
        if offset < self._position or (self._fault is not None and self._start is not None):
            if self._start is None:
                raise io.UnsupportedOperation("the source cannot go back to the stream's start")
            self._fp.seek(self._start)
            self._start_reading()
        while self._position < offset and self._fill():
            self._take(offset - self._position)
        return self._position

    # Reading. Every path gathers its pieces in `taken`, so that the call meeting a fault
    # hands them out in the fault's `partial` rather than as a short result.

    @_locked
    def read(self, size=-1):
        """Up to `size` decoded bytes, all that remain when `size` is negative or None."""
        return self._gather(size, line=False)

    @_locked
    def read1(self, size=-1):
        """Up to `size` decoded bytes from at most one read of the underlying file."""
        self._check_reading()
        if not self._fill():
            return b""
        available = len(self._buffer) - self._offset
        return self._take(available if size is None or size < 0 else min(size, available))

    @_locked
    def readline(self, size=-1):
        """The next line, its line break included, or at most `size` bytes of it."""
        return self._gather(size, line=True)

    @_locked
    def readlines(self, hint=-1):
        """The lines that remain, or lines until their length reaches `hint` when positive."""
        lines = []
        length = 0
        try:
            while hint is None or hint <= 0 or length < hint:
                line = self.readline()
                if not line:
                    break
                lines.append(line)
                length += len(line)
        except Error as fault:
            raise _fault(fault, lines, fault.partial) from None
        return lines

    def readinto(self, buffer):
        """Reads into a writable bytes-like object; returns the bytes read."""
        with memoryview(buffer) as view, view.cast("B") as target:
            data = self.read(len(target))
            target[: len(data)] = data
        return len(data)

    def readinto1(self, buffer):
        with memoryview(buffer) as view, view.cast("B") as target:
            data = self.read1(len(target))
            target[: len(data)] = data
        return len(data)

    @_locked
    def peek(self, size=0):
        """Decoded bytes ahead, without taking them: at least one unless at the end."""
        self._check_reading()
        if not self._fill():
            return b""
        return self._buffer[self._offset :]

    # Writing.

    @_locked
    def write(self, data):
        """Compresses a bytes-like object into the file; returns its length."""
        self._check_open()
        if self._reading:
            raise io.UnsupportedOperation("the file is not open for writing")
        with memoryview(data) as view:
            length = view.nbytes
            self._fp.write(self._compressor.compress(view))
        self._position += length
        return length

    # Inside.

    def _check_open(self):
        if self._closed:
            raise ValueError("I/O operation on closed file")

    def _check_reading(self):
        self._check_open()
        if not self._reading:
            raise io.UnsupportedOperation("the file is not open for reading")

    def _fp_seekable(self):
        seekable = getattr(self._fp, "seekable", None)
        return seekable is not None and seekable()

    def _start_reading(self):
        self._decompressor = Decompressor()
        self._buffer = b""
        self._offset = 0
        self._at_end = False
        self._fault = None
        self._position = 0

    def _gather(self, size, line):
        """Up to `size` decoded bytes (all when negative or None), up to a line break included
        when `line`."""
        self._check_reading()
        whole = size is None or size < 0
        taken = []
        wanted = size
        try:
            while (whole or wanted > 0) and self._fill():
                end = len(self._buffer)
                if line:
                    end = self._buffer.find(b"\n", self._offset) + 1 or end
                part = self._take(end - self._offset if whole else min(end - self._offset, wanted))
                taken.append(part)
                if line and part.endswith(b"\n"):
                    break
                if not whole:
                    wanted -= len(part)
        except Error as fault:
            raise _fault(fault, taken, fault.partial) from None
        return b"".join(taken)

    def _fill(self):
        """Makes at least one decoded byte wait in the buffer; False at the stream's end.

        The bytes decoded before a fault wait in the buffer like any others; once they are
        taken, it raises the fault, with nothing in `partial`.
        """
        while self._offset == len(self._buffer):
            if self._fault is not None:
                raise _fault(self._fault, [], b"")
            if self._at_end:
                return False
            try:
                if self._decompressor.needs_input:
                    raw = self._fp.read(_READ_SIZE)
                    if not raw:
                        self._at_end = True
                        self._buffer = self._decompressor.flush()
                        self._offset = 0
                        continue
                else:
                    raw = b""
                self._buffer = self._decompressor.decompress(raw, _KEEP_SIZE)
            except Error as fault:
                self._fault = fault
                self._buffer = fault.partial
            self._offset = 0
        return True

    def _take(self, size):
        part = self._buffer[self._offset : self._offset + size]
        self._offset += len(part)
        self._position += len(part)
        return part


def open(file, mode="rb", *, encoding=None, errors=None, newline=None, threads=1,
         joinable=False):
    """Opens a 12-bit LZW stream in binary or text mode, as bz2.open does.

    `mode` is one of "r", "rb", "w", "wb", "x", "xb" for an LZW12File, or "rt", "wt", "xt"
    for an io.TextIOWrapper over one, which takes `encoding`, `errors` and `newline`;
    `threads` and `joinable` are the LZW12File's.
    """
    if "t" in mode:
        if "b" in mode:
            raise ValueError(f"invalid mode: {mode!r}")
        binary = LZW12File(file, mode.replace("t", ""), threads=threads, joinable=joinable)
        return io.TextIOWrapper(binary, encoding, errors, newline)
    if encoding is not None or errors is not None or newline is not None:
        raise ValueError("encoding, errors and newline are for text modes only")
    return LZW12File(file, mode, threads=threads, joinable=joinable)
