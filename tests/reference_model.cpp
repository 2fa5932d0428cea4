#include "reference_model.h"

#include <unordered_map>

namespace lzw12::testing {

model_encoding model_encode(const bytes& input) {
  model_encoding encoding;
  std::unordered_map<std::uint32_t, code> table; // (prefix << 8 | byte) to code
  table.reserve(TABLE_CAPACITY);
  code next_code = FIRST_NEW_CODE;
  code w = NO_CODE;
  for (std::size_t offset = 0; offset < input.size(); ++offset) {
    const std::uint8_t byte = input[offset];
    if (w == NO_CODE) {
      w = byte;
      continue;
    }
    const std::uint32_t key = static_cast<std::uint32_t>(w) << 8 | byte;
    const auto found = table.find(key);
    if (found != table.end()) {
      w = found->second;
      continue;
    }
    table[key] = next_code++;
    encoding.codes.push_back(w);
    w = byte;
    if (next_code == TABLE_CAPACITY) {
      encoding.codes.push_back(w);
      encoding.codes.push_back(RESET_CODE);
      encoding.block_ends.push_back(offset + 1);
      table.clear();
      next_code = FIRST_NEW_CODE;
      w = NO_CODE;
    }
  }
  if (w != NO_CODE) {
    encoding.codes.push_back(w);
  }
  return encoding;
}

bytes model_pack(const std::vector<code>& codes) {
  bytes packed;
  int bit_in_byte = 0;
  for (const code value : codes) {
    for (int bit = 0; bit < CODE_BITS; ++bit) {
      if (bit_in_byte == 0) {
        packed.push_back(0);
      }
      if (((value >> bit) & 1) != 0) {
        packed.back() = static_cast<std::uint8_t>(packed.back() | (1U << bit_in_byte));
      }
      bit_in_byte = (bit_in_byte + 1) % 8;
    }
  }
  return packed;
}

bytes model_decode(const std::vector<code>& codes) {
  std::vector<bytes> table;
  const auto reset = [&table] {
    table.clear();
    for (int byte = 0; byte < FIRST_NEW_CODE; ++byte) {
      table.push_back({static_cast<std::uint8_t>(byte)});
    }
  };
  reset();
  bytes output;
  bytes previous;
  for (const code value : codes) {
    if (value == RESET_CODE) {
      reset();
      previous.clear();
      continue;
    }
    bytes current;
    if (static_cast<std::size_t>(value) < table.size()) {
      current = table[static_cast<std::size_t>(value)];
    } else {
      current = previous;
      current.push_back(previous.front());
    }
    if (!previous.empty()) {
      bytes entry = previous;
      entry.push_back(current.front());
      table.push_back(std::move(entry));
    }
    output.insert(output.end(), current.begin(), current.end());
    previous = std::move(current);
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
    decoding.verdict = model_verdict::no_code;
    return decoding;
  }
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
