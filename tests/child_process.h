// Runs the built lzw12 as a child process, in a directory of the test's choosing.
#pragma once

#include <string>
#include <vector>

namespace lzw12::testing {

struct program_run {
  bool exited = false; // false when it had to be killed after the time limit
  int exit_status = -1;
  std::string output; // everything it wrote to standard output
};

// `answers` is written to its standard input, which is then closed, or left open when
// `keep_input_open` is set, so that a read beyond the answers would wait (and time out).
program_run run_program(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& answers = "", bool keep_input_open = false);

// A fresh directory under the system's temporary folder, removed with everything in it.
class scratch_directory {
public:
  scratch_directory();
  ~scratch_directory();
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

} // namespace lzw12::testing
