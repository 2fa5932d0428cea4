// Runs a fuzz target once over each file named on the command line, or over every file of a
// named directory: the seed corpus, and any crash file, replayed without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> content{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(content.data(), content.size());
  std::printf("replayed %s (%zu bytes)\n", file.string().c_str(), content.size());
}

} // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path named = argv[i];
    if (std::filesystem::is_directory(named)) {
      for (const auto& entry : std::filesystem::directory_iterator(named)) {
        replay(entry.path());
        ++replayed;
      }
    } else {
      replay(named);
      ++replayed;
    }
  }
  return replayed > 0 ? 0 : 1;
}
