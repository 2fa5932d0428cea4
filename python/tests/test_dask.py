"""lzw12.dask and fsspec's "lzw12" on a real distributed cluster of worker processes: many
files, one large stream in parts, records that cross the parts, streams that cannot be split,
and a damaged one."""

import random
import subprocess
import sys

import pytest

pytest.importorskip("fsspec")
pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")

import dask  # noqa: E402
import dask.bag  # noqa: E402

import lzw12  # noqa: E402
import lzw12.dask  # noqa: E402
from streams import BLOCK_LITERALS, literal_stream  # noqa: E402

# Decoded bytes between two split points of a stream of full literal blocks.
PART = 2 * BLOCK_LITERALS


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=8, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster:
        with distributed.Client(cluster) as connected:
            lzw12.dask.register(connected)
            yield connected


def text(lines, seed):
    generator = random.Random(seed)
    words = [bytes(generator.choices(b"abcdefghijklmnop", k=generator.randint(1, 12)))
             for _ in range(3000)]
    return b"".join(b"%d %s\n" % (i, b" ".join(generator.choices(words, k=6)))
                    for i in range(lines))


def test_the_compression_of_fsspec_reads_many_files_on_every_worker(client, tmp_path):
    files = [text(2000 + 500 * i, seed=i) for i in range(8)]
    for i, data in enumerate(files):
        (tmp_path / f"part-{i}.txt.lzw").write_bytes(lzw12.compress(data))
    lines = dask.bag.read_text(str(tmp_path / "*.lzw"), compression="lzw12").compute()
    assert lines == b"".join(files).decode().splitlines(keepends=True)


def test_a_large_stream_is_read_in_parts_on_many_workers(client, tmp_path):
    data = text(1_950_000, seed=99)
    assert len(data) >= 100_000_000
    path = tmp_path / "large.txt.lzw"
    path.write_bytes(lzw12.compress(data))
    blocksize = path.stat().st_size // 10
    bag = lzw12.dask.read_text(str(path), blocksize=blocksize)
    assert bag.npartitions >= 8
    lines = bag.compute()
    assert lines == data.decode().splitlines(keepends=True)
    [parts] = lzw12.dask.read_bytes(str(path), blocksize=blocksize)
    assert b"".join(dask.compute(*parts)) == data
    assert {part.key for part in parts} == {part.key for part in lzw12.dask.read_bytes(
        str(path), blocksize=blocksize)[0]}


def test_lines_are_those_dask_reads_from_the_plain_file(client, tmp_path):
    generator = random.Random(8)
    data = b"".join(b"line %d%s" % (i, generator.choice([b"\n", b"\r\n", b"\r"]))
                    for i in range(60_000)) + b"no ending"
    (tmp_path / "plain.txt").write_bytes(data)
    (tmp_path / "plain.txt.lzw").write_bytes(lzw12.compress(data))
    plain = dask.bag.read_text(str(tmp_path / "plain.txt")).compute()
    bag = lzw12.dask.read_text(str(tmp_path / "plain.txt.lzw"), blocksize=lzw12.SPLIT_BYTES)
    assert bag.npartitions > 10
    assert bag.compute() == plain
    assert dask.bag.read_text(str(tmp_path / "*.lzw"), compression="lzw12").compute() == plain


def workers_knowing_the_compression(connected):
    def knows():  # sent to the workers by value, as this module is not on their path
        import fsspec.compression
        return "lzw12" in fsspec.compression.compr

    return list(connected.run(knows).values())


def test_workers_that_join_later_know_the_compression():
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster:
        with distributed.Client(cluster) as connected:
            lzw12.dask.register(connected)
            cluster.scale(2)
            connected.wait_for_workers(2)
            assert workers_knowing_the_compression(connected) == [True, True]


def test_a_worker_started_by_hand_with_the_preload_knows_the_compression():
    with distributed.LocalCluster(n_workers=0, processes=True, dashboard_address=":0") as cluster:
        worker = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", "--preload", "lzw12",
             "--nthreads", "1", "--no-dashboard", cluster.scheduler_address],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            with distributed.Client(cluster) as connected:
                connected.wait_for_workers(1, timeout=60)
                assert workers_knowing_the_compression(connected) == [True]
        finally:
            worker.terminate()
            worker.wait()


def delimited_parts(data, delimiter, part):
    """The parts as their definition has them, on the decoded bytes: each from just past the
    first delimiter at or past its start (0 for the first) to just past the first at or past
    its end."""
    def past(offset):
        found = data.find(delimiter, offset)
        return len(data) if found < 0 else found + len(delimiter)

    starts = range(0, len(data), part)
    begins = [0] + [past(start) for start in starts[1:]]
    return [data[begin:past(start + part) if start + part < len(data) else len(data)]
            for begin, start in zip(begins, starts)]


def records(*lengths, delimiter=b"\n"):
    """Records of the given lengths, each with its delimiter, of letters that never hold it."""
    return b"".join(b"r" * (length - len(delimiter)) + delimiter for length in lengths)


# Where the first decoded part ends (at PART) against the records.
LAYOUTS = {
    "inside a record": (records(PART - 10, 30, 3 * PART), b"\n"),
    "just past a delimiter": (records(PART, 100, 2 * PART), b"\n"),
    "on a delimiter": (records(PART + 1, 100, 2 * PART), b"\n"),
    "a record across three parts": (records(100, 3 * PART, 50, PART), b"\n"),
    "a delimiter across the end": (records(PART + 1, 7 * PART // 2, delimiter=b"\r\n"), b"\r\n"),
    "the last record without a delimiter": (records(PART - 5, PART) + b"tail", b"\n"),
    "a delimiter as the very last byte": (records(PART + PART // 2, PART // 2), b"\n"),
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_every_record_is_in_exactly_one_part(client, layout, tmp_path):
    data, delimiter = LAYOUTS[layout]
    path = tmp_path / "records.lzw"
    path.write_bytes(literal_stream(data))
    [parts] = lzw12.dask.read_bytes(str(path), blocksize=lzw12.SPLIT_BYTES,
                                    delimiter=delimiter)
    got = dask.compute(*parts)
    assert list(got) == delimited_parts(data, delimiter, PART)
    assert b"".join(got) == data


def test_a_stream_with_resets_elsewhere_is_one_part_and_exact(client, tmp_path):
    data = random.Random(5).randbytes(200_000)
    path = tmp_path / "handmade.lzw"
    path.write_bytes(literal_stream(data, [1000, 3001, 17, 2500, 3839]))
    for blocksize in (lzw12.SPLIT_BYTES, None):
        [parts] = lzw12.dask.read_bytes(str(path), blocksize=blocksize, delimiter=b"\n")
        assert len(parts) == 1
        assert dask.compute(parts[0])[0] == data


def test_a_damaged_part_raises_in_its_task_naming_the_file_and_the_part(client, tmp_path):
    data = text(200_000, seed=3)
    stream = bytearray(lzw12.compress(data))
    points = lzw12.split_points(bytes(stream))
    start = points[3]
    stream[start + 30:start + 33] = b"\xff" * 3
    path = tmp_path / "damaged.lzw"
    path.write_bytes(stream)
    [parts] = lzw12.dask.read_bytes(str(path), blocksize=lzw12.SPLIT_BYTES)
    with pytest.raises(lzw12.Error, match=f"{path}: the part at byte {start} of the stream"):
        dask.compute(*parts)
    with pytest.raises(lzw12.Error):
        lzw12.dask.read_text(str(path), blocksize=lzw12.SPLIT_BYTES).compute()


def test_to_text_writes_one_stream_that_read_text_gives_back_in_parts(client, tmp_path):
    data = text(400_000, seed=31)
    lines = data.decode().splitlines(keepends=True)
    bag = dask.bag.from_sequence(lines, npartitions=12)
    path = tmp_path / "written.txt.lzw"
    path.write_bytes(b"old")  # replaced only once the new stream is whole
    assert lzw12.dask.to_text(bag, str(path)) == str(path)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["written.txt.lzw"]
    assert lzw12.decompress(path.read_bytes()) == data
    again = lzw12.dask.read_text(str(path), blocksize=path.stat().st_size // 8)
    assert again.npartitions >= 8
    assert again.compute() == lines
    # The pieces are joinable streams: the file is their concatenation.
    pieces = [lzw12.compress("".join(part).encode(), joinable=True)
              for part in bag.map_partitions(list).to_delayed() for part in [part.compute()]]
    assert path.read_bytes() == b"".join(pieces)


def test_to_bytes_keeps_the_order_of_the_parts_and_empty_ones(client, tmp_path):
    parts = [dask.delayed(bytes)(i % 3 * 1000 + 1) for i in range(9)] + [dask.delayed(b"".join)([])]
    path = tmp_path / "parts.lzw"
    lzw12.dask.to_bytes(parts, str(path))
    assert lzw12.decompress(path.read_bytes()) == b"".join(dask.compute(*parts))


@pytest.mark.parametrize("where", ["file", "memory"])
def test_to_bytes_names_the_file_only_once_it_is_whole(tmp_path, monkeypatch, where):
    """A local file takes its name in one rename: fsspec's mv may copy it there and then
    remove it, the name showing a part meanwhile. Another file system gets its own mv. The
    tasks run here, where the file systems are patched."""
    import fsspec
    from fsspec.implementations.local import LocalFileSystem

    def copied(*args, **kwargs):
        raise AssertionError("a local file copied into place")

    monkeypatch.setattr(LocalFileSystem, "copy", copied)
    monkeypatch.setattr(LocalFileSystem, "mv", copied)
    url = str(tmp_path / "one.lzw") if where == "file" else f"memory://{tmp_path.name}/one.lzw"
    parts = [dask.delayed(bytes)(i * 7000 + 1) for i in range(3)]
    with dask.config.set(scheduler="sync"):
        assert lzw12.dask.to_bytes(parts, url) is not None
    fs, path = fsspec.core.url_to_fs(url)
    assert fs.ls(path.rsplit("/", 1)[0], detail=False) == [path]
    with fs.open(path, "rb") as file:
        assert lzw12.decompress(file.read()) == b"".join(dask.compute(*parts, scheduler="sync"))
