// chunk_end: a chunk's codes made to end with a full block exactly at the chunk's last byte, so
// that the codes of the next chunk, compressed on their own from a fresh table, follow them.
//
// A decoder takes any parse whose codes its table knows, not only the greedy one. The greedy
// codes are kept up to the first that leaves fewer bytes than codes still to come before the
// last block's end; that one is cut to the prefix that leaves exactly one byte for each (the
// table holds every prefix of its strings), and the rest are single bytes, with RESET_CODE
// after every BLOCK_CODES - 1 of them. A chunk of a whole number of blocks' bytes can always
// end so: each code stands for at least one byte, so its greedy codes fill no more blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lzw.h"

namespace lzw12 {

// The bytes of input that fill a block when each code stands for one byte.
inline constexpr std::size_t BLOCK_DATA_CODES = BLOCK_CODES - 1;
static_assert(LZW12_CHUNK_BYTES % BLOCK_DATA_CODES == 0);

// How many full blocks a piece may end with: any number, or an even or an odd one, which
// ends a joinable stream after an even or an odd number of blocks on a split point that keeps
// the distance between split points, for a stream that follows it.
enum class block_count { any, even, odd };

// `codes` are the encoder's codes for `chunk` alone and `block_ends` where in the chunk each
// of their full blocks ends; they are rewritten into full blocks that stand for the same
// bytes, of `count`. Only the codes from the block where the cut falls are read again. False,
// `codes` as they were, where the chunk is too short for that (never for a chunk of a whole
// number of blocks and `count` any).
bool end_with_full_blocks(std::span<const std::uint8_t> chunk,
                          std::span<const std::size_t> block_ends,
                          std::vector<std::uint16_t>& codes, block_count count);

// For the piece that ends a joinable stream and is too short to end with full blocks, after a
// stream with an odd number of codes where `after_odd` says so: the greedy codes of `chunk` (not
// empty) end at a split point, with RESET_CODE, an even number of codes in all (one more where
// needed: a string split in two, or a last byte as a block of its own), the table closed early
// where it is not full. The decoder takes such a block; the compressor writes one nowhere else.
// Where the stream before is odd, `chunk` has two bytes at least.
void end_with_early_reset(std::span<const std::uint8_t> chunk, std::vector<std::uint16_t>& codes,
                          bool after_odd);

} // namespace lzw12
