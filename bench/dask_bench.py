"""lzw12.dask on a local cluster of 1, 2, 4 and 8 worker processes against one process decoding
the whole stream, and against the same text gzipped, read by dask.bag.read_text (one file is
one partition there); then the text written back as one stream by lzw12.dask.to_bytes, from
parts of the plain file, into a new file each time. Prints figures; asserts nothing.

    PYTHONPATH=build/dev/python python3 bench/dask_bench.py [FOLDER] [--size MB]

FOLDER (default /var/tmp/lzw12-dask-bench) keeps the generated text (at least 1,000 MB unless
--size says otherwise) and its two compressed forms between runs. The lzw12 command compresses and
gzip -6 gzips, as a user's tools would.
"""

import argparse
import gzip
import os
import pathlib
import random
import shutil
import subprocess

import dask
import dask.bag
import distributed

import lzw12
import lzw12.dask
from timing import median_seconds

ROUNDS = 3
WORKERS = [1, 2, 4, 8]
BLOCKSIZE = "16 MiB"


def text(size_mb):
    """Lines of numbered words: 64 MB made once and repeated, which neither format's window sees."""
    generator = random.Random(1)
    words = [bytes(generator.choices(b"abcdefghijklmnopqrstuvwxyz", k=generator.randint(1, 10)))
             for _ in range(5000)]
    piece = bytearray()
    line = 0
    while len(piece) < 64_000_000:
        piece += b"%d %s\n" % (line, b" ".join(generator.choices(words, k=8)))
        line += 1
    return bytes(piece) * -(-size_mb * 1_000_000 // len(piece))


def prepared(folder, size_mb):
    folder.mkdir(parents=True, exist_ok=True)
    plain = folder / f"text-{size_mb}.txt"
    packed, zipped = plain.with_suffix(".txt.lzw"), plain.with_suffix(".txt.gz")
    if not plain.exists():
        plain.write_bytes(text(size_mb))
    if not packed.exists():
        subprocess.run([shutil.which("lzw12") or "build/release/lzw12", "-c", plain, packed],
                       check=True, stdout=subprocess.DEVNULL)
    if not zipped.exists():
        with open(zipped, "wb") as out:
            subprocess.run(["gzip", "-6", "-c", plain], check=True, stdout=out)
    return plain.stat().st_size, packed, zipped


def lzw12_bytes(packed):
    [parts] = lzw12.dask.read_bytes(str(packed), blocksize=BLOCKSIZE)
    return sum(dask.compute(*[dask.delayed(len)(part) for part in parts]))


def lzw12_lines(packed):
    return lzw12.dask.read_text(str(packed), blocksize=BLOCKSIZE).map(len).sum().compute()


def gzip_lines(zipped):
    return dask.bag.read_text(str(zipped), compression="gzip").map(len).sum().compute()


def lzw12_written(plain, target):
    from dask.bytes import read_bytes

    _, [parts] = read_bytes(str(plain), blocksize=BLOCKSIZE)
    lzw12.dask.to_bytes(parts, str(target))


def new_file(path):
    """No file at `path`, and nothing waiting to be written: the next run writes a new file,
    without the file system's work of freeing an old one."""
    if path.exists():
        path.unlink()
    os.sync()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default="/var/tmp/lzw12-dask-bench", type=pathlib.Path)
    parser.add_argument("--size", type=int, default=1000, help="text to read, in MB")
    arguments = parser.parse_args()
    size, packed, zipped = prepared(arguments.folder, arguments.size)
    plain, written = packed.with_suffix(""), arguments.folder / "written.lzw"
    print(f"{size / 1e6:,.0f} MB of text; lzw12 {packed.stat().st_size / 1e6:,.0f} MB in "
          f"{len(lzw12.split_points(open(packed, 'rb'), every=16 << 20)) + 1} parts of "
          f"{BLOCKSIZE}; gzip -6 {zipped.stat().st_size / 1e6:,.0f} MB; medians of {ROUNDS}")

    def whole():
        assert len(lzw12.decompress(packed.read_bytes())) == size

    def gzip_whole():
        with gzip.open(zipped) as f:
            while f.read(1 << 20):
                pass

    one = median_seconds(whole, ROUNDS)
    print(f"{'one process, lzw12.decompress of the whole stream':<58}{size / one / 1e6:8,.0f} MB/s")
    print(f"{'one process, gzip.open read whole':<58}"
          f"{size / median_seconds(gzip_whole, ROUNDS) / 1e6:8,.0f} MB/s")
    alone = {}
    for workers in WORKERS:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=":0") as cluster, \
                distributed.Client(cluster) as client:
            lzw12.dask.register(client)
            rows = [("lzw12.dask.read_bytes", lambda: lzw12_bytes(packed), None),
                    ("lzw12.dask.read_text, lines", lambda: lzw12_lines(packed), None),
                    ("dask.bag.read_text(compression='gzip'), lines", lambda: gzip_lines(zipped),
                     None),
                    ("lzw12.dask.to_bytes, the plain file written",
                     lambda: lzw12_written(plain, written), lambda: new_file(written))]
            for name, work, before in rows:
                seconds = median_seconds(work, ROUNDS, before)
                alone.setdefault(name, seconds)
                print(f"{workers} worker{'s' if workers > 1 else ' '} {name:<48}"
                      f"{size / seconds / 1e6:8,.0f} MB/s {one / seconds:5.1f}x one process "
                      f"{alone[name] / seconds:5.1f}x one worker")


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
