"""The Python module against the command's bytes (the same library), incremental and file
forms included, with its errors and its release of the GIL."""

import inspect
import io
import os
import pathlib
import random
import subprocess
import threading
import time
import tracemalloc

import pytest

import lzw12
from streams import pack, unpack

PROGRAM = os.environ.get("LZW12_PROGRAM")
DATA = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"


def inputs():
    generator = random.Random(7)
    yield "empty", b""
    yield "one byte", b"a"
    yield "text", b"TOBEORNOTTOBEORTOBEORNOT, to be or not to be. " * 2000
    yield "random", generator.randbytes(300_000)
    yield "zeros", bytes(500_000)
    yield "pairs once", (DATA / "pairs-once-148898.bin").read_bytes()


INPUTS = list(inputs())
IDS = [name for name, _ in INPUTS]


def command(operation, data, tmp_path):
    source = tmp_path / "in"
    target = tmp_path / "out"
    source.write_bytes(data)
    subprocess.run([PROGRAM, operation, str(source), str(target)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return target.read_bytes()


@pytest.mark.skipif(PROGRAM is None, reason="LZW12_PROGRAM names the command")
@pytest.mark.parametrize("data", [data for _, data in INPUTS], ids=IDS)
def test_one_shot_gives_the_commands_bytes_and_back(data, tmp_path):
    packed = lzw12.compress(data)
    assert packed == command("-c", data, tmp_path)
    assert lzw12.decompress(packed) == data
    assert lzw12.decompress(bytearray(packed)) == data
    assert lzw12.compress(memoryview(data)) == packed


@pytest.mark.parametrize("data", [data for _, data in INPUTS], ids=IDS)
def test_incremental_forms_give_the_same_bytes_however_cut(data):
    packed = lzw12.compress(data)
    generator = random.Random(len(data))
    for _ in range(3):
        compressor = lzw12.Compressor()
        pieces = []
        at = 0
        while at < len(data):
            size = generator.choice([1, 7, 1000, 70_000])
            pieces.append(compressor.compress(data[at : at + size]))
            at += size
        pieces.append(compressor.flush())
        assert b"".join(pieces) == packed

        decompressor = lzw12.Decompressor()
        out = []
        at = 0
        while at < len(packed):
            size = generator.choice([1, 3, 5000])
            out.append(decompressor.decompress(packed[at : at + size]))
            at += size
        out.append(decompressor.flush())
        assert b"".join(out) == data


def test_max_length_and_needs_input():
    data = b"abcdefgh" * 5000
    packed = lzw12.compress(data)
    decompressor = lzw12.Decompressor()
    assert decompressor.needs_input
    out = [decompressor.decompress(packed, 100)]
    assert len(out[0]) == 100
    assert not decompressor.needs_input  # output is waiting
    while not decompressor.needs_input:
        part = decompressor.decompress(b"", 100)
        assert len(part) <= 100
        out.append(part)
    assert decompressor.decompress(b"", 0) == b""
    out.append(decompressor.flush())
    assert b"".join(out) == data
    assert decompressor.eof


def test_a_malformed_stream_raises_with_what_decoded_before():
    # 'a', 'b', then a code two above the next free entry (256 is defined by 'b').
    broken = pack([ord("a"), ord("b"), 258, ord("c")])
    with pytest.raises(lzw12.Error) as caught:
        lzw12.decompress(broken)
    assert "not a stream" in str(caught.value)
    assert caught.value.partial == b"ab"

    decompressor = lzw12.Decompressor()
    with pytest.raises(lzw12.Error) as caught:
        decompressor.decompress(broken)
    assert caught.value.partial == b"ab"

    for stream in (b"a", pack([256])):
        with pytest.raises(lzw12.Error):
            lzw12.decompress(stream)
    one_byte = lzw12.Decompressor()
    assert one_byte.decompress(b"a") == b""
    with pytest.raises(lzw12.Error, match="no whole code"):
        one_byte.flush()
    assert lzw12.Decompressor().flush() == b""  # an empty stream
    assert lzw12.decompress(b"") == b""


# An end that no compressor writes: after an even number of codes a byte more, or padding bits
# set after an odd number; every whole code is decoded first, and `partial` holds them.
@pytest.mark.parametrize("stream", [pack([97, 98]) + b"\n", b"\x61\xf0", pack([97, 98])[:2]])
def test_an_end_cut_inside_a_code_raises_with_every_whole_code(stream):
    whole_codes = bytes(code for code in unpack(stream))
    with pytest.raises(lzw12.Error, match="ends inside a code") as caught:
        lzw12.decompress(stream)
    assert caught.value.partial == whole_codes
    decompressor = lzw12.Decompressor()
    assert decompressor.decompress(stream) == whole_codes
    with pytest.raises(lzw12.Error, match="ends inside a code") as caught:
        decompressor.flush()
    with lzw12.LZW12File(io.BytesIO(stream)) as f:
        assert f.read(len(whole_codes)) == whole_codes
        with pytest.raises(lzw12.Error, match="ends inside a code"):
            f.read()


def test_errors_of_use():
    with pytest.raises(TypeError):
        lzw12.compress("text")
    with pytest.raises(TypeError):
        lzw12.decompress(12)
    # Short, as zlib's are: the argument and its type, never the whole input.
    big = bytes(1 << 20)
    calls = [
        (TypeError, lambda: lzw12.compress(big, 9), "argument"),
        (TypeError, lambda: lzw12.decompress(12), "data must be a bytes-like object, not 'int'"),
        (TypeError, lambda: lzw12.Compressor().compress(big, big), "argument"),
        (OverflowError, lambda: lzw12.Decompressor().decompress(big, 2**64), "max_length"),
        (TypeError, lambda: lzw12.Decompressor().decompress(big, max_length=1.5),
         "max_length must be an integer, not 'float'"),
    ]
    for error, call, says in calls:
        with pytest.raises(error) as caught:
            call()
        assert len(str(caught.value)) < 200 and says in str(caught.value)
    assert lzw12.Error("by hand").partial == b""
    assert list(inspect.signature(lzw12.compress).parameters) == ["data", "threads", "joinable"]
    assert list(inspect.signature(lzw12.Decompressor.decompress).parameters) == [
        "self", "data", "max_length"]
    compressor = lzw12.Compressor()
    compressor.flush()
    with pytest.raises(ValueError):
        compressor.compress(b"more")
    decompressor = lzw12.Decompressor()
    decompressor.flush()
    with pytest.raises(ValueError):
        decompressor.decompress(b"")
    with pytest.raises(TypeError):
        lzw12.LZW12File(42)
    with pytest.raises(ValueError):
        lzw12.open(io.BytesIO(), "rw")
    with pytest.raises(ValueError):
        lzw12.open(io.BytesIO(), "rb", encoding="utf-8")


TEXT = "Grüße, line one\nline two\r\nline three\n" * 500


@pytest.mark.parametrize("mode", ["w", "wb", "x", "xb"])
def test_binary_files_write_and_read_back(mode, tmp_path):
    data = TEXT.encode("utf-8")
    path = tmp_path / "f.lzw"
    with lzw12.open(path, mode) as f:
        assert f.writable() and not f.readable()
        assert f.write(data[:1000]) == 1000
        f.write(memoryview(data)[1000:])
        assert f.tell() == len(data)
    assert path.read_bytes() == lzw12.compress(data)
    if mode.startswith("x"):
        with pytest.raises(FileExistsError):
            lzw12.open(path, mode)

    for name in (path, str(path), bytes(path)):
        with lzw12.open(name, "r" if mode == "w" else "rb") as f:
            assert f.read(5) == data[:5]
            assert f.read1(3) == data[5:8]
            target = bytearray(10)
            assert f.readinto(target) == 10 and bytes(target) == data[8:18]
            assert f.readline() == data[18 : data.index(b"\n", 18) + 1]
            rest = f.read()
            assert f.read() == b""
    with lzw12.open(path) as f:
        assert list(f) == data.splitlines(keepends=True)


@pytest.mark.parametrize("mode", ["wt", "xt"])
def test_text_files_through_a_wrapper(mode, tmp_path):
    path = tmp_path / "t.lzw"
    with lzw12.open(path, mode, encoding="utf-8", newline="") as f:
        f.write(TEXT)
    with lzw12.open(path, "rt", encoding="utf-8", newline="") as f:
        assert f.read() == TEXT
    with lzw12.open(path, "rt", encoding="utf-8") as f:
        assert f.readline() == "Grüße, line one\n"
        assert f.readline() == "line two\n"  # universal newlines


def test_a_file_object_stays_open_and_closed_files_refuse():
    buffer = io.BytesIO()
    f = lzw12.LZW12File(buffer, "wb")
    f.write(b"abc" * 100)
    f.close()
    assert not buffer.closed and f.closed
    with pytest.raises(ValueError):
        f.write(b"more")
    buffer.seek(0)
    reader = lzw12.LZW12File(buffer)
    with pytest.raises(io.UnsupportedOperation):
        reader.write(b"x")
    assert reader.read() == b"abc" * 100
    reader.close()
    with pytest.raises(ValueError):
        reader.read()


def pieces_until(call):
    """Calls `call` until it returns nothing, yielding what it returns."""
    while piece := call():
        yield piece


def peeked(f, size):
    while ahead := f.peek(size):
        yield f.read(len(ahead))


# Each way of reading a file, as pieces that together are what it gave before raising.
READ_PATHS = {
    "read()": lambda f, size: [f.read()],
    "read(n)": lambda f, size: pieces_until(lambda: f.read(size)),
    "read1": lambda f, size: pieces_until(lambda: f.read1(size)),
    "readinto": lambda f, size: pieces_until(lambda: readinto(f, size)),
    "readline": lambda f, size: pieces_until(f.readline),
    "readline(n)": lambda f, size: pieces_until(lambda: f.readline(size)),
    "readlines": lambda f, size: [b"".join(f.readlines())],
    "iteration": lambda f, size: iter(f),
    "peek": peeked,
}


def readinto(f, size):
    target = bytearray(size)
    return bytes(target[: f.readinto(target)])


NUMBERED_LINES = b"".join(b"line %07d\n" % number for number in range(30_000))
# A block of the compressor's stream is a full table: 3,841 codes, the last one a reset; the
# third one's reset starts on a byte.
BLOCK_CODES = 3841
DAMAGE = {
    "first block": 100,
    "block edge": (3 * BLOCK_CODES - 1) * 12 // 8,
    "middle": len(lzw12.compress(NUMBERED_LINES)) // 2,
    "last code": len(lzw12.compress(NUMBERED_LINES)) - 3,
}


def damaged(where):
    stream = bytearray(lzw12.compress(NUMBERED_LINES))
    stream[DAMAGE[where] : DAMAGE[where] + 3] = b"\xff" * 3
    with pytest.raises(lzw12.Error) as fault:
        lzw12.decompress(stream)
    return bytes(stream), fault.value.partial


def served_before(pieces, length):
    """The pieces an intact stream gives that end within its first `length` bytes."""
    served, total = [], 0
    for piece in pieces:
        total += len(piece)
        if total > length:
            break
        served.append(piece)
    return served


# A damaged stream reads as an intact one up to its fault: every call that the bytes before it
# can serve returns what it would return, the one that reaches it raises with the rest in its
# `partial`, and every call after that raises with nothing. tell() counts all that was handed
# out, and seek(0) starts over.
@pytest.mark.parametrize("size", [4096, 1 << 20])
@pytest.mark.parametrize("path", READ_PATHS)
@pytest.mark.parametrize("where", DAMAGE)
def test_a_file_serves_what_decoded_before_a_fault_then_raises(where, path, size):
    stream, before_fault = damaged(where)
    assert len(before_fault) < len(NUMBERED_LINES)
    with lzw12.LZW12File(io.BytesIO(lzw12.compress(NUMBERED_LINES))) as intact:
        intact_pieces = list(READ_PATHS[path](intact, size))
    with lzw12.LZW12File(io.BytesIO(stream)) as f:
        pieces = []
        with pytest.raises(lzw12.Error, match="not a stream") as fault:
            for piece in READ_PATHS[path](f, size):
                pieces.append(piece)
        assert b"".join(pieces) + fault.value.partial == before_fault
        if path in ("read1", "peek"):  # pieces as the buffer holds them, the last one included
            assert fault.value.partial == b""
        else:
            assert pieces == served_before(intact_pieces, len(before_fault))
        assert f.tell() == len(before_fault)
        for then in (f.read, f.readline, f.read1, f.peek):
            with pytest.raises(lzw12.Error) as again:
                then()
            assert again.value.partial == b""
        assert f.seek(0) == 0 and f.tell() == 0
        assert f.read(len(before_fault)) == before_fault


@pytest.mark.parametrize("where", DAMAGE)
def test_a_text_file_gives_the_lines_before_a_fault(where):
    stream, before_fault = damaged(where)
    with lzw12.open(io.BytesIO(stream), "rt", encoding="ascii") as f:
        with pytest.raises(lzw12.Error):
            f.read()
    lines = []
    with lzw12.open(io.BytesIO(stream), "rt", encoding="ascii") as f:
        with pytest.raises(lzw12.Error):
            lines.extend(f)
    assert "".join(lines).encode() == before_fault[: before_fault.rfind(b"\n") + 1]
    assert len(lines) > 0 or b"\n" not in before_fault


def test_threads_sharing_a_file_read_each_piece_once(tmp_path):
    size = 4096
    # Every piece says which one it is, so that the pieces can be put back in order.
    data = b"".join(b"%08d" % number * (size // 8) for number in range(2000))
    path = tmp_path / "shared.lzw"
    path.write_bytes(lzw12.compress(data))
    pieces = []
    with lzw12.open(path) as f:

        def read():
            while piece := f.read(size):
                pieces.append(piece)

        threads = [threading.Thread(target=read) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert b"".join(sorted(pieces)) == data


class SlowFile(io.BytesIO):
    """A file whose writes let other threads run before they land, as a disk's may."""

    def write(self, data):
        time.sleep(0.001)
        return super().write(data)


def test_threads_sharing_a_file_write_each_chunk_whole():
    chunks = [bytes([n]) * 100 + random.Random(n).randbytes(1 << 18) for n in range(80)]
    target = SlowFile()
    with lzw12.LZW12File(target, "wb") as f:

        def write(mine):
            for chunk in mine:
                f.write(chunk)

        threads = [threading.Thread(target=write, args=(chunks[n::4],)) for n in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    plain = lzw12.decompress(target.getvalue())
    length = len(chunks[0])
    written = sorted(plain[start : start + length] for start in range(0, len(plain), length))
    assert written == chunks


def test_a_file_seeks_and_says_what_it_is(tmp_path):
    data = TEXT.encode("utf-8") * 40
    path = tmp_path / "s.lzw"
    path.write_bytes(lzw12.compress(data))
    with lzw12.open(path) as f:
        assert f.seekable() and f.mode == "rb" and f.name == str(path)
        assert f.fileno() == f._fp.fileno()
        assert f.read(1000) == data[:1000]
        assert f.seek(10) == 10 and f.read(5) == data[10:15]
        assert f.seek(300_000) == 300_000 and f.read(3) == data[300_000:300_003]
        assert f.seek(-4, io.SEEK_CUR) == 299_999
        assert f.seek(-7, io.SEEK_END) == len(data) - 7 and f.read() == data[-7:]
        assert f.seek(len(data) + 10) == len(data)
    assert f.closed

    class one_way(io.RawIOBase):
        def __init__(self, stream):
            self._stream = io.BytesIO(stream)

        def readable(self):
            return True

        def readinto(self, buffer):
            return self._stream.readinto(buffer)

    with lzw12.LZW12File(one_way(lzw12.compress(data))) as f:
        assert not f.seekable()
        assert f.seek(100) == 100 and f.read(2) == data[100:102]
        with pytest.raises(io.UnsupportedOperation):
            f.seek(0)
    with lzw12.LZW12File(io.BytesIO(), "wb") as f:
        assert f.mode == "wb" and not f.seekable()
        with pytest.raises(io.UnsupportedOperation):
            f.seek(0)
        with pytest.raises(AttributeError):
            f.name


def test_one_shot_decompression_takes_memory_as_the_output_needs():
    packed = lzw12.compress(random.Random(3).randbytes(1 << 20))  # decodes to less than it is
    tracemalloc.start()
    plain = lzw12.decompress(packed)
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    assert len(plain) == 1 << 20
    assert peak < 2 * len(packed)


def test_reading_a_long_stream_takes_fixed_memory(tmp_path):
    path = tmp_path / "long.lzw"
    block = random.Random(1).randbytes(1 << 20)
    with lzw12.open(path, "wb") as f:
        for _ in range(24):
            f.write(block)
    tracemalloc.start()
    total = 0
    with lzw12.open(path) as f:
        while chunk := f.read(1 << 16):
            total += len(chunk)
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    assert total == 24 << 20
    assert peak < 4 << 20


def test_the_codec_runs_without_the_gil():
    data = random.Random(2).randbytes(48 << 20)
    started = threading.Event()
    results = []

    def work():
        started.set()
        results.append(lzw12.compress(data))

    thread = threading.Thread(target=work)
    thread.start()
    started.wait()
    ticks = 0
    while thread.is_alive():
        ticks += 1
    thread.join()
    # Holding the GIL, the call would have let this loop run only before and after it.
    assert ticks > 10_000
    assert lzw12.decompress(results[0]) == data


@pytest.mark.parametrize("data", [data for _, data in INPUTS], ids=IDS)
def test_threads_and_joinable_streams_decode_and_join(data):
    chunked = lzw12.compress(data, threads=3)
    assert lzw12.compress(data, threads=0) == chunked == lzw12.compress(data, threads=2)
    joinable = lzw12.compress(data, joinable=True)
    assert lzw12.compress(data, threads=4, joinable=True) == joinable
    for stream in (chunked, joinable, lzw12.compress(data)):
        assert lzw12.decompress(stream, threads=3) == data
    assert lzw12.decompress(joinable + chunked, threads=2) == data + data
    pieces = lzw12.Compressor(threads=2, joinable=True)
    cut = len(data) // 3
    assert pieces.compress(data[:cut]) + pieces.compress(data[cut:]) + pieces.flush() == joinable


def test_threads_of_the_wrong_kind_or_count_are_refused():
    for threads, error in [(-1, ValueError), (4097, ValueError), ("2", TypeError), (1.5, TypeError)]:
        with pytest.raises(error):
            lzw12.compress(b"data", threads=threads)
        with pytest.raises(error):
            lzw12.decompress(b"", threads=threads)
        with pytest.raises(error):
            lzw12.Compressor(threads=threads)


def test_a_file_written_on_threads_reads_back_and_joins(tmp_path):
    data = bytes(range(256)) * 40_000 + b"end"
    path = tmp_path / "threads.lzw"
    with lzw12.open(path, "wb", threads=3, joinable=True) as file:
        for start in range(0, len(data), 1_000_000):
            file.write(data[start:start + 1_000_000])
    assert path.read_bytes() == lzw12.compress(data, joinable=True)
    path.write_bytes(path.read_bytes() * 2)
    with lzw12.open(path) as file:
        assert file.read() == data + data
