"""Uses the module as a typed program would; mypy --strict checks it against the stubs."""

import lzw12

packed: bytes = lzw12.compress(b"abc")
plain: bytes = lzw12.decompress(packed)
c = lzw12.Compressor()
out = c.compress(b"x") + c.flush()
d = lzw12.Decompressor()
part = d.decompress(out, max_length=10)
ready: bool = d.needs_input


def round_trip(path: str) -> str:
    with lzw12.open(path, "wb") as f:
        f.write(b"data")
    with lzw12.open(path, "rt", encoding="utf-8") as t:
        return t.readline()


try:
    lzw12.decompress(b"a")
except lzw12.Error as error:
    salvage: bytes = error.partial

with open(__file__, "rb") as source:
    points: list[int] = lzw12.split_points(source, every=4 * lzw12.SPLIT_BYTES)
points = lzw12.split_points(packed)
chunked: bytes = lzw12.compress(b"data", threads=0, joinable=True)
assert lzw12.decompress(chunked, threads=2) == b"data"
