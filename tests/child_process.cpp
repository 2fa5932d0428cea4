/*
 * Portable helpers for tests that run the program: whole-file reads and writes, waiting for a
 * condition, finding temporaries, and a scratch directory that lives as long as its object. Files
 * go through binary streams, so their bytes are not translated on Windows.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "child_process.h"

namespace lzw12::testing {

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uintmax_t size_of(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

bool eventually(const std::function<bool()>& holds) {
  // 2000 checks with 10 ms sleeps make the twenty seconds, and the time spent in holds() comes on
  // top.
  constexpr int CHECKS = 2000;
  for (int check = 0; check < CHECKS; ++check) {
    if (holds()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> temporaries_in(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // Both conditions are needed: `.out.lzw12-a1` counts, `out.lzw12-a1` and `.out` do not.
    if (name.starts_with('.') && name.find(".lzw12-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

scratch_directory::scratch_directory() {
  // A name of its own under the system's temporary folder, made where no other is.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate = base / ("lzw12-test-" + std::to_string(random()));
    std::error_code error;
    // An existing directory gives false, so a name already taken leads to another draw.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
    }
  }
}

scratch_directory::~scratch_directory() {
  // Taking an error code keeps remove_all from throwing filesystem errors out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

} // namespace lzw12::testing
