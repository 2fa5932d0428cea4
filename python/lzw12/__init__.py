"""Compression and decompression of the fixed 12-bit LZW format, shaped like Python's own
zlib, bz2 and lzma modules.

    >>> import lzw12
    >>> packed = lzw12.compress(b"TOBEORNOTTOBEORTOBEORNOT")
    >>> lzw12.decompress(packed)
    b'TOBEORNOTTOBEORTOBEORNOT'

A stream is nothing but codes: no header, no length, no end marker, so an incremental
Decompressor learns where the stream ends from its flush(), and a file from its end.
"""

from ._codec import Compressor, Decompressor, Error, compress, decompress
from ._file import LZW12File, open
from ._lzw12 import __version__

__all__ = [
    "Compressor",
    "Decompressor",
    "Error",
    "LZW12File",
    "compress",
    "decompress",
    "open",
    "__version__",
]
