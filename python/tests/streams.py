"""Streams made by hand, code by code, for the tests."""

RESET = 4095
# Literal codes a block holds before the table is full and a reset must follow.
BLOCK_LITERALS = 3840


def pack(codes):
    """12-bit codes packed least significant bit first, as the format lays them out."""
    bits = 0
    count = 0
    out = bytearray()
    for code in codes:
        bits |= code << count
        count += 12
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def unpack(stream):
    """The whole codes of a stream: two in each three bytes, and one in two bytes left."""
    codes = []
    for at in range(0, len(stream) - 1, 3):
        pair = int.from_bytes(stream[at:at + 3], "little")
        codes.append(pair & 0xFFF)
        if at + 3 <= len(stream):
            codes.append(pair >> 12)
    return codes


def literal_stream(data, block_lengths=None):
    """`data` as one literal code a byte, with a reset after each block: full blocks (the
    compressor's, so that a split point falls every two) unless `block_lengths` names others,
    used in turn."""
    codes = []
    lengths = iter(block_lengths or [])
    at = 0
    while at < len(data):
        length = next(lengths, BLOCK_LITERALS)
        codes.extend(data[at:at + length])
        at += length
        if at < len(data):
            codes.append(RESET)
    return pack(codes)
