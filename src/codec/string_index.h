// string_index: the compressor's view of the string table, an index from (prefix code, byte)
// to the code of that string, and the greedy matching that runs on it.
//
// Every (prefix, byte) pair is entered at most once per block, so a hash lookup returns exactly
// the entry a scan of the table would find. 4,095 entries at most, in 32,768 slots of 4 bytes:
// at under an eighth load a lookup seldom meets another string in its home slot, which costs a
// mispredicted branch, and the 128 KiB stay in the second-level cache. Half as many slots made
// more of those branches than they saved in cache misses (7 to 20 percent slower), twice as
// many no faster. A reset empties them all in one sweep, which costs less than finding the
// block's slots again, scattered as they are. Beside the slots, a cache of pairs (pairs_) lets
// very long strings go on two bytes per lookup.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/lzw.h"

namespace lzw12 {

class string_index {
public:
  // Greedy LZW from the current string `w` over the bytes from `next` on. A byte either
  // extends `w` or ends it: then the code of `w` goes to `codes`, string(w) + byte becomes the
  // next entry, and the byte alone is the new `w`. Stops at `end`, or as soon as the table is
  // full, and returns where it stopped. Writes at most one code per byte consumed.
  //
  // The modes give the same result. On text, whether a string goes on is as good as random,
  // so `selecting` does the work of both outcomes and keeps one without a branch. Where
  // nearly every byte extends the string (long runs) or nearly every byte ends it
  // (compressed or random data), the branch nearly always goes the same way: `going_far` and
  // `ending` do only the work of the outcome at hand, and test for the likely one first;
  // `going_far` also steps two bytes at a time (see pairs_).
  enum class matching { selecting, going_far, ending };
  const std::uint8_t* extend(matching mode, const std::uint8_t* next, const std::uint8_t* end,
                             code& w, std::uint16_t*& codes);

  // The mode for the bytes that follow a run of `bytes` that gave `codes` codes.
  [[nodiscard]] static matching mode_after(std::size_t codes, std::size_t bytes);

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
      block_ = 1;
    }
  }

private:
  template <matching mode>
  const std::uint8_t* extend_as(const std::uint8_t* next, const std::uint8_t* end, code& w,
                                std::uint16_t*& codes);

  static constexpr int SLOT_BITS = 15;
  static constexpr std::uint32_t SLOT_COUNT = 1U << SLOT_BITS;
  static constexpr std::uint32_t SLOT_MASK = SLOT_COUNT - 1;
  // Where `selecting` stores what a byte that does not end the string would have entered.
  static constexpr std::uint32_t SPARE_SLOT = SLOT_COUNT;
  static constexpr std::uint32_t HASH_MULTIPLIER = 0x9E3779B1U; // Fibonacci hashing
  // A slot holds key << KEY_SHIFT | link. The link, in the low half with its top bits 0, is
  // code ^ byte: xor with the byte just looked up gives the code of a found string, and a free
  // slot, all 0, gives the byte itself. Codes are 256 or more, so no link and no slot in use
  // is 0. The key, in the high half, is the prefix and how many slots past its home the entry
  // lies, its distance: the home and the prefix give the byte (each byte has a share of its
  // own, see BYTE_SHARES), so the prefix and the distance say which string a slot holds. An
  // entry FAR_DISTANCE or more from home keeps its whole string in far_keys_ as well: there
  // the distance no longer tells the home, so the string must be compared whole.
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
  static_assert(SLOT_COUNT >= 8 * TABLE_CAPACITY, "keep the load under one eighth");
  // A far entry's whole string, marked so that 0 stands for a code that has none in this
  // block: a code entered near home, or not entered yet.
  static constexpr std::uint32_t FAR_KEY_MARK = 1U << (CODE_BITS + 8);
  static constexpr std::uint32_t far_key_of(std::uint32_t prefix, std::uint32_t byte) {
    return FAR_KEY_MARK | prefix << 8 | byte;
  }

  // Where a lookup that met another string at home ends: the slot that holds the string, or
  // the free slot it goes to, and the slot's key.
  struct probe_end {
    std::uint32_t slot;
    std::uint32_t entry;
    std::uint32_t key;
  };
  // Walks on from the home of (prefix, byte), which holds another string. Should the string
  // go to a free slot that far from home, it is entered there as next_code, and its whole key
  // goes to far_keys_ now.
  probe_end probe_on(std::uint32_t home, std::uint32_t prefix, std::uint32_t byte,
                     std::uint32_t next_code);

  // Each lookup's prefix comes from the one before, so that is the path to keep short. The
  // home slot is BYTE_SHARES[byte] ^ prefix, and the prefix is the previous link ^ its byte:
  // the byte's share and the previous byte are xored while the previous lookup is loading,
  // and only the link then goes in, with one xor (`selecting` reads the link half on its own,
  // so not even a mask comes first). The share spreads the entries of each prefix over the
  // slots; the prefix, below 4,096, only moves them within a share's neighbourhood, which
  // keeps one byte's strings close together. Both stay below SLOT_COUNT, so the slot needs no
  // mask.
  static_assert(TABLE_CAPACITY < SLOT_COUNT);
  static constexpr auto BYTE_SHARES = [] {
    std::array<std::uint16_t, FIRST_NEW_CODE> shares{};
    for (std::uint32_t byte = 0; byte < FIRST_NEW_CODE; ++byte) {
      shares[byte] = static_cast<std::uint16_t>((byte * HASH_MULTIPLIER) >> (32 - SLOT_BITS));
    }
    return shares;
  }();

  // Pairs: strings that two bytes extend, in `going_far`, where a byte very seldom ends the
  // string. A pair is looked up by the string and both bytes, and gives the string after the
  // first byte and after the second: one lookup on the chain for two bytes. It is a cache: a
  // pair goes in when its second string is defined, over whatever its slot held, and a pair
  // not found costs only a lookup of the first byte as usual. A pair word is
  // key << PAIR_KEY_SHIFT | middle code << CODE_BITS | code, the key block << 28 |
  // prefix << 16 | first << 8 | second, so that the pairs of earlier blocks never match.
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

  code next_code_ = FIRST_NEW_CODE;
  std::array<std::uint32_t, SLOT_COUNT + 1> slots_{};                 // and the spare slot
  std::array<std::uint32_t, std::size_t{1} << CODE_BITS> far_keys_{}; // by code: far_key_of()
  std::uint32_t block_ = 1;
  std::array<std::uint64_t, std::size_t{1} << PAIR_BITS> pairs_{};
};

} // namespace lzw12
