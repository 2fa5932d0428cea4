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

#include "data_kinds.h"
#include "verify.h"

namespace lzw12::testing {
namespace {

constexpr std::uint64_t FIXED_SEED = 20261224;
constexpr std::size_t FIXED_COUNT = 440;
constexpr int MAX_REPORTED = 5;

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
    check(input, random_chunking(random), random_chunking(random), random);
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
      check(input, random_chunking(random), random_chunking(random), random);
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
  void check(const bytes& input, chunk_sizes input_chunks, chunk_sizes output_chunks,
             generator64& random) {
    const std::string disagreed =
        verifier_.verify(input, std::move(input_chunks), std::move(output_chunks), random);
    if (!disagreed.empty()) {
      failure_ += failure_.empty() ? disagreed : ", " + disagreed;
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
  verifier verifier_;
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
