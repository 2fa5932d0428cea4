"""Split points against those found by walking the codes, the parts between them joined, what
is read from a file to find them, and lzw12 among fsspec's compressions."""

import io
import os
import pathlib
import random
import subprocess
import sys

import pytest

import lzw12
from streams import RESET, literal_stream, unpack

DATA = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"
SPLIT = lzw12.SPLIT_BYTES


def resets_by_the_codes(stream):
    """Every multiple of SPLIT_BYTES with a reset just before it and a code after it."""
    codes = unpack(stream)
    return [(i + 1) * 3 // 2 for i, code in enumerate(codes)
            if code == RESET and (i + 1) * 3 // 2 % SPLIT == 0 and (i + 1) < len(codes)]


def nearest_each(points, every, size):
    """For each multiple of `every` within the stream, the nearest point past the last one
    taken, within reach; of two as near, the earlier."""
    every = max(every, SPLIT)
    reach = every // 2
    chosen = []
    for target in range(every, size, every):
        near = [p for p in points if abs(p - target) <= reach and (not chosen or p > chosen[-1])]
        if near:
            chosen.append(min(near, key=lambda p: (abs(p - target), p)))
    return chosen


def streams():
    generator = random.Random(11)
    words = [bytes(generator.choices(b"abcdefghij", k=generator.randint(2, 9)))
             for _ in range(400)]
    text = b"".join(b" ".join(generator.choices(words, k=8)) + b"\n" for _ in range(60_000))
    yield "text", lzw12.compress(text)
    yield "random", lzw12.compress(generator.randbytes(400_000))
    yield "zeros", lzw12.compress(bytes(3_000_000))
    yield "pairs once", lzw12.compress((DATA / "pairs-once-148898.bin").read_bytes() * 4)
    yield "short", lzw12.compress(b"a few bytes")
    # By hand: resets at odd places, at none, and at exactly the compressor's places.
    literals = generator.randbytes(90_000)
    yield "odd resets", literal_stream(literals, [generator.randint(1, 3000) for _ in range(90)])
    yield "no resets", literal_stream(literals[:3000])
    yield "full blocks", literal_stream(literals)


STREAMS = list(streams())


@pytest.mark.parametrize("every", [1, SPLIT, 3 * SPLIT + 5, 100_000, 10**9])
@pytest.mark.parametrize("stream", [s for _, s in STREAMS], ids=[n for n, _ in STREAMS])
def test_points_are_the_resets_nearest_each_multiple_and_the_parts_join(stream, every):
    points = lzw12.split_points(stream, every=every)
    assert points == nearest_each(resets_by_the_codes(stream), every, len(stream))
    if every <= SPLIT:
        assert points == resets_by_the_codes(stream)
    bounds = [0, *points, len(stream)]
    parts = [lzw12.decompress(stream[a:b]) for a, b in zip(bounds, bounds[1:])]
    assert b"".join(parts) == lzw12.decompress(stream)


def test_the_compressors_streams_split_every_split_bytes_up_to_the_last_table():
    stream = dict(STREAMS)["random"]
    points = lzw12.split_points(stream)
    assert points == list(range(SPLIT, points[-1] + 1, SPLIT))
    assert len(stream) - points[-1] <= 2 * SPLIT
    assert dict(STREAMS)["odd resets"] and lzw12.split_points(dict(STREAMS)["odd resets"]) == []


class CountingFile(io.BytesIO):
    def __init__(self, data):
        super().__init__(data)
        self.read_bytes = 0

    def read(self, size=-1):
        piece = super().read(size)
        self.read_bytes += len(piece)
        return piece


def test_a_file_is_read_only_where_points_are_tried_and_keeps_its_position():
    stream = dict(STREAMS)["text"]
    file = CountingFile(stream)
    file.seek(123)
    points = lzw12.split_points(file, every=10 * SPLIT)
    assert points == lzw12.split_points(stream, every=10 * SPLIT) and len(points) > 3
    assert file.read_bytes == 3 * len(points)
    assert file.tell() == 123


@pytest.mark.parametrize("call, error", [
    (lambda: lzw12.split_points(b"", every=0), ValueError),
    (lambda: lzw12.split_points(b"", every=-5), ValueError),
    (lambda: lzw12.split_points(b"", every=1.5), TypeError),
    (lambda: lzw12.split_points("not bytes"), TypeError),
])
def test_errors_of_use(call, error):
    with pytest.raises(error):
        call()


def python_says(program):
    """What a fresh interpreter prints running `program`, with this lzw12 on its path."""
    return subprocess.run([sys.executable, "-c", program], check=True, capture_output=True,
                          text=True, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}
                          ).stdout.split()


@pytest.mark.parametrize("order", ["lzw12 first", "fsspec first"])
def test_fsspec_reads_lzw_files_whichever_is_imported_first(order, tmp_path):
    pytest.importorskip("fsspec")
    (tmp_path / "notes.txt.lzw").write_bytes(lzw12.compress(b"to be or not to be\n" * 1000))
    imports = "import lzw12, sys; print('fsspec' in sys.modules); import fsspec"
    if order == "fsspec first":
        imports = "import fsspec; print(True); import lzw12"
    said = python_says(
        f"{imports}\n"
        f"with fsspec.open({str(tmp_path / 'notes.txt.lzw')!r}, 'rt', compression='infer') as f:"
        f" print(f.read() == 'to be or not to be\\n' * 1000)\n"
        f"with fsspec.open({str(tmp_path / 'copy.lzw')!r}, 'wb', compression='lzw12') as f:"
        f" f.write(b'again')\n"
        f"print(lzw12.decompress(open({str(tmp_path / 'copy.lzw')!r}, 'rb').read()) == b'again')")
    assert said == [str(order == "fsspec first"), "True", "True"]
