"""Compression and decompression of the fixed 12-bit LZW format, shaped like Python's own
zlib, bz2 and lzma modules.

    >>> import lzw12
    >>> packed = lzw12.compress(b"TOBEORNOTTOBEORTOBEORNOT")
    >>> lzw12.decompress(packed)
    b'TOBEORNOTTOBEORTOBEORNOT'

A stream is nothing but codes: no header, no length, no end marker, so an incremental
Decompressor learns where the stream ends from its flush(), and a file from its end. Its split
points (split_points) cut it into parts that decode apart: lzw12.dask reads them on many workers.
"""

from ._codec import Compressor, Decompressor, Error, compress, decompress
from ._file import LZW12File, open
from ._file_systems import register_when_imported
from ._lzw12 import __version__
from ._split import SPLIT_BYTES, split_points

# fsspec (and Dask through it) reads compression="lzw12" and infers it for .lzw files.
register_when_imported()

__all__ = [
    "Compressor",
    "Decompressor",
    "Error",
    "LZW12File",
    "SPLIT_BYTES",
    "compress",
    "decompress",
    "open",
    "split_points",
    "__version__",
]
