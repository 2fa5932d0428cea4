// Runs the built lzw12 as a child process, in a directory of the test's choosing: through
// POSIX processes (child_process_posix.cpp) or CreateProcessW (child_process_windows.cpp).
#pragma once

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lzw12::testing {

// A short input and the stream it compresses to.
inline const std::string PLAIN = "abababababab";
inline const std::string PACKED("\x61\x20\x06\x00\x21\x10\x01\x41\x10", 9);
// What an output holds before a run, to see whether the run kept it.
inline const std::string OLD = "old content";

// Bytes as the text that the tests write files with and read them back as.
inline std::string as_text(const std::vector<std::uint8_t>& data) {
  return {data.begin(), data.end()};
}

struct program_run {
  bool exited = false; // false when it had to be killed after the time limit
  int exit_status = -1;
  std::string output; // everything it wrote to standard output
};

// The program's command line up to its arguments: the program, behind the emulator that runs
// it where it was built for another processor (not on Windows, where the tests run beside it).
std::vector<std::string> program_command();

// `answers` is written to its standard input, which is then closed, or left open when
// `keep_input_open` is set, so that a read beyond the answers would wait (and time out).
program_run run_program(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& answers = "", bool keep_input_open = false);

#if !defined(_WIN32)
// What the child gets as descriptors 0, 1 and 2: a descriptor of the test's, or CLOSED.
inline constexpr int CLOSED = -1;
using child_descriptors = std::array<int, 3>;

// What the child may write: what the test may, or only what the files' permissions allow,
// even where the test runs as root, whose power to write anywhere the child then lacks.
enum class child_rights { as_test, by_permissions };

// Starts the program and returns its process id, for tests that signal it or feed it
// themselves. Descriptors the test opens should be close-on-exec, so that only the ones
// handed over reach the child. The child starts with the default action for SIGPIPE. Where
// `largest_file` is not 0, a write that would take a file past that many bytes fails (EFBIG,
// with SIGXFSZ ignored), as on a disk that is full there.
pid_t start_program(const std::string& directory, const std::vector<std::string>& arguments,
                    const child_descriptors& descriptors,
                    child_rights rights = child_rights::as_test, std::uint64_t largest_file = 0);

// The child's wait status, once it has ended.
int wait_for(pid_t child);
// Everything a descriptor gives until its writer closes it.
std::string all_from(int descriptor);

// A pipe whose ends do not leak into children; either end can be closed early.
struct pipe_ends {
  pipe_ends();
  ~pipe_ends();
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
  pipe_ends(pipe_ends&&) = delete;
  pipe_ends& operator=(pipe_ends&&) = delete;
  void close_read();
  void close_write();
  int read = -1;
  int write = -1;
};

// Writes `data` over and over, up to `limit` bytes in all, until the reader goes away; returns
// how much it took.
std::size_t feed(int descriptor, const std::vector<std::uint8_t>& data, std::size_t limit);

// What a run ended with, and what it wrote to standard error when that was a pipe of the test.
struct child_run {
  int wait_status = 0;
  std::string standard_error;
  // The exit status, or -1 when a signal ended the run.
  [[nodiscard]] int exit_status() const;
};

// Runs the program to its end with standard input and output as given (a descriptor or
// CLOSED), and standard error on a pipe of the test's, or on `errors` when it is given.
inline constexpr int ERRORS_TO_TEST = -2;
child_run run_with_streams(const std::string& directory, const std::vector<std::string>& arguments,
                           int input, int output, int errors = ERRORS_TO_TEST);
#endif

void write_file(const std::string& path, const std::string& content);
// The whole content of a file, or nothing when it does not exist.
std::optional<std::string> read_file(const std::string& path);

// The size of the file at `path`, or 0 where there is none.
std::uintmax_t size_of(const std::string& path);

// Waits, for up to twenty seconds, until `holds`.
bool eventually(const std::function<bool()>& holds);

// The hidden temporaries (`.NAME.lzw12-XXXXXX`) in `directory`, which a run writes before it
// puts its output in place, as paths.
std::vector<std::string> temporaries_in(const std::string& directory);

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
