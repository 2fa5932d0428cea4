/*
 * Makes test data from a kind, a seeded generator and a size: generate looks the kind up in the
 * KINDS table and calls its maker, which draws settings such as an alphabet or a period and then
 * fills exactly the asked number of bytes. The makers share no state but the generator, passed by
 * reference, so adding or reordering a draw changes what an old seed gives. expand_recipe joins
 * several such stretches, each from a new generator.
 */
#include "data_kinds.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>

namespace lzw12::testing {

// low must not be above high. For 3 and 5, a remainder of 0, 1 or 2 is added to 3; a low one above
// high would divide by zero.
std::size_t between(generator64& random, std::size_t low, std::size_t high) {
  return low + static_cast<std::size_t>(random() % (high - low + 1));
}

namespace {

using data = std::vector<std::uint8_t>;

// The result runs from 0 to bound - 1, so it can index anything of `bound` elements; bound must
// not be 0.
std::size_t below(generator64& random, std::size_t bound) {
  return static_cast<std::size_t>(random() % bound);
}
std::uint8_t any_byte(generator64& random) {
  return static_cast<std::uint8_t>(random());
}

// `count` distinct byte values in random order.
data alphabet(generator64& random, std::size_t count) {
  data values(256);
  std::iota(values.begin(), values.end(), 0);
  // How std::shuffle uses the generator is left to the standard library, so the same seed may give
  // another order under another library.
  std::shuffle(values.begin(), values.end(), random);
  // Cutting a shuffled list of all 256 values is what keeps them distinct. A count above 256 would
  // be filled up with zeros.
  values.resize(count);
  return values;
}

// The order-2 de Bruijn sequence over symbols 0 to k - 1, from its Lyndon words in order:
// for each i, the word i, then i j for every j above i. Taken round, every pair comes once.
data de_bruijn(std::size_t symbols) {
  // Three symbols give 0, 0 1, 0 2, 1, 1 2, 2: nine entries for nine pairs, the pair 2 0 closing
  // round the end. In general k symbols give k * k entries, and k may be at most 256 to fit a
  // byte.
  data sequence;
  for (std::size_t i = 0; i < symbols; ++i) {
    sequence.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t j = i + 1; j < symbols; ++j) {
      sequence.push_back(static_cast<std::uint8_t>(i));
      sequence.push_back(static_cast<std::uint8_t>(j));
    }
  }
  return sequence;
}

// `size` bytes of `period` taken round from `start`.
data repeated(const data& period, std::size_t start, std::size_t size) {
  data out(size);
  for (std::size_t i = 0; i < size; ++i) {
    // A period of 3 read from start 2 takes positions 2, 0, 1, 2 and so on. An empty period would
    // divide by zero.
    out[i] = period[(start + i) % period.size()];
  }
  return out;
}

data uniform_small_alphabet(generator64& random, std::size_t size) {
  const data symbols = alphabet(random, between(random, 2, 16));
  data out(size);
  for (std::uint8_t& byte : out) {
    byte = symbols[below(random, symbols.size())];
  }
  return out;
}

data uniform_bytes(generator64& random, std::size_t size) {
  data out(size);
  std::generate(out.begin(), out.end(), [&] { return any_byte(random); });
  return out;
}

data sparse(generator64& random, std::size_t size) {
  const std::uint8_t usual = random() % 2 == 0 ? 0 : any_byte(random);
  static constexpr std::array<std::size_t, 4> one_in = {3, 10, 100, 1000};
  const std::size_t other_one_in = one_in[below(random, one_in.size())];
  // Replacements are drawn from 0 to others - 1 and may equal the usual value: with others at 2
  // and usual at 0, about half of them change nothing.
  const std::size_t others = between(random, 2, 256);
  data out(size);
  for (std::uint8_t& byte : out) {
    byte =
        below(random, other_one_in) == 0 ? static_cast<std::uint8_t>(below(random, others)) : usual;
  }
  return out;
}

data runs(generator64& random, std::size_t size) {
  static constexpr std::array<std::size_t, 4> longest = {4, 64, 4096, 100000};
  const std::size_t longest_run = longest[below(random, longest.size())];
  const data symbols = alphabet(random, between(random, 2, 256));
  data out;
  while (out.size() < size) {
    // Two runs in a row may draw the same symbol and merge, so a stretch of one byte can be longer
    // than longest_run.
    out.insert(out.end(), between(random, 1, longest_run), symbols[below(random, symbols.size())]);
  }
  out.resize(size);
  return out;
}

data records(generator64& random, std::size_t size) {
  const std::size_t length = between(random, 4, 300);
  data record =
      random() % 2 == 0 ? uniform_bytes(random, length) : uniform_small_alphabet(random, length);
  const std::size_t changes = between(random, 0, 4);
  data out;
  for (std::uint32_t serial = 0; out.size() < size; ++serial) {
    // Changes stay in the record and add up from copy to copy. One that falls on the first four
    // bytes is lost under the serial number.
    for (std::size_t change = 0; change < changes; ++change) {
      record[below(random, length)] = any_byte(random);
    }
    // A serial number at the front, as records so often have.
    for (std::size_t i = 0; i < std::min<std::size_t>(length, 4); ++i) {
      // Lowest byte first: serial 258 is stored as 2, 1, 0, 0.
      record[i] = static_cast<std::uint8_t>(serial >> (8 * i));
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  out.resize(size);
  return out;
}

data words(generator64& random, std::size_t size) {
  std::vector<std::string> vocabulary(between(random, 5, 3000));
  for (std::string& word : vocabulary) {
    word.resize(between(random, 1, 12));
    for (char& letter : word) {
      letter = static_cast<char>('a' + below(random, 26));
    }
  }
  static constexpr std::string_view separators = "     \n,.";
  data out;
  while (out.size() < size) {
    // Squaring a uniform draw favours the first words, as real text favours a few.
    const double draw = std::uniform_real_distribution<double>(0, 1)(random);
    // Of 1000 words, a draw of 0.5 picks index 250, so half of the draws fall on the first quarter
    // of the vocabulary.
    const std::string& word =
        vocabulary[static_cast<std::size_t>(draw * draw * static_cast<double>(vocabulary.size()))];
    out.insert(out.end(), word.begin(), word.end());
    out.push_back(static_cast<std::uint8_t>(separators[below(random, separators.size())]));
  }
  out.resize(size);
  return out;
}

data recent_copies(generator64& random, std::size_t size) {
  const std::size_t farthest = between(random, 16, 65536);
  const std::size_t longest = between(random, 4, 300);
  data out;
  while (out.size() < size) {
    // The first round has to write new bytes, as a copy needs something behind it to draw a
    // distance from.
    if (out.empty() || random() % 3 == 0) {
      for (std::size_t literal = between(random, 1, 20); literal > 0; --literal) {
        out.push_back(any_byte(random));
      }
    } else {
      const std::size_t distance = between(random, 1, std::min(out.size(), farthest));
      for (std::size_t copied = between(random, 3, longest); copied > 0; --copied) {
        // Going byte by byte lets a copy run into its own output: at distance 2 after `ab`, five
        // bytes give `ababa`.
        out.push_back(out[out.size() - distance]);
      }
    }
  }
  out.resize(size);
  return out;
}

data arithmetic(generator64& random, std::size_t size) {
  data out;
  out.reserve(size);
  const std::uint64_t step = between(random, 1, 1000);
  const std::uint64_t start = random() % 100000000;
  switch (below(random, 3)) {
  case 0: // a linear rule over the bytes
    for (std::uint64_t i = 0; out.size() < size; ++i) {
      // Only the low byte is kept, so the sequence repeats after at most 256 bytes, and a step of
      // 256, 512 or 768 gives one constant byte.
      out.push_back(static_cast<std::uint8_t>(start + step * i));
    }
    break;
  case 1: // numbers counted in decimal, one to a line
    for (std::uint64_t value = start; out.size() < size; value += step) {
      const std::string line = std::to_string(value) + "\n";
      out.insert(out.end(), line.begin(), line.end());
    }
    break;
  default: // a 32-bit counter, little-endian
    for (auto value = static_cast<std::uint32_t>(start); out.size() < size;
         value += static_cast<std::uint32_t>(step)) {
      for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
      }
    }
    break;
  }
  out.resize(size);
  return out;
}

data long_period(generator64& random, std::size_t size) {
  const std::size_t period_size = between(random, 4000, 70000);
  const data period =
      random() % 2 == 0 ? uniform_bytes(random, period_size) : words(random, period_size);
  return repeated(period, 0, size);
}

data de_bruijn_pairs(generator64& random, std::size_t size) {
  const std::size_t symbols = between(random, 8, 256);
  // Neighbouring byte values (going round past 255), or values drawn from all over.
  data values(symbols);
  if (random() % 2 == 0) {
    // std::iota counts in the type of its start value, a byte here, so 255 is followed by 0.
    std::iota(values.begin(), values.end(), any_byte(random));
  } else {
    values = alphabet(random, symbols);
  }
  data period = de_bruijn(symbols);
  for (std::uint8_t& symbol : period) {
    // The sequence holds symbol numbers. Since the values are distinct, putting them in keeps
    // every pair single.
    symbol = values[symbol];
  }
  return repeated(period, below(random, period.size()), size);
}

data pairs_once(generator64& random, std::size_t size) {
  const data period = de_bruijn(256);
  return repeated(period, random() % 2 == 0 ? 0 : below(random, period.size()), size);
}

// Each kind's name and maker, in the order of data_kind.
struct kind_entry {
  std::string_view name;
  data (*make)(generator64&, std::size_t);
};
// Looked up by the enumerator's value, so a new kind needs its row at the same place as in
// data_kind and ALL_DATA_KINDS. A row missing at the end would still compile and leave a null
// maker.
constexpr std::array<kind_entry, ALL_DATA_KINDS.size()> KINDS = {{
    {"uniform_small_alphabet", uniform_small_alphabet},
    {"uniform_bytes", uniform_bytes},
    {"sparse", sparse},
    {"runs", runs},
    {"records", records},
    {"words", words},
    {"recent_copies", recent_copies},
    {"arithmetic", arithmetic},
    {"long_period", long_period},
    {"de_bruijn_pairs", de_bruijn_pairs},
    {"pairs_once", pairs_once},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < ALL_DATA_KINDS.size(); ++i) {
        if (static_cast<std::size_t>(ALL_DATA_KINDS[i]) != i) {
          return false;
        }
      }
      return true;
    }(),
    "ALL_DATA_KINDS and KINDS follow the order of data_kind");

const kind_entry& entry_of(data_kind kind) {
  return KINDS.at(static_cast<std::size_t>(kind));
}

} // namespace

std::string_view name_of(data_kind kind) {
  return entry_of(kind).name;
}

std::vector<std::uint8_t> generate(data_kind kind, generator64& random, std::size_t size) {
  return entry_of(kind).make(random, size);
}

std::vector<std::uint8_t> expand_recipe(std::span<const std::uint8_t> recipe,
                                        std::size_t max_size) {
  // Stretches of three bytes each (kind, seed, length in KiB), joined, so that a recipe can
  // also interleave kinds.
  constexpr std::size_t stretch_recipe = 3;
  constexpr std::size_t kib = 1024;
  data out;
  for (; recipe.size() >= stretch_recipe && out.size() < max_size;
       recipe = recipe.subspan(stretch_recipe)) {
    // Recipe bytes 12, 7, 0 give 12 % 11 = 1, uniform_bytes, seeded with 7 and 1024 bytes long.
    // The remainder makes any byte a valid kind, but adding a kind changes what existing recipes
    // mean.
    const data_kind kind = ALL_DATA_KINDS[recipe[0] % ALL_DATA_KINDS.size()];
    generator64 random(recipe[1]);
    // The loop's condition keeps max_size above out.size(), so the subtraction cannot wrap, and
    // the last stretch is cut to the room left.
    const std::size_t size = std::min((std::size_t{recipe[2]} + 1) * kib, max_size - out.size());
    const data stretch = generate(kind, random, size);
    out.insert(out.end(), stretch.begin(), stretch.end());
  }
  return out;
}

unsigned test_seed() {
  const char* const given = std::getenv("LZW12_TEST_SEED");
  // Text that does not start with a number reads as seed 0.
  return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                          : std::random_device{}();
}

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
  generator64 random(seed);
  return generate(data_kind::uniform_bytes, random, size);
}

} // namespace lzw12::testing
