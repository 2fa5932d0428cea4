// The command run as a child process where a run can lose data: signals in the middle of a
// run, permissions of a new output, closed standard descriptors, a name swapped for a link to
// the input, a full disk, standard output named as the output.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#if defined(__x86_64__)
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "child_process.h"
#include "codec_support.h"
#include "data_kinds.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

const std::string PLAIN = "abababababab";
const std::string PACKED("\x61\x20\x06\x00\x21\x10\x01\x41\x10", 9);

// A pipe whose ends do not leak into children; either end can be closed early.
struct pipe_ends {
  pipe_ends() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    read = ends[0];
    write = ends[1];
  }
  ~pipe_ends() {
    close_read();
    close_write();
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
  pipe_ends(pipe_ends&&) = delete;
  pipe_ends& operator=(pipe_ends&&) = delete;
  void close_read() {
    if (read >= 0) {
      close(read);
      read = -1;
    }
  }
  void close_write() {
    if (write >= 0) {
      close(write);
      write = -1;
    }
  }
  int read;
  int write;
};

// Writes `data` over and over, up to `limit` bytes in all, until the reader goes away; returns
// how much it took.
std::size_t feed(int descriptor, const bytes& data, std::size_t limit) {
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

// Waits until the descriptor has something to read, and reads it.
bool some_output_from(int descriptor) {
  constexpr int TIME_LIMIT_MS = 20000;
  pollfd readable{descriptor, POLLIN, 0};
  char chunk[4096];
  return poll(&readable, 1, TIME_LIMIT_MS) == 1 && ::read(descriptor, chunk, sizeof chunk) > 0;
}

bytes random_data(std::size_t size) {
  generator64 random(5);
  return generate(data_kind::uniform_bytes, random, size);
}

// `blocks` full blocks of the single byte 'a', packed.
bytes full_blocks_of_a(int blocks) {
  std::vector<code> codes;
  for (int block = 0; block < blocks; ++block) {
    codes.insert(codes.end(), BLOCK_CODES - 1, 'a');
    codes.push_back(RESET_CODE);
  }
  return pack_codes(codes);
}

enum class ending { interrupt, terminate, hang_up, closed_console };

struct interruption_case {
  const char* name;
  const char* operation;
  ending how;
  int signal_number;
};

void PrintTo(const interruption_case& c, std::ostream* os) {
  *os << c.name;
}

class interrupted_run : public ::testing::TestWithParam<interruption_case> {};

// The input is a pipe the test feeds, so the run is certainly still going when it is ended.
TEST_P(interrupted_run, leaves_no_output_file) {
  const interruption_case& c = GetParam();
  const scratch_directory directory;
  // Enough for some progress to pass the console's buffer, too little to fill the pipe; a
  // stream that stays whole when it is fed again and again, so that a run goes on until the
  // console is gone.
  const bytes data = std::string(c.operation) == "-c" ? random_data(1 << 18) : full_blocks_of_a(64);
  pipe_ends input;
  pipe_ends console;
  const pid_t child = start_program(directory.path(), {c.operation, "/dev/stdin", "out"},
                                    {input.read, console.write, STDERR_FILENO});
  input.close_read();
  console.close_write();
  feed(input.write, data, data.size());
  ASSERT_TRUE(some_output_from(console.read)) << "the run has begun";
  ASSERT_TRUE(std::filesystem::exists(directory.file("out")));
  switch (c.how) {
  case ending::interrupt:
    kill(child, SIGINT);
    break;
  case ending::terminate:
    kill(child, SIGTERM);
    break;
  case ending::hang_up:
    kill(child, SIGHUP);
    break;
  case ending::closed_console:
    // The next progress line it writes meets a pipe nobody reads.
    console.close_read();
    feed(input.write, data, 64 * data.size());
    break;
  }
  const int wait_status = wait_for(child);
  ASSERT_TRUE(WIFSIGNALED(wait_status)) << "ended by the signal, not by exit";
  EXPECT_EQ(WTERMSIG(wait_status), c.signal_number);
  EXPECT_FALSE(std::filesystem::exists(directory.file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    signals, interrupted_run,
    ::testing::Values(
        interruption_case{"compress_interrupted", "-c", ending::interrupt, SIGINT},
        interruption_case{"compress_terminated", "-c", ending::terminate, SIGTERM},
        interruption_case{"compress_hung_up", "-c", ending::hang_up, SIGHUP},
        interruption_case{"compress_console_closed", "-c", ending::closed_console, SIGPIPE},
        interruption_case{"decompress_interrupted", "-d", ending::interrupt, SIGINT},
        interruption_case{"decompress_console_closed", "-d", ending::closed_console, SIGPIPE}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__x86_64__)
// Runs a traced child until it returns from creating a file (an open with O_EXCL); false if it
// ended first.
bool run_until_a_file_is_created(pid_t child) {
  bool creating = false;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) {
      return false;
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    if (!WIFSTOPPED(wait_status)) {
      return false;
    }
    if (WSTOPSIG(wait_status) != (SIGTRAP | 0x80)) {
      continue; // the stop that the attachment asked for, or the one after exec
    }
    user_regs_struct registers{};
    ptrace(PTRACE_GETREGS, child, nullptr, &registers);
    const bool entering = static_cast<long long>(registers.rax) == -ENOSYS;
    if (registers.orig_rax != SYS_openat) {
      continue;
    }
    if (entering) {
      creating = (registers.rdx & O_EXCL) != 0;
    } else if (creating && static_cast<long long>(registers.rax) >= 0) {
      return true;
    }
  }
}

// A signal that arrives the moment the output has been created, before anything else runs,
// still takes it back. The child is held there by the test, as its tracer.
TEST(interrupted_run, a_signal_as_the_output_is_created_takes_it_back) {
  if (!std::string(LZW12_PROGRAM_RUNNER).empty()) {
    GTEST_SKIP() << "the program runs under an emulator";
  }
  const scratch_directory directory;
  write_file(directory.file("in"), PLAIN);
  pipe_ends answers;
  pipe_ends console;
  const pid_t child =
      start_program(directory.path(), {}, {answers.read, console.write, STDERR_FILENO});
  answers.close_read();
  console.close_write();
  // The dialogue holds the child until the answers are written, which is after it is traced.
  ASSERT_EQ(ptrace(PTRACE_SEIZE, child, nullptr, PTRACE_O_TRACESYSGOOD), 0) << strerror(errno);
  ASSERT_EQ(ptrace(PTRACE_INTERRUPT, child, nullptr, nullptr), 0);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  const std::string typed = "c\nin\nout\n";
  ASSERT_EQ(::write(answers.write, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  answers.close_write();
  ASSERT_TRUE(run_until_a_file_is_created(child));
  EXPECT_TRUE(std::filesystem::exists(directory.file("out")));
  kill(child, SIGINT);
  ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  wait_status = wait_for(child);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT);
  EXPECT_FALSE(std::filesystem::exists(directory.file("out")));
}
#endif

TEST(interrupted_run, keeps_an_output_that_is_not_a_regular_file) {
  const scratch_directory directory;
  const std::string fifo = directory.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fifo_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo_reader, 0);
  pipe_ends input;
  pipe_ends console;
  const pid_t child = start_program(directory.path(), {"-c", "/dev/stdin", "fifo"},
                                    {input.read, console.write, STDERR_FILENO});
  input.close_read();
  console.close_write();
  const bytes data = random_data(1 << 16);
  feed(input.write, data, data.size());
  ASSERT_TRUE(some_output_from(fifo_reader)) << "the run has begun";
  kill(child, SIGINT);
  const int wait_status = wait_for(child);
  close(fifo_reader);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(output_permissions, a_new_output_takes_the_inputs_and_an_existing_one_keeps_its_own) {
  const scratch_directory directory;
  write_file(directory.file("private.txt"), PLAIN);
  ASSERT_EQ(chmod(directory.file("private.txt").c_str(), 0600), 0);
  write_file(directory.file("existing.lzw"), "old");
  ASSERT_EQ(chmod(directory.file("existing.lzw").c_str(), 0644), 0);
  umask(022);
  const auto mode_of = [&](const std::string& name) {
    struct stat status {};
    EXPECT_EQ(stat(directory.file(name).c_str(), &status), 0) << name;
    return status.st_mode & 0777;
  };
  EXPECT_EQ(run_program(directory.path(), {"-c", "private.txt", "new.lzw"}).exit_status, 0);
  EXPECT_EQ(mode_of("new.lzw"), 0600U);
  EXPECT_EQ(run_program(directory.path(), {"-c", "private.txt", "existing.lzw"}).exit_status, 0);
  EXPECT_EQ(mode_of("existing.lzw"), 0644U);
  EXPECT_EQ(read_file(directory.file("existing.lzw")), PACKED) << "truncated, then written";
}

TEST(standard_descriptors, closed_ones_never_receive_the_output) {
  const scratch_directory directory;
  // Long enough for progress lines to leave the console's buffer during the run.
  const bytes plain = random_data(1 << 18);
  write_file(directory.file("a.txt"), std::string(plain.begin(), plain.end()));
  const int wait_status =
      wait_for(start_program(directory.path(), {"-c", "a.txt", "a.lzw"}, {CLOSED, CLOSED, CLOSED}));
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  const bytes packed = run_compress(plain).output;
  EXPECT_TRUE(read_file(directory.file("a.lzw")) == std::string(packed.begin(), packed.end()));
}

// What a run ends with, and what it said on standard error.
struct child_run {
  int wait_status = 0;
  std::string standard_error;
};

// Runs the program with standard input and output as given (a descriptor or CLOSED) and
// standard error on a pipe of the test's.
child_run run_with_streams(const scratch_directory& directory,
                           const std::vector<std::string>& arguments, int input, int output) {
  pipe_ends errors;
  const pid_t child = start_program(directory.path(), arguments, {input, output, errors.write});
  errors.close_write();
  child_run run;
  run.standard_error = all_from(errors.read);
  run.wait_status = wait_for(child);
  return run;
}

// A standard stream the command was started without stands for nothing: `-` or a name that
// reaches it cannot be opened, as with gzip, and no output is left; /dev/null itself still is
// a file.
struct closed_stream_case {
  const char* name;
  std::vector<std::string> arguments;
  bool input_closed;
  bool output_closed;
  int exit_status;
  std::string reason; // how standard error ends
};

void PrintTo(const closed_stream_case& c, std::ostream* os) {
  *os << c.name;
}

class closed_stream : public ::testing::TestWithParam<closed_stream_case> {};

TEST_P(closed_stream, is_refused_when_named) {
  const closed_stream_case& c = GetParam();
  const scratch_directory directory;
  write_file(directory.file("in"), PLAIN);
  const child_run run =
      run_with_streams(directory, c.arguments, c.input_closed ? CLOSED : STDIN_FILENO,
                       c.output_closed ? CLOSED : STDOUT_FILENO);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), c.exit_status);
  EXPECT_TRUE(run.standard_error.ends_with(c.reason)) << run.standard_error;
  EXPECT_FALSE(std::filesystem::exists(directory.file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    standard_descriptors, closed_stream,
    ::testing::Values(
        closed_stream_case{
            "dash_output", {"-c", "in", "-"}, false, true, 255, "lzw12: -: Bad file descriptor\n"},
        closed_stream_case{
            "dash_input", {"-c", "-", "out"}, true, false, 255, "lzw12: -: Bad file descriptor\n"},
        closed_stream_case{"dev_stdout",
                           {"-d", "in", "/dev/stdout"},
                           false,
                           true,
                           255,
                           "lzw12: /dev/stdout: Bad file descriptor\n"},
        closed_stream_case{"dev_stdin",
                           {"-c", "/dev/stdin", "out"},
                           true,
                           false,
                           255,
                           "lzw12: /dev/stdin: Bad file descriptor\n"},
        closed_stream_case{"descriptor_link",
                           {"-c", "/dev/fd/0", "out"},
                           true,
                           false,
                           255,
                           "lzw12: /dev/fd/0: Bad file descriptor\n"},
        closed_stream_case{"dev_null_is_a_file", {"-c", "in", "/dev/null"}, false, true, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// `--help` and `--version` that could not be written fail, as any other write does.
TEST(standard_descriptors, information_that_cannot_be_written_fails) {
  const scratch_directory directory;
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const char* asked : {"--help", "--version"}) {
    const child_run onto_full = run_with_streams(directory, {asked}, STDIN_FILENO, full);
    EXPECT_TRUE(WIFEXITED(onto_full.wait_status) && WEXITSTATUS(onto_full.wait_status) == 1);
    EXPECT_EQ(onto_full.standard_error, "lzw12: standard output: No space left on device\n");
    const child_run closed = run_with_streams(directory, {asked}, STDIN_FILENO, CLOSED);
    EXPECT_TRUE(WIFEXITED(closed.wait_status) && WEXITSTATUS(closed.wait_status) == 1);
    EXPECT_EQ(closed.standard_error, "lzw12: standard output: Bad file descriptor\n");
  }
  close(full);
}

// Another process swaps the output name between a fresh file and a link to the input while
// the command runs: whichever it meets, the input survives.
TEST(output_names_input, a_name_swapped_for_a_link_to_the_input_never_truncates_it) {
  const scratch_directory directory;
  write_file(directory.file("a.txt"), PLAIN);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      symlink("a.txt", directory.file("link").c_str());
      rename(directory.file("link").c_str(), directory.file("out").c_str());
      write_file(directory.file("file"), "");
      rename(directory.file("file").c_str(), directory.file("out").c_str());
    }
  });
  constexpr int ROUNDS = 300;
  int round = 0;
  for (; round < ROUNDS && read_file(directory.file("a.txt")) == PLAIN; ++round) {
    run_program(directory.path(), {"-c", "a.txt", "out"});
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(round, ROUNDS) << "the input was truncated";
  EXPECT_EQ(read_file(directory.file("a.txt")), PLAIN);
}

// `lzw12 <operation> /dev/stdin /dev/full`, reading what the test writes to `input`, its
// console text discarded.
pid_t start_onto_full_disk(const scratch_directory& directory, const char* operation,
                           pipe_ends& input) {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = start_program(directory.path(), {operation, "/dev/stdin", "/dev/full"},
                                    {input.read, nowhere, STDERR_FILENO});
  input.close_read();
  close(nowhere);
  return child;
}

// On a full disk the first failed write ends the run: it reads only a little of a large input.
TEST(full_disk, the_first_failed_write_stops_the_run) {
  const bytes plain = random_data(1 << 20);
  // Two full blocks: an even number of codes, so the packed bytes repeat.
  const bytes packed = full_blocks_of_a(2);
  constexpr std::size_t OFFERED = std::size_t{64} << 20;
  constexpr std::size_t BOUND = std::size_t{8} << 20;
  for (const auto& [operation, data] : {std::pair{"-c", &plain}, std::pair{"-d", &packed}}) {
    const scratch_directory directory;
    pipe_ends input;
    const pid_t child = start_onto_full_disk(directory, operation, input);
    const std::size_t taken = feed(input.write, *data, OFFERED);
    input.close_write();
    const int wait_status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << operation;
    EXPECT_LT(taken, BOUND) << operation;
  }
}

// A failed write ends the run at once, though the input stays open and sends nothing more.
TEST(full_disk, a_failed_write_ends_the_run_while_the_input_stays_silent) {
  // Less than a pipe holds, so feeding never waits; enough that a write is due.
  const bytes plain = random_data(std::size_t{60} << 10);
  const bytes packed = full_blocks_of_a(10);
  for (const auto& [operation, data] : {std::pair{"-c", &plain}, std::pair{"-d", &packed}}) {
    const scratch_directory directory;
    pipe_ends input;
    const pid_t child = start_onto_full_disk(directory, operation, input);
    feed(input.write, *data, data->size());
    int wait_status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 1000 && ended == 0; ++wait) {
      ended = waitpid(child, &wait_status, WNOHANG);
      if (ended == 0) {
        usleep(10000);
      }
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      wait_for(child);
    }
    ASSERT_EQ(ended, child) << operation << ": still running after ten seconds";
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << operation;
  }
}

struct standard_output_case {
  const char* name;
  const char* operation;
  std::string input;
  std::string console;
  bool through_pipe; // standard output is a pipe rather than a file
};

void PrintTo(const standard_output_case& c, std::ostream* os) {
  *os << c.name;
}

class standard_output_as_output : public ::testing::TestWithParam<standard_output_case> {};

// `lzw12 -c in /dev/stdout > file` or `| reader`: the data alone goes there, and the text of
// the run goes to standard error.
TEST_P(standard_output_as_output, holds_nothing_but_data) {
  const standard_output_case& c = GetParam();
  const scratch_directory directory;
  write_file(directory.file("in"), c.input);
  pipe_ends data;
  pipe_ends console;
  const int file =
      open(directory.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const pid_t child =
      start_program(directory.path(), {c.operation, "in", "/dev/stdout"},
                    {STDIN_FILENO, c.through_pipe ? data.write : file, console.write});
  close(file);
  data.close_write();
  console.close_write();
  const std::string piped = all_from(data.read);
  const std::string text = all_from(console.read);
  const int wait_status = wait_for(child);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  const bytes input(c.input.begin(), c.input.end());
  const bytes expected = std::string(c.operation) == "-c" ? model_pack(model_encode(input).codes)
                                                          : model_decompress(input).output;
  EXPECT_EQ(c.through_pipe ? piped : read_file(directory.file("out")).value_or(""),
            std::string(expected.begin(), expected.end()));
  EXPECT_EQ(text, c.console);
}

const std::string LONG_PLAIN(2100, 'z');
const std::string TWO_LINES = "         1 Kb compressed..." + std::string(28, '\r') +
                              "         2 Kb compressed..." + std::string(28, '\r');

INSTANTIATE_TEST_SUITE_P(
    directions, standard_output_as_output,
    ::testing::Values(standard_output_case{"compress_into_a_file", "-c", LONG_PLAIN,
                                           TWO_LINES + "Compressing finished successfully!\n",
                                           false},
                      standard_output_case{"compress_into_a_pipe", "-c", LONG_PLAIN,
                                           TWO_LINES + "Compressing finished successfully!\n",
                                           true},
                      standard_output_case{"decompress_into_a_file", "-d", PACKED,
                                           "Decompressing finished successfully!\n", false},
                      standard_output_case{"decompress_into_a_pipe", "-d", PACKED,
                                           "Decompressing finished successfully!\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lzw12::testing
