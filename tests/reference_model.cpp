#include "reference_model.h"

#include <algorithm>
#include <cstddef>

namespace lzw12::testing {

namespace {

// The table as a tree: each entry is its prefix's code and one byte more, and an entry's
// children (the entries one byte longer) are a list through `next_sibling`, searched in turn.
struct string_tree {
  std::vector<code> first_child = std::vector<code>(TABLE_CAPACITY, NO_CODE);
  std::vector<code> next_sibling = std::vector<code>(TABLE_CAPACITY, NO_CODE);
  std::vector<std::uint8_t> last_byte = std::vector<std::uint8_t>(TABLE_CAPACITY);
  code next_code = FIRST_NEW_CODE;

  // The entry for `prefix` followed by `byte`, or NO_CODE.
  [[nodiscard]] code find(code prefix, std::uint8_t byte) const {
    for (code child = first_child[prefix]; child != NO_CODE; child = next_sibling[child]) {
      if (last_byte[child] == byte) {
        return child;
      }
    }
    return NO_CODE;
  }
  void add(code prefix, std::uint8_t byte) {
    last_byte.at(next_code) = byte;
    first_child.at(next_code) = NO_CODE;
    next_sibling.at(next_code) = first_child.at(prefix);
    first_child.at(prefix) = next_code;
    ++next_code;
  }
  void clear() {
    std::fill(first_child.begin(), first_child.begin() + FIRST_NEW_CODE, NO_CODE);
    next_code = FIRST_NEW_CODE;
  }
};

} // namespace

model_encoding model_encode(const bytes& input) {
  model_encoding encoding;
  string_tree table;
  code w = NO_CODE;
  for (std::size_t offset = 0; offset < input.size(); ++offset) {
    const std::uint8_t byte = input[offset];
    if (w == NO_CODE) {
      w = byte;
      continue;
    }
    const code found = table.find(w, byte);
    if (found != NO_CODE) {
      w = found;
      continue;
    }
    table.add(w, byte);
    encoding.codes.push_back(w);
    w = byte;
    if (table.next_code == TABLE_CAPACITY) {
      encoding.codes.push_back(w);
      encoding.codes.push_back(RESET_CODE);
      encoding.block_ends.push_back(offset + 1);
      table.clear();
      w = NO_CODE;
    }
  }
  if (w != NO_CODE) {
    encoding.codes.push_back(w);
  }
  return encoding;
}

bytes model_pack(const std::vector<code>& codes) {
  // Codes go in above the bits still waiting, and each whole low byte comes out.
  bytes packed;
  std::uint32_t waiting = 0;
  int waiting_bits = 0;
  for (const code value : codes) {
    waiting |= static_cast<std::uint32_t>(value) << waiting_bits;
    for (waiting_bits += CODE_BITS; waiting_bits >= 8; waiting_bits -= 8) {
      packed.push_back(static_cast<std::uint8_t>(waiting & 0xFF));
      waiting >>= 8;
    }
  }
  if (waiting_bits > 0) {
    packed.push_back(static_cast<std::uint8_t>(waiting));
  }
  return packed;
}

bytes model_decode(const std::vector<code>& codes) {
  // Each entry is its prefix's code and its last byte; a code's string is written by walking
  // back through the prefixes to a single byte, and then turned around.
  std::vector<code> prefix(TABLE_CAPACITY, NO_CODE);
  std::vector<std::uint8_t> last_byte(TABLE_CAPACITY);
  const auto first_byte = [&](code value) {
    while (value >= FIRST_NEW_CODE) {
      value = prefix.at(value);
    }
    return static_cast<std::uint8_t>(value);
  };
  bytes output;
  const auto write = [&](code value) {
    const std::size_t start = output.size();
    for (; value >= FIRST_NEW_CODE; value = prefix.at(value)) {
      output.push_back(last_byte.at(value));
    }
    output.push_back(static_cast<std::uint8_t>(value));
    std::reverse(output.begin() + static_cast<std::ptrdiff_t>(start), output.end());
  };
  code next_code = FIRST_NEW_CODE;
  code previous = NO_CODE;
  for (const code value : codes) {
    if (value == RESET_CODE) {
      next_code = FIRST_NEW_CODE;
      previous = NO_CODE;
      continue;
    }
    if (previous != NO_CODE) {
      // The previous string and the first byte of this one, which is the entry being made
      // when this code is that entry.
      prefix.at(next_code) = previous;
      last_byte.at(next_code) = first_byte(value < next_code ? value : previous);
      ++next_code;
    }
    write(value);
    previous = value;
  }
  return output;
}

model_decoding model_decompress(const bytes& stream) {
  std::vector<code> codes;
  for (std::size_t bit = 0; bit + CODE_BITS <= stream.size() * 8; bit += CODE_BITS) {
    code value = 0;
    for (int i = 0; i < CODE_BITS; ++i) {
      const std::size_t at = bit + static_cast<std::size_t>(i);
      value |= ((stream[at / 8] >> (at % 8)) & 1) << i;
    }
    codes.push_back(value);
  }
  model_decoding decoding;
  if (codes.empty()) {
    decoding.verdict = stream.empty() ? model_verdict::decoded : model_verdict::no_code;
    return decoding;
  }
  // What a writer leaves after the last whole code: nothing, or four zero bits.
  const std::size_t left_bits = stream.size() * 8 - codes.size() * CODE_BITS;
  const bool ends_as_written = left_bits == 0 || (left_bits == 4 && stream.back() >> 4 == 0);
  decoding.verdict = ends_as_written ? model_verdict::decoded : model_verdict::bad_end;
  // The longest prefix of codes that follows the rules, then the model decoder on it.
  code next_code = FIRST_NEW_CODE;
  bool starting = true;
  std::size_t sound = 0;
  for (; sound < codes.size(); ++sound) {
    const code value = codes[sound];
    if (value == RESET_CODE && !starting) {
      next_code = FIRST_NEW_CODE;
      starting = true;
      continue;
    }
    const bool breaks =
        starting ? value >= FIRST_NEW_CODE : (next_code == TABLE_CAPACITY || value > next_code);
    if (breaks) {
      decoding.verdict = model_verdict::malformed;
      break;
    }
    if (!starting) {
      ++next_code;
    }
    starting = false;
  }
  codes.resize(sound);
  decoding.output = model_decode(codes);
  return decoding;
}

} // namespace lzw12::testing
