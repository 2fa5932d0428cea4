// The fast codec against the plain model, over generated data of every kind and size, through
// every way of calling it: the one-shot forms, random chunks of input and output down to one
// byte, and one encoder and one decoder reused from input to input after reset(), having
// sometimes been left in the middle of a stream. Damaged streams are decoded by both too.
//
//   lzw12_differential                        the fixed-seed run that CTest makes, in seconds
//   lzw12_differential --seed S --count N     a campaign of N inputs, to run before any change
//                                             to the encoder or the decoder lands
//   ... --inputs DIR                          each file of DIR too, in fixed chunkings as well
//
// A failing input is written to lzw12-differential-SEED-CASE.bin, and the run says what failed.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "chunking.h"
#include "data_kinds.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

constexpr std::uint64_t FIXED_SEED = 20261224;
constexpr std::size_t FIXED_COUNT = 440;
constexpr int MAX_REPORTED = 5;

std::size_t between(generator64& random, std::size_t low, std::size_t high) {
  return low + static_cast<std::size_t>(random() % (high - low + 1));
}

// Mostly sizes that fill the table many times, some around a few blocks, some tiny.
std::size_t input_size(generator64& random) {
  switch (random() % 10) {
  case 0:
    return between(random, 0, 64);
  case 1:
  case 2:
  case 3:
    return between(random, 65, 20000);
  case 4:
  case 5:
  case 6:
  case 7:
    return between(random, 20001, 150000);
  default:
    return between(random, 150001, 450000);
  }
}

// One to four sizes taken in turn: single bytes, a few, hundreds to thousands, or large.
chunk_sizes chunking(generator64& random) {
  std::vector<std::size_t> sizes(between(random, 1, 4));
  for (std::size_t& size : sizes) {
    switch (random() % 5) {
    case 0:
      size = 1;
      break;
    case 1:
      size = between(random, 2, 16);
      break;
    case 2:
      size = between(random, 17, 6000);
      break;
    default:
      size = between(random, 6001, 1U << 17);
      break;
    }
  }
  return chunk_sizes(std::move(sizes));
}

result verdict_of(model_verdict verdict) {
  switch (verdict) {
  case model_verdict::decoded:
    return result::ok;
  case model_verdict::malformed:
    return result::malformed;
  case model_verdict::no_code:
    return result::no_code;
  }
  return result::bad_call;
}

// Leaves `codec` in the middle of a stream: part of `input`, no finish.
template <typename Codec, typename Call>
void leave_midway(Codec& codec, Call call, const bytes& input, generator64& random) {
  std::vector<std::byte> room(between(random, 1, 9000));
  std::span<const std::byte> rest = std::as_bytes(std::span(input));
  rest = rest.first(between(random, 0, rest.size()));
  while (!rest.empty()) {
    const step done = (codec.*call)(rest, room);
    if (done.outcome != result::ok || (done.consumed == 0 && done.produced == 0)) {
      break;
    }
    rest = rest.subspan(done.consumed);
  }
}

// A copy of `stream` with a few bits flipped, a code written over, or its end cut off.
bytes damaged(const bytes& stream, generator64& random) {
  bytes copy = stream;
  if (copy.empty()) {
    return copy;
  }
  switch (random() % 3) {
  case 0:
    for (std::size_t flips = between(random, 1, 3); flips > 0; --flips) {
      copy[between(random, 0, copy.size() - 1)] ^= static_cast<std::uint8_t>(1U << (random() % 8));
    }
    break;
  case 1:
    copy[between(random, 0, copy.size() - 1)] = static_cast<std::uint8_t>(random());
    break;
  default:
    copy.resize(between(random, 0, copy.size() - 1));
    break;
  }
  return copy;
}

class campaign {
public:
  explicit campaign(std::uint64_t seed) : seed_(seed) {}

  // Runs case `index`; returns whether every path agreed with the model.
  bool run_case(std::size_t index) {
    std::seed_seq seeds{seed_, static_cast<std::uint64_t>(index)};
    generator64 random(seeds);
    const data_kind kind = ALL_DATA_KINDS[index % ALL_DATA_KINDS.size()];
    const bytes input = generate(kind, random, input_size(random));
    ++inputs_[std::string(name_of(kind))];
    bytes_ += input.size();
    failure_.clear();
    check(input, chunking(random), chunking(random), random);
    if (failure_.empty()) {
      return true;
    }
    report("lzw12-differential-" + std::to_string(seed_) + "-" + std::to_string(index) + ".bin",
           input);
    return false;
  }

  // Checks a file in chunks of one byte each way, and of a few random sizes.
  bool run_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const bytes input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    generator64 random(seed_);
    ++inputs_["file"];
    bytes_ += input.size();
    const std::size_t whole = std::max<std::size_t>(input.size(), 1);
    failure_.clear();
    check(input, chunk_sizes({whole}), chunk_sizes({1}), random);
    check(input, chunk_sizes({1}), chunk_sizes({whole}), random);
    for (int round = 0; round < 3; ++round) {
      check(input, chunking(random), chunking(random), random);
    }
    if (failure_.empty()) {
      return true;
    }
    std::printf("FAILED %s: %s\n", file.string().c_str(), failure_.c_str());
    return false;
  }

  void summary(std::size_t failed) const {
    std::size_t count = 0;
    for (const auto& [kind, inputs] : inputs_) {
      std::printf("  %-24s %zu inputs\n", kind.c_str(), inputs);
      count += inputs;
    }
    std::printf("seed %llu: %zu inputs, %zu bytes, %zu failed\n",
                static_cast<unsigned long long>(seed_), count, bytes_, failed);
  }

private:
  // Every path for one input, the encoder's chunks as given; failures are added to failure_.
  void check(const bytes& input, chunk_sizes input_chunks, chunk_sizes output_chunks,
             generator64& random) {
    const bytes expected = model_pack(model_encode(input).codes);
    const result decoded_verdict = input.empty() ? result::no_code : result::ok;
    expect(compress_at_once(input).output == expected, "one-shot compress");

    if (random() % 3 == 0) {
      leave_midway(encoder_, &encoder::compress, previous_, random);
    }
    encoder_.reset();
    const chunked_run packed = run_in_chunks(encoder_, &encoder::compress, input,
                                             std::move(input_chunks), std::move(output_chunks));
    expect(packed.outcome == result::ok && packed.output == expected,
           "chunked compress with a reused encoder");

    const chunked_run unpacked = decompress_at_once(expected);
    expect(unpacked.outcome == decoded_verdict && unpacked.output == input, "one-shot decompress");

    if (random() % 3 == 0) {
      leave_midway(decoder_, &decoder::decompress, previous_stream_, random);
    }
    decoder_.reset();
    const chunked_run restored =
        run_in_chunks(decoder_, &decoder::decompress, expected, chunking(random), chunking(random));
    expect(restored.outcome == decoded_verdict && restored.output == input,
           "chunked decompress with a reused decoder");

    const bytes broken = damaged(expected, random);
    const model_decoding model = model_decompress(broken);
    decoder_.reset();
    const chunked_run salvaged =
        run_in_chunks(decoder_, &decoder::decompress, broken, chunking(random), chunking(random));
    expect(salvaged.outcome == verdict_of(model.verdict) && salvaged.output == model.output,
           "a damaged stream decoded as the model does");
    const chunked_run salvaged_at_once = decompress_at_once(broken);
    expect(salvaged_at_once.outcome == verdict_of(model.verdict) &&
               salvaged_at_once.output == model.output,
           "a damaged stream decoded at once as the model does");

    previous_ = input;
    previous_stream_ = expected;
  }

  void expect(bool holds, const char* path) {
    if (!holds && failure_.find(path) == std::string::npos) {
      failure_ += failure_.empty() ? path : std::string(", ") + path;
    }
  }

  void report(const std::string& file, const bytes& input) const {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()),
               static_cast<std::streamsize>(input.size()));
    std::printf("FAILED %zu bytes (kept in %s): %s\n", input.size(), file.c_str(),
                failure_.c_str());
  }

  std::uint64_t seed_;
  encoder encoder_;
  decoder decoder_;
  bytes previous_;
  bytes previous_stream_;
  std::string failure_;
  std::map<std::string, std::size_t> inputs_;
  std::size_t bytes_ = 0;
};

} // namespace
} // namespace lzw12::testing

int main(int argc, char** argv) {
  namespace testing = lzw12::testing;
  std::uint64_t seed = testing::FIXED_SEED;
  std::size_t count = testing::FIXED_COUNT;
  std::filesystem::path inputs;
  bool understood = argc % 2 == 1; // options and their values, in pairs
  for (int i = 1; understood && i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--count") {
      count = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--inputs") {
      inputs = argv[i + 1];
    } else {
      understood = false;
    }
  }
  if (!understood) {
    std::fprintf(stderr, "usage: %s [--seed S] [--count N] [--inputs DIR]\n", argv[0]);
    return 2;
  }

  testing::campaign run(seed);
  std::size_t failed = 0;
  if (!inputs.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(inputs)) {
      failed += run.run_file(entry.path()) ? 0 : 1;
    }
  }
  for (std::size_t index = 0; index < count && failed < testing::MAX_REPORTED; ++index) {
    failed += run.run_case(index) ? 0 : 1;
  }
  run.summary(failed);
  return failed == 0 ? 0 : 1;
}
