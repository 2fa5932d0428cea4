// string_index: the compressor's view of the string table, an index from (prefix code, byte)
// to the code of that string, and the greedy matching that runs on it.
//
// Every (prefix, byte) pair is entered at most once per block, so a hash lookup returns exactly
// the entry a scan of the table would find. 4,095 entries at most, in 32,768 slots of 4 bytes:
// at under an eighth load a lookup seldom meets another string in its home slot, which costs a
// mispredicted branch, and the 128 KiB stay in the second-level cache. A reset empties them
// all in one sweep, which costs less than finding the block's slots again, scattered as they
// are. Beside the slots, a cache of pairs lets very long strings go on two bytes per lookup.
//
// A slot, and the far key kept by code for an entry 15 or more slots past its home:
//
//    31      28 27         16 15  12 11          0
//   +----------+-------------+------+-------------+
//   | distance |   prefix    | 0000 | code ^ byte |   slot: key << 16 | link; 0 when free
//   +----------+-------------+------+-------------+
//    key: the prefix, and how far past home (0 to 15, 15 meaning 15 or more)
//
//    31    21 20 19          8 7        0
//   +--------+--+-------------+----------+
//   |   0    |1 |   prefix    |   byte   |   far key, by code; 0 for a code with none
//   +--------+--+-------------+----------+
//
// A pair, in the pair cache: the string `prefix` followed by `first` is `middle`, and `middle`
// followed by `second` is `code`; the block number keeps earlier blocks' pairs and jumps from
// matching. A jump, in the jump cache: the string `from` followed by eight bytes is `to`, and
// `before` is `to` without its last byte.
//
//    63  60 59    52 51    40 39   32 31    24 23     12 11     0
//   +------+--------+--------+-------+--------+---------+--------+
//   | 0000 | block  | prefix | first | second | middle  |  code  |
//   +------+--------+--------+-------+--------+---------+--------+
//
//   +---------------------------+-----------------------+--------+--------+
//   | the eight bytes (64 bits) | block << 12 | from    |   to   | before |
//   +---------------------------+-----------------------+--------+--------+
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "lzw.h"

namespace lzw12 {

class string_index {
public:
  // Greedy LZW from the string `current` over the bytes from `next` on. A byte either extends
  // `current` or ends it: then the code of `current` goes to `codes`, current + byte becomes
  // the next entry, and the byte alone is the new `current`. Stops at `end`, or as soon as the
  // table is full, and returns where it stopped. Writes at most one code per byte consumed.
  //
  // The modes give the same result and differ in speed only. On text, whether a string goes
  // on is as good as random, so `selecting` does the work of both outcomes and keeps one
  // without a branch. Where nearly every byte extends the string (long runs) or nearly every
  // byte ends it (compressed or random data), a branch nearly always goes the same way:
  // `going_far` and `ending` do only the work of the outcome at hand, and test for the likely
  // one first; `going_far` also steps eight bytes at a time through the jump cache where it
  // knows them, and two through the pair cache.
  enum class matching { selecting, going_far, ending };
  const std::uint8_t* extend(matching mode, const std::uint8_t* next, const std::uint8_t* end,
                             code& current, std::uint16_t*& codes);

  [[nodiscard]] bool full() const { return next_code_ == TABLE_CAPACITY; }

  // Back to the 256 single bytes.
  void reset() {
    slots_.fill(EMPTY);
    far_keys_.fill(0);
    next_code_ = FIRST_NEW_CODE;
    // The pairs of the block end are told apart by their block number; when it comes round
    // again they are all dropped.
    block_ = (block_ + 1) & BLOCK_MASK;
    if (block_ == 0) {
      pairs_.fill(0);
      jumps_.fill({});
      block_ = 1;
    }
  }

private:
  // Where a matching loop stands between bytes. The current string is `link ^ last_byte`:
  // the link of the slot the last lookup read (or the string's code, with last_byte 0) and
  // the byte it looked up, so that the next home slot, BYTE_SHARES[byte] ^ last_byte ^ link,
  // waits for the lookup only for its last xor.
  struct position {
    std::uint32_t link;
    std::uint32_t last_byte;
    std::uint32_t next_code;
    std::uint16_t* codes; // where the next code goes
  };

  // One loop per mode, over bytes up to `stop`, before which the table cannot fill: each
  // byte adds at most one entry. Each returns where it stopped, which is `stop`.
  const std::uint8_t* select(const std::uint8_t* next, const std::uint8_t* stop, position& at);
  const std::uint8_t* go_far(const std::uint8_t* next, const std::uint8_t* stop, position& at);
  const std::uint8_t* end_strings(const std::uint8_t* next, const std::uint8_t* stop, position& at);

  static constexpr int SLOT_BITS = 15;
  static constexpr std::uint32_t SLOT_COUNT = 1U << SLOT_BITS;
  static constexpr std::uint32_t SLOT_MASK = SLOT_COUNT - 1;
  // Where `select` stores what a byte that does not end the string would have entered.
  static constexpr std::uint32_t SPARE_SLOT = SLOT_COUNT;
  static constexpr std::uint32_t HASH_MULTIPLIER = 0x9E3779B1U; // Fibonacci hashing
  static_assert(SLOT_COUNT >= 8 * TABLE_CAPACITY, "keep the load under one eighth");

  // The slot's halves. Xor with the byte just looked up turns a link into the code of a found
  // string, and a free slot's 0 into the byte itself; codes are 256 or more, so no link in use
  // is 0. The home and the prefix give the byte (each byte has a share of its own, see
  // BYTE_SHARES), so prefix and distance say which string a slot holds, up to FAR_DISTANCE:
  // from there on the distance no longer tells the home, and the far key is compared too.
  static constexpr std::uint32_t EMPTY = 0;
  static constexpr std::uint32_t LINK_MASK = CODE_MASK;
  static constexpr int KEY_SHIFT = 16;
  static constexpr std::uint32_t FAR_DISTANCE = 15;
  static constexpr std::uint32_t link_of(std::uint32_t entry_code, std::uint32_t byte) {
    return entry_code ^ byte;
  }
  static constexpr std::uint32_t key_of(std::uint32_t prefix, std::uint32_t distance) {
    return prefix | std::min(distance, FAR_DISTANCE) << CODE_BITS;
  }
  static constexpr std::uint32_t slot_of(std::uint32_t key, std::uint32_t link) {
    return key << KEY_SHIFT | link;
  }
  // Where a lookup ends: the slot that holds the string, or the free slot it goes to, and
  // the slot's content and key.
  struct lookup_end {
    std::uint32_t slot;
    std::uint32_t entry;
    std::uint32_t key;
  };
  // Whether the slot a lookup read holds a string other than the one it looks for: in use (a
  // slot not in use is 0 as a whole) and another key's. Rarely true.
  static constexpr bool holds_another(const lookup_end& found) {
    return found.entry != EMPTY && (found.entry - slot_of(found.key, 0)) >> KEY_SHIFT != 0;
  }
  static constexpr std::uint32_t FAR_KEY_MARK = 1U << (CODE_BITS + 8);
  static constexpr std::uint32_t far_key_of(std::uint32_t prefix, std::uint32_t byte) {
    return FAR_KEY_MARK | prefix << 8 | byte;
  }

  // Enters the string looked up, at the free slot its lookup ended on, as `entry_code`.
  void enter(const lookup_end& end, std::uint32_t entry_code, std::uint32_t byte) {
    slots_[end.slot] = slot_of(end.key, link_of(entry_code, byte));
  }
  // Walks on from the home of (prefix, byte), which holds another string. Should the string
  // go to a free slot that far from home, it is entered there as next_code, and its far key
  // is written now.
  lookup_end probe_on(std::uint32_t home, std::uint32_t prefix, std::uint32_t byte,
                      std::uint32_t next_code);

  // Each lookup's prefix comes from the one before, so that is the path to keep short. The
  // home slot is BYTE_SHARES[byte] ^ prefix: the byte's share and the previous byte are xored
  // while the previous lookup is loading, and only the link then goes in. The share spreads
  // the entries of each prefix over the slots; the prefix, below 4,096, only moves them within
  // a share's neighbourhood, which keeps one byte's strings close together. Both stay below
  // SLOT_COUNT, so the slot needs no mask.
  static_assert(TABLE_CAPACITY < SLOT_COUNT);
  static constexpr auto BYTE_SHARES = [] {
    std::array<std::uint16_t, FIRST_NEW_CODE> shares{};
    for (std::uint32_t byte = 0; byte < FIRST_NEW_CODE; ++byte) {
      shares[byte] = static_cast<std::uint16_t>((byte * HASH_MULTIPLIER) >> (32 - SLOT_BITS));
    }
    return shares;
  }();

  // The pair cache serves `go_far`, where a byte very seldom ends the string. A pair goes in
  // when its second string is defined, over whatever its slot held, and a pair not found
  // costs only a lookup of the first byte as usual.
  static constexpr int PAIR_BITS = 14;
  static constexpr int PAIR_KEY_SHIFT = 2 * CODE_BITS;
  static constexpr std::uint32_t BLOCK_MASK = 0xFF;
  static constexpr std::uint32_t NO_PARENT = ~0U;
  [[nodiscard]] std::uint64_t pair_key(std::uint32_t prefix, std::uint32_t first,
                                       std::uint32_t second) const {
    return std::uint64_t{block_} << 28 | prefix << 16 | first << 8 | second;
  }
  static std::uint32_t pair_home(std::uint32_t prefix, std::uint32_t first, std::uint32_t second) {
    return (((first << 8 | second) * HASH_MULTIPLIER) >> (32 - PAIR_BITS)) ^ prefix;
  }
  static_assert(TABLE_CAPACITY < (1U << PAIR_BITS));

  // The jump cache serves `go_far` on strings that go on for many bytes: a walk that goes
  // eight bytes on from a string it knows enters the jump, over whatever its slot held, and
  // the next walk that comes by with the same eight bytes takes them in one step. A jump is
  // entered only from entries that stay for the rest of the block, so taking it is the same
  // as taking its eight bytes one by one.
  struct jump {
    std::uint64_t bytes;
    std::uint32_t key; // block << CODE_BITS | from; 0 when free, as the block is never 0
    std::uint16_t to;
    std::uint16_t before;
  };
  static constexpr int JUMP_BITS = 12;
  static constexpr std::size_t JUMP_BYTES = 8;
  static constexpr std::uint64_t JUMP_MULTIPLIER = 0x9E3779B97F4A7C15ULL;
  [[nodiscard]] std::uint32_t jump_key(std::uint32_t from) const {
    return block_ << CODE_BITS | from;
  }
  static std::uint32_t jump_home(std::uint32_t from, std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes * JUMP_MULTIPLIER) >> (64 - JUMP_BITS)) ^ from;
  }
  static_assert(TABLE_CAPACITY <= (1U << JUMP_BITS));

  code next_code_ = FIRST_NEW_CODE;
  std::array<std::uint32_t, SLOT_COUNT + 1> slots_{};                 // and the spare slot
  std::array<std::uint32_t, std::size_t{1} << CODE_BITS> far_keys_{}; // by code
  std::uint32_t block_ = 1;
  std::array<std::uint64_t, std::size_t{1} << PAIR_BITS> pairs_{};
  std::array<jump, std::size_t{1} << JUMP_BITS> jumps_{};
};

} // namespace lzw12
