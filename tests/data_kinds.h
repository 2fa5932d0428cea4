// Generated data of the kinds that stress the compressor's index in different ways: strings that
// end at nearly every byte or almost never, tables that fill with one prefix's strings or with
// strings spread evenly, and inputs in which no pair of bytes comes twice within a table.
// Every kind is drawn from a seeded generator, so a failing input can be made again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace lzw12::testing {

using generator64 = std::mt19937_64;

enum class data_kind {
  uniform_small_alphabet, // 2 to 16 distinct bytes, evenly drawn
  uniform_bytes,          // all 256 values
  sparse,                 // mostly one value, now and then another
  runs,                   // runs of one byte, of lengths from 1 to thousands
  records,                // a fixed-size record repeated with a few bytes changed
  words,                  // text-like: words of a small vocabulary, blanks and line breaks
  recent_copies,          // stretches copied from the recent past, between new bytes
  arithmetic,             // byte sequences of a linear rule, and decimal counting
  long_period,            // a random block repeated, its period longer than a table
  de_bruijn_pairs,        // every pair over k symbols once, cut anywhere
  pairs_once,             // the same over all 256 values in order: a, then a b for b above a
};

inline constexpr std::array ALL_DATA_KINDS = {
    data_kind::uniform_small_alphabet,
    data_kind::uniform_bytes,
    data_kind::sparse,
    data_kind::runs,
    data_kind::records,
    data_kind::words,
    data_kind::recent_copies,
    data_kind::arithmetic,
    data_kind::long_period,
    data_kind::de_bruijn_pairs,
    data_kind::pairs_once,
};

std::string_view name_of(data_kind kind);

// A number from low to high, both included.
std::size_t between(generator64& random, std::size_t low, std::size_t high);

// `size` bytes of `kind`, with the kind's settings (alphabet, period, ...) drawn from `random`.
std::vector<std::uint8_t> generate(data_kind kind, generator64& random, std::size_t size);

// The seed of a test that draws a new one each run: LZW12_TEST_SEED where it is set, so that a
// failure (whose trace shows its seed) can be run again, and otherwise a fresh one.
unsigned test_seed();

// `size` uniformly random bytes from a generator of their own, seeded with `seed`.
std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed);

// A long input made from a short recipe, as the fuzz targets take it: stretches of three bytes
// each (the kind, its seed, its length in KiB less one), joined up to `max_size` bytes.
std::vector<std::uint8_t> expand_recipe(std::span<const std::uint8_t> recipe, std::size_t max_size);

} // namespace lzw12::testing
