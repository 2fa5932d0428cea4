// Child processes on POSIX: fork and exec, pipes, poll for the time limit.
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "child_process.h"

namespace lzw12::testing {

namespace {
// One budget for reading all of a run's output, not for each read.
constexpr int TIME_LIMIT_MS = 20000;
} // namespace

std::vector<std::string> program_command() {
  std::vector<std::string> words;
  // The runner splits at white space into separate words, and an empty one adds none; the
  // program's path stays one word even with spaces in it.
  std::istringstream runner(LZW12_PROGRAM_RUNNER);
  for (std::string word; runner >> word;) {
    words.push_back(word);
  }
  words.emplace_back(LZW12_PROGRAM);
  return words;
}

pid_t start_program(const std::string& directory, const std::vector<std::string>& arguments,
                    const child_descriptors& descriptors, child_rights rights,
                    std::uint64_t largest_file) {
  // Everything the child needs is made before fork: a test may run threads, and the child
  // may then call nothing that allocates.
  std::vector<std::string> command = program_command();
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& argument : command) {
    // execvp wants pointers to non-const characters. They point into `command`, which must not
    // change from here on.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    for (int target = 0; target < static_cast<int>(descriptors.size()); ++target) {
      const int source = descriptors[static_cast<std::size_t>(target)];
      if (source == CLOSED) {
        close(target);
      } else if (source != target) {
        dup2(source, target);
      }
    }
    // An ignored signal stays ignored across exec, and run_program() and feed() ignore SIGPIPE in
    // the test process, so the child would otherwise inherit that.
    signal(SIGPIPE, SIG_DFL);
    if (largest_file > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const auto largest = static_cast<rlim_t>(largest_file);
      const rlimit limit{largest, largest};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (rights == child_rights::by_permissions) {
      // Dropped from what the program is given as it starts; nothing where they were not held.
      prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
      prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
      prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0);
    }
    if (chdir(directory.c_str()) != 0) {
      // _exit, unlike exit, neither runs the test's exit handlers nor flushes its buffered output
      // a second time from the child's copy.
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int wait_for(pid_t child) {
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  return wait_status;
}

// Ends at end of file or on a read error. End of file comes only when every copy of the write end
// is closed, so a caller must first close its own.
std::string all_from(int descriptor) {
  std::string text;
  char chunk[4096];
  for (ssize_t got = 0; (got = ::read(descriptor, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

// Hands over the answers, collects output until the child closes it or the deadline passes, then
// reaps the child. The answers are written before any output is read, so they should be short
// enough to fit in the pipe.
program_run run_program(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& answers, bool keep_input_open) {
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
    return {};
  }
  const pid_t child =
      start_program(directory, arguments, {to_child[0], from_child[1], STDERR_FILENO});
  // The child has its own copies by now. While the test held the output's write end, the loop
  // below would never see end of file.
  close(to_child[0]);
  close(from_child[1]);
  signal(SIGPIPE, SIG_IGN); // the child may end without reading all its answers
  if (!answers.empty()) {
    [[maybe_unused]] const ssize_t written = write(to_child[1], answers.data(), answers.size());
  }
  if (!keep_input_open) {
    close(to_child[1]);
  }

  program_run run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIME_LIMIT_MS);
  bool open = true;
  while (open) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{from_child[0], POLLIN, 0};
    // A poll that times out or fails ends the run the same way: the child is killed, and what it
    // wrote so far stays in `run.output`.
    if (remaining.count() <= 0 || poll(&readable, 1, static_cast<int>(remaining.count())) <= 0) {
      kill(child, SIGKILL);
      break;
    }
    char chunk[4096];
    const ssize_t got = read(from_child[0], chunk, sizeof chunk);
    open = got > 0;
    if (open) {
      run.output.append(chunk, static_cast<std::size_t>(got));
    }
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  close(from_child[0]);
  // Closed only after the child has ended, so that it never saw its input end.
  if (keep_input_open) {
    close(to_child[1]);
  }
  // A child ended by SIGKILL did not exit, so a timeout shows as `exited` false and status -1.
  run.exited = WIFEXITED(wait_status);
  run.exit_status = run.exited ? WEXITSTATUS(wait_status) : -1;
  return run;
}

pipe_ends::pipe_ends() {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) == 0) {
    read = ends[0];
    write = ends[1];
  }
}
pipe_ends::~pipe_ends() {
  close_read();
  close_write();
}
void pipe_ends::close_read() {
  if (read >= 0) {
    close(read);
    // Marks the end as closed, so that the destructor does not close the number again after
    // something else has taken it.
    read = -1;
  }
}
void pipe_ends::close_write() {
  if (write >= 0) {
    close(write);
    write = -1;
  }
}

std::size_t feed(int descriptor, const std::vector<std::uint8_t>& data, std::size_t limit) {
  // With SIGPIPE ignored, which holds for the whole test process, a write after the reader has
  // gone returns -1 and ends the loop instead of the test.
  signal(SIGPIPE, SIG_IGN);
  std::size_t taken = 0;
  while (taken < limit) {
    const ssize_t written = ::write(descriptor, data.data(), data.size());
    if (written <= 0) {
      break;
    }
    taken += static_cast<std::size_t>(written);
  }
  return taken;
}

int child_run::exit_status() const {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

child_run run_with_streams(const std::string& directory, const std::vector<std::string>& arguments,
                           int input, int output, int errors) {
  pipe_ends to_test;
  const pid_t child = start_program(
      directory, arguments, {input, output, errors == ERRORS_TO_TEST ? to_test.write : errors});
  // Must come before the reading, which would otherwise wait on the test's own write end. When
  // `errors` is given, this was the only writer, so the text comes back empty at once.
  to_test.close_write();
  child_run run;
  run.standard_error = all_from(to_test.read);
  // Waiting comes after reading: a child blocked on a full error pipe would never end.
  run.wait_status = wait_for(child);
  return run;
}

} // namespace lzw12::testing
