"""The Python module's speed: one-shot compress and decompress against the library itself
(its C interface through ctypes, which adds nothing to a whole-buffer call), into fresh memory
each time as a call that returns new bytes must, and into memory reused from call to call;
then four threads on four inputs against one thread. Prints figures; asserts nothing.

    PYTHONPATH=build/dev/python python3 bench/python_bench.py build/dev/liblzw12.so [CORPUS]

CORPUS is a folder whose files are concatenated ten times (../shared/corpus where present);
without one, a generated mix of text-like and random data is used.
"""

import ctypes
import mmap
import pathlib
import random
import sys
import threading

import lzw12
from timing import median_seconds

ROUNDS = 9


def corpus(folder):
    if folder is not None and folder.is_dir():
        files = sorted(p for p in folder.iterdir() if p.is_file() and p.suffix != ".md")
        return b"".join(p.read_bytes() for p in files) * 10, f"{folder} ten times"
    generator = random.Random(5)
    words = [bytes(generator.choices(b"etaoinshrdlu", k=generator.randint(2, 9))) for _ in range(400)]
    text = b" ".join(generator.choices(words, k=400_000))
    return (text + generator.randbytes(1 << 20)) * 4, "a generated mix"


def main():
    library = ctypes.CDLL(sys.argv[1])
    folder = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(__file__).parents[2] / "shared" / "corpus"
    data, what = corpus(folder)
    packed = lzw12.compress(data)
    size = ctypes.c_size_t()
    room = ctypes.create_string_buffer(library.lzw12_compress_bound(ctypes.c_size_t(len(data))))
    plain_room = ctypes.create_string_buffer(len(data))

    # Fresh memory is mapped for each call, as a large new bytes object is: its pages are
    # faulted in as they are written.
    def library_call(function, source, capacity, target):
        fresh = mmap.mmap(-1, capacity) if target is None else None
        where = ctypes.c_char.from_buffer(fresh) if fresh is not None else target
        function(source, ctypes.c_size_t(len(source)), ctypes.byref(where),
                 ctypes.c_size_t(capacity), ctypes.byref(size))
        del where
        if fresh is not None:
            fresh.close()

    def library_compress(target=None):
        library_call(library.lzw12_compress_buffer, data, len(room), target)

    def library_decompress(target=None):
        library_call(library.lzw12_decompress_buffer, packed, len(plain_room), target)

    megabytes = len(data) / 1e6
    print(f"input: {what}, {len(data)} bytes; medians of {ROUNDS} runs")
    rows = [
        ("lzw12.compress", lambda: lzw12.compress(data)),
        ("library compress", library_compress),
        ("  into reused memory", lambda: library_compress(room)),
        ("lzw12.decompress", lambda: lzw12.decompress(packed)),
        ("library decompress", library_decompress),
        ("  into reused memory", lambda: library_decompress(plain_room)),
    ]
    rates = {}
    for name, work in rows:
        rate = megabytes / median_seconds(work, ROUNDS)
        rates.setdefault(name, rate)
        print(f"  {name:22} {rate:8.1f} MB/s")
    print(f"  into fresh memory, compress at {rates['lzw12.compress'] / rates['library compress']:.2f} "
          f"of the library's speed, decompress at "
          f"{rates['lzw12.decompress'] / rates['library decompress']:.2f}")

    inputs = [bytes(data) for _ in range(4)]

    def one_thread():
        for item in inputs:
            lzw12.compress(item)

    def four_threads():
        threads = [threading.Thread(target=lzw12.compress, args=(item,)) for item in inputs]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    serial = median_seconds(one_thread, ROUNDS)
    parallel = median_seconds(four_threads, ROUNDS)
    print(f"four inputs compressed: one thread {serial * 1000:.0f} ms, four threads "
          f"{parallel * 1000:.0f} ms, {serial / parallel:.2f} times as fast")


if __name__ == "__main__":
    main()
