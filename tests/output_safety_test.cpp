// What the command leaves under the output's name, however it is named, when a run is
// interrupted (a signal, a closed console), fails (an unreadable or changing input, a full
// disk) or writes to standard output: it takes back only what it wrote (a file's hidden
// temporary, which takes the name only when the run is kept), removes only a file it created
// under a name that still leads to it, and keeps console text out of the data. Each case runs
// the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#if defined(__x86_64__)
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#endif
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "child_process.h"
#include "chunking.h"
#include "codec_support.h"
#include "data_kinds.h"
#include "file_support.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

namespace fs = std::filesystem;

// Waits until the descriptor has something to read, and reads it.
bool some_output_from(int descriptor) {
  constexpr int TIME_LIMIT_MS = 20000;
  pollfd readable{descriptor, POLLIN, 0};
  char chunk[4096];
  return poll(&readable, 1, TIME_LIMIT_MS) == 1 && ::read(descriptor, chunk, sizeof chunk) > 0;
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

// The size of the one temporary a run writes in `directory`, or 0.
std::uintmax_t temporary_size(const std::string& directory) {
  const std::vector<std::string> found = temporaries_in(directory);
  return found.size() == 1 ? size_of(found.front()) : 0;
}

enum class ending { interrupt, terminate, hang_up, kill };

struct interruption_case {
  const char* name;
  const char* operation;
  ending how;
  int signal_number;
  bool threaded = false; // --threads=2: its worker threads busy as the signal comes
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
  // On threads, a batch is written once the next one is read: two batches of two chunks and
  // a little more, so that progress shows and the run waits for the rest.
  const bytes data = c.threaded                         ? random_bytes(17 << 20, 6)
                     : std::string(c.operation) == "-c" ? random_bytes(1 << 18, 5)
                                                        : full_blocks_of_a(64);
  std::vector<std::string> arguments = {c.operation, "/dev/stdin", "out"};
  if (c.threaded) {
    arguments.insert(arguments.begin(), "--threads=2");
  }
  pipe_ends input;
  pipe_ends console;
  const pid_t child =
      start_program(directory.path(), arguments, {input.read, console.write, STDERR_FILENO});
  input.close_read();
  console.close_write();
  // Fed beside the test, which reads the progress meanwhile: the threaded run's lines for a
  // whole batch would fill the console's pipe before it has taken all its input.
  std::thread feeder([&] { feed(input.write, data, data.size()); });
  const bool begun = some_output_from(console.read);
  EXPECT_TRUE(begun) << "the run has begun";
  EXPECT_EQ(temporaries_in(directory.path()).size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(directory.file("out"))) << "named before it is kept";
  switch (begun ? c.how : ending::kill) {
  case ending::interrupt:
    kill(child, SIGINT);
    break;
  case ending::terminate:
    kill(child, SIGTERM);
    break;
  case ending::hang_up:
    kill(child, SIGHUP);
    break;
  case ending::kill:
    kill(child, SIGKILL);
    break;
  }
  const int wait_status = wait_for(child);
  feeder.join();
  ASSERT_TRUE(WIFSIGNALED(wait_status)) << "ended by the signal, not by exit";
  EXPECT_EQ(WTERMSIG(wait_status), c.signal_number);
  EXPECT_FALSE(std::filesystem::exists(directory.file("out")));
  EXPECT_TRUE(temporaries_in(directory.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    signals, interrupted_run,
    ::testing::Values(interruption_case{"compress_interrupted", "-c", ending::interrupt, SIGINT},
                      interruption_case{"compress_terminated", "-c", ending::terminate, SIGTERM},
                      interruption_case{"compress_hung_up", "-c", ending::hang_up, SIGHUP},
                      interruption_case{"decompress_interrupted", "-d", ending::interrupt, SIGINT},
                      interruption_case{"compress_on_threads_interrupted", "-c", ending::interrupt,
                                        SIGINT, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Console text that cannot be written, on a pipe that nobody reads any more or a full disk,
// never costs the data: the run goes on to its end, keeps its output, says why and fails.
TEST(lost_console_text, keeps_the_output_and_fails) {
  for (const char* operation : {"-c", "-d"}) {
    for (const bool full_disk : {false, true}) {
      SCOPED_TRACE(std::string(operation) + (full_disk ? " onto a full disk" : " into a pipe"));
      const scratch_directory directory;
      const bool compressing = std::string(operation) == "-c";
      const bytes data = compressing ? random_bytes(1 << 18, 5) : full_blocks_of_a(64);
      pipe_ends input;
      pipe_ends console;
      pipe_ends errors;
      const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      const pid_t child =
          start_program(directory.path(), {operation, "/dev/stdin", "out"},
                        {input.read, full_disk ? full : console.write, errors.write});
      close(full);
      input.close_read();
      console.close_write();
      errors.close_write();
      feed(input.write, data, data.size());
      if (!full_disk) {
        ASSERT_TRUE(some_output_from(console.read)) << "the run has begun";
        console.close_read(); // the next progress line meets a pipe that nobody reads
      }
      constexpr std::size_t TIMES = 16;
      feed(input.write, data, (TIMES - 1) * data.size());
      input.close_write();
      const std::string reasons = all_from(errors.read);
      const int wait_status = wait_for(child);
      ASSERT_TRUE(WIFEXITED(wait_status));
      EXPECT_EQ(WEXITSTATUS(wait_status), 1);
      EXPECT_EQ(reasons, full_disk ? "lzw12: standard output: No space left on device\n"
                                   : "lzw12: standard output: Broken pipe\n");
      const std::optional<std::string> out = read_file(directory.file("out"));
      ASSERT_TRUE(out);
      const bytes kept(out->begin(), out->end());
      const codec_run plain = run_decompress(compressing ? kept : bytes(data));
      if (compressing) {
        EXPECT_EQ(plain.output.size(), TIMES * data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), plain.output.begin()));
      } else {
        EXPECT_EQ(kept.size(), TIMES * plain.output.size());
      }
    }
  }
}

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
  EXPECT_EQ(temporaries_in(directory.path()).size(), 1U);
  kill(child, SIGINT);
  ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  wait_status = wait_for(child);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT);
  EXPECT_FALSE(std::filesystem::exists(directory.file("out")));
  EXPECT_TRUE(temporaries_in(directory.path()).empty());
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
  const bytes data = random_bytes(1 << 16, 5);
  feed(input.write, data, data.size());
  ASSERT_TRUE(some_output_from(fifo_reader)) << "the run has begun";
  kill(child, SIGINT);
  const int wait_status = wait_for(child);
  close(fifo_reader);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A run interrupted while it waits for more input from a named pipe. Standard output is reached
// through a link of the test's own, so that a fault removes nothing outside the test.
struct interrupted_case {
  const char* name;
  std::function<void(const scratch_directory&)> before; // files and links in place
  std::string output;                                   // the output's name
  const char* standard_output; // a file the shell opened as standard output, or null
  bool appending;              // ... with >>
  std::string written_to;      // the file that receives the data meanwhile; empty for a temporary
  std::function<void(const scratch_directory&)> during; // done once data has arrived
  int signals;                                          // SIGINTs sent, back to back
  std::function<void(const scratch_directory&)> check;
};

void PrintTo(const interrupted_case& c, std::ostream* os) {
  *os << c.name;
}

class interrupted_output : public ::testing::TestWithParam<interrupted_case> {};

TEST_P(interrupted_output, takes_back_only_what_it_wrote) {
  const interrupted_case& c = GetParam();
  const scratch_directory directory;
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
  if (c.before) {
    c.before(directory);
  }
  const int standard_output =
      c.standard_output == nullptr
          ? open("/dev/null", O_WRONLY | O_CLOEXEC)
          : open(directory.file(c.standard_output).c_str(),
                 O_WRONLY | O_CREAT | O_CLOEXEC | (c.appending ? O_APPEND : O_TRUNC), 0600);
  ASSERT_GE(standard_output, 0);
  const pid_t child = start_program(directory.path(), {"-c", "fifo", c.output},
                                    {STDIN_FILENO, standard_output, STDERR_FILENO});
  close(standard_output);
  const int feeder = open(directory.file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(feeder, 0);
  const bytes data = random_bytes(std::size_t{1} << 18, 3);
  ASSERT_EQ(write(feeder, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  const std::uintmax_t before_run = c.appending ? OLD.size() : 0;
  const auto written = [&] {
    return c.written_to.empty() ? temporary_size(directory.path())
                                : size_of(directory.file(c.written_to));
  };
  ASSERT_TRUE(eventually([&] { return written() > before_run; })) << "the run has begun";
  if (c.during) {
    c.during(directory);
  }
  for (int sent = 0; sent < c.signals; ++sent) {
    kill(child, SIGINT);
  }
  const int wait_status = wait_for(child);
  close(feeder);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT);
  c.check(directory);
  EXPECT_TRUE(temporaries_in(directory.path()).empty());
}

void symlink_in(const scratch_directory& directory, const char* target, const char* name) {
  ASSERT_EQ(symlink(target, directory.file(name).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    signals, interrupted_output,
    ::testing::Values(
        interrupted_case{
            "a_new_file_is_removed", nullptr, "out", nullptr, false, "", nullptr, 1,
            [](const scratch_directory& d) { EXPECT_FALSE(fs::exists(d.file("out"))); }},
        // Another SIGINT microseconds later cannot cut the cleanup short.
        interrupted_case{
            "two_signals_at_once", nullptr, "out", nullptr, false, "", nullptr, 2,
            [](const scratch_directory& d) { EXPECT_FALSE(fs::exists(d.file("out"))); }},
        // The link stays, and the file it leads to keeps its old bytes.
        interrupted_case{"a_link_stays_and_its_file_keeps_its_bytes",
                         [](const scratch_directory& d) {
                           write_file(d.file("real.lzw"), OLD);
                           symlink_in(d, "real.lzw", "link.lzw");
                         },
                         "link.lzw", nullptr, false, "", nullptr, 1,
                         [](const scratch_directory& d) {
                           EXPECT_TRUE(fs::is_symlink(d.file("link.lzw")));
                           EXPECT_EQ(read_file(d.file("real.lzw")), OLD);
                         }},
        // Written in place, as a file of two names is: cut back to what the run began with,
        // nothing, as the run truncated it.
        interrupted_case{"a_file_of_two_links_is_cut_back",
                         [](const scratch_directory& d) {
                           write_file(d.file("out"), OLD);
                           ASSERT_EQ(link(d.file("out").c_str(), d.file("other").c_str()), 0);
                         },
                         "out", nullptr, false, "out", nullptr, 1,
                         [](const scratch_directory& d) {
                           EXPECT_EQ(read_file(d.file("out")), "");
                           EXPECT_EQ(fs::hard_link_count(d.file("other")), 2U);
                         }},
        // As `lzw12 -c big /dev/stdout > file`: the name is left alone, the file cut back.
        interrupted_case{
            "standard_output_is_cut_back_and_its_name_kept",
            [](const scratch_directory& d) { symlink_in(d, "/dev/stdout", "to_stdout"); },
            "to_stdout", "file", false, "file", nullptr, 1,
            [](const scratch_directory& d) {
              EXPECT_TRUE(fs::is_symlink(d.file("to_stdout")));
              EXPECT_EQ(read_file(d.file("file")), "");
            }},
        // As `>> file`: back to what the file held before the run.
        interrupted_case{
            "an_appended_file_gets_its_old_length_back",
            [](const scratch_directory& d) {
              write_file(d.file("file"), OLD);
              symlink_in(d, "/dev/stdout", "to_stdout");
            },
            "/dev/stdout", "file", true, "file", nullptr, 1,
            [](const scratch_directory& d) { EXPECT_EQ(read_file(d.file("file")), OLD); }},
        // A file of two links renamed during the run, and a new file under its name: the new
        // file stays, and the renamed one is cut back.
        interrupted_case{"a_new_file_under_the_name_stays",
                         [](const scratch_directory& d) {
                           write_file(d.file("out"), OLD);
                           ASSERT_EQ(link(d.file("out").c_str(), d.file("other").c_str()), 0);
                         },
                         "out", nullptr, false, "out",
                         [](const scratch_directory& d) {
                           fs::rename(d.file("out"), d.file("moved"));
                           write_file(d.file("out"), OLD);
                         },
                         1,
                         [](const scratch_directory& d) {
                           EXPECT_EQ(read_file(d.file("out")), OLD);
                           EXPECT_EQ(read_file(d.file("moved")), "");
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the program with standard output on `output_file` (opened for `>>` when `appending`)
// and standard error on the same file (`2>&1`) or on a pipe.
child_run run_with_output(const scratch_directory& directory,
                          const std::vector<std::string>& arguments, const std::string& output_file,
                          bool appending, bool errors_there_too) {
  const int output = open(directory.file(output_file).c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (appending ? O_APPEND : O_TRUNC), 0600);
  child_run run = run_with_streams(directory.path(), arguments, STDIN_FILENO, output,
                                   errors_there_too ? output : ERRORS_TO_TEST);
  close(output);
  return run;
}

// `lzw12 -c f /dev/stdout >> app.bin` appends; errors stay out of the data, and with `2>&1`
// nothing but data is written at all.
TEST(standard_output_output, the_shell_decides_and_errors_stay_out_of_the_data) {
  const scratch_directory directory;
  const std::string plain(3000, 'x');
  write_file(directory.file("f"), plain);
  const bytes packed = model_pack(model_encode(bytes(plain.begin(), plain.end())).codes);

  write_file(directory.file("app.bin"), OLD);
  EXPECT_EQ(
      run_with_output(directory, {"-c", "f", "/dev/stdout"}, "app.bin", true, false).exit_status(),
      0);
  EXPECT_EQ(read_file(directory.file("app.bin")), OLD + as_text(packed));

  write_file(directory.file("keep.lzw"), OLD);
  const child_run missing =
      run_with_output(directory, {"-d", "missing.lzw", "/dev/stdout"}, "keep.lzw", true, false);
  EXPECT_EQ(missing.exit_status(), 255);
  EXPECT_EQ(read_file(directory.file("keep.lzw")), OLD);
  EXPECT_EQ(missing.standard_error, "Error: can't open file with name missing.lzw!..\n"
                                    "lzw12: missing.lzw: No such file or directory\n");

  const child_run both =
      run_with_output(directory, {"-c", "f", "/dev/stdout"}, "both.lzw", false, true);
  EXPECT_EQ(both.exit_status(), 0);
  EXPECT_EQ(read_file(directory.file("both.lzw")), as_text(packed));
  run_with_output(directory, {"-d", "missing.lzw", "/dev/stdout"}, "both.lzw", false, true);
  EXPECT_EQ(read_file(directory.file("both.lzw")), "");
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

// Failures that take the output back, and the reasons given on standard error.
TEST(failed_output, a_failed_compression_leaves_no_output_and_says_why) {
  const scratch_directory directory;
  const child_run directory_input =
      run_with_output(directory, {"-c", ".", "out.lzw"}, "console", false, false);
  EXPECT_EQ(directory_input.exit_status(), 1);
  EXPECT_EQ(read_file(directory.file("console")), "Compressing finished UNsuccessfully!\n");
  EXPECT_EQ(directory_input.standard_error, "lzw12: .: Is a directory\n");
  EXPECT_FALSE(fs::exists(directory.file("out.lzw")));

  // A one-byte stream holds no whole code; decompression keeps what decoded (nothing).
  write_file(directory.file("one"), "a");
  const child_run one_byte =
      run_with_output(directory, {"-d", "one", "out"}, "console", false, false);
  EXPECT_EQ(one_byte.exit_status(), 1);
  EXPECT_EQ(one_byte.standard_error, "lzw12: one: no whole code in it\n");
  EXPECT_EQ(read_file(directory.file("out")), "");
}

// An input that cannot be read is no stream to salvage: both directions take the output back,
// a file created through a link that led nowhere included, and the link stays.
TEST(failed_output, a_failed_read_takes_back_the_output_in_both_directions) {
  for (const char* operation : {"-c", "-d"}) {
    const scratch_directory directory;
    ASSERT_EQ(mkdir(directory.file("dir").c_str(), 0700), 0);
    const child_run plain =
        run_with_output(directory, {operation, "dir", "out"}, "console", false, false);
    EXPECT_EQ(plain.exit_status(), 1) << operation;
    EXPECT_EQ(plain.standard_error, "lzw12: dir: Is a directory\n") << operation;
    EXPECT_FALSE(fs::exists(directory.file("out"))) << operation;

    ASSERT_EQ(symlink("target", directory.file("dangling").c_str()), 0);
    const child_run linked =
        run_with_output(directory, {operation, "dir", "dangling"}, "console", false, false);
    EXPECT_EQ(linked.exit_status(), 1) << operation;
    EXPECT_FALSE(fs::exists(directory.file("target"))) << operation;
    EXPECT_TRUE(fs::is_symlink(directory.file("dangling"))) << operation;
  }
}

// Another process changes the input while it is compressed or decompressed: cuts it short,
// adds to its end (which the reading may still reach), or writes over its first byte. A
// decompression that meets a fault in bytes added meanwhile reports the change, not the fault.
struct changed_input_case {
  const char* name;
  const char* operation;
  std::function<void(const std::string&)> change;
};

void PrintTo(const changed_input_case& c, std::ostream* os) {
  *os << c.name;
}

class changed_input : public ::testing::TestWithParam<changed_input_case> {};

void append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST_P(changed_input, fails_and_leaves_no_output) {
  const scratch_directory directory;
  const bytes plain = random_bytes(std::size_t{16} << 20, 9);
  write_file(directory.file("big"), as_text(plain));
  if (GetParam().operation == std::string("-d")) {
    ASSERT_EQ(run_program(directory.path(), {"-c", "big", "big.lzw"}).exit_status, 0);
    fs::rename(directory.file("big.lzw"), directory.file("big"));
  }
  // The run's progress lines go into a pipe that the test reads only after the change. They are
  // many times what the pipe holds, so once it is full the run is held there, far from its end,
  // where it checks its input.
  pipe_ends console;
  pipe_ends errors;
  const pid_t child = start_program(directory.path(), {GetParam().operation, "big", "out"},
                                    {STDIN_FILENO, console.write, errors.write});
  console.close_write();
  errors.close_write();
  const int pipe_holds = fcntl(console.read, F_GETPIPE_SZ);
  ASSERT_TRUE(eventually([&] {
    int waiting = 0;
    // Full but for less than one write of a console stream's buffer.
    return ioctl(console.read, FIONREAD, &waiting) == 0 && waiting + BUFSIZ > pipe_holds;
  })) << "the run is held by its console";
  GetParam().change(directory.file("big"));
  all_from(console.read);
  const std::string reason = all_from(errors.read);
  const int wait_status = wait_for(child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 1);
  EXPECT_EQ(reason, "lzw12: big: changed while it was read\n");
  EXPECT_FALSE(fs::exists(directory.file("out")));
  EXPECT_TRUE(temporaries_in(directory.path()).empty());
}

const auto cut_short = [](const std::string& path) { fs::resize_file(path, 1000); };
const auto grown = [](const std::string& path) { append(path, "x"); };
const auto written_over = [](const std::string& path) {
  const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(pwrite(file, "x", 1, 0), 1);
  close(file);
};

INSTANTIATE_TEST_SUITE_P(
    failed_output, changed_input,
    ::testing::Values(changed_input_case{"cut_short", "-c", cut_short},
                      changed_input_case{"grown", "-c", grown},
                      changed_input_case{"written_over", "-c", written_over},
                      changed_input_case{"stream_cut_short", "-d", cut_short},
                      // Codes that are no stream: a reset where a block begins.
                      changed_input_case{
                          "stream_grown_by_a_fault", "-d",
                          [](const std::string& path) { append(path, std::string(6, '\xff')); }},
                      changed_input_case{"stream_written_over", "-d", written_over}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills as a run writes: a small file system of its own, where the test may mount
// one, or a limit on the size of the files the run writes, which any machine allows.
enum class full_disk { tmpfs, file_size_limit };

using full_disk_case = std::tuple<full_disk, const char*, bool, std::size_t>;

class disk_fills : public ::testing::TestWithParam<full_disk_case> {};

// However the disk fills, in either direction, early or late, over a new name or an existing
// file: the run fails and says why, the temporary goes, and the name keeps what it held.
TEST_P(disk_fills, the_output_keeps_what_it_held_and_the_run_says_why) {
  const auto [disk, operation, existing, room] = GetParam();
  const scratch_directory directory;
  const std::string small = directory.file("small");
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  // Larger than the room either way: 4 MiB of random bytes, and the stream they compress to.
  const bytes plain = random_bytes(std::size_t{4} << 20, 4);
  // "-cT" compresses on threads: --threads=2 -c.
  const bool threaded = std::string(operation) == "-cT";
  const bool compressing = std::string(operation) == "-c" || threaded;
  write_file(directory.file("in"), as_text(compressing ? plain : compress_at_once(plain).output));
  const std::string mount_options = "size=" + std::to_string(room + 4096);
  if (disk == full_disk::tmpfs &&
      mount("tmpfs", small.c_str(), "tmpfs", 0, mount_options.c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  if (existing) {
    write_file(small + "/out", OLD);
  }
  pipe_ends errors;
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<std::string> arguments = {operation, "in", "small/out"};
  if (threaded) {
    arguments = {"--threads=2", "-c", "in", "small/out"};
  }
  const pid_t child =
      start_program(directory.path(), arguments, {STDIN_FILENO, nowhere, errors.write},
                    child_rights::as_test, disk == full_disk::file_size_limit ? room : 0);
  close(nowhere);
  errors.close_write();
  const std::string reasons = all_from(errors.read);
  const int wait_status = wait_for(child);
  const std::optional<std::string> left = read_file(small + "/out");
  const std::vector<std::string> temporaries = temporaries_in(small);
  if (disk == full_disk::tmpfs) {
    umount(small.c_str());
  }
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1);
  EXPECT_EQ(reasons, disk == full_disk::tmpfs ? "lzw12: small/out: No space left on device\n"
                                              : "lzw12: small/out: File too large\n");
  EXPECT_EQ(left, existing ? std::optional<std::string>(OLD) : std::nullopt);
  EXPECT_TRUE(temporaries.empty());
}

std::string disk_case_name(const full_disk_case& c) {
  const auto& [disk, operation, existing, room] = c;
  return std::string(disk == full_disk::tmpfs ? "tmpfs_" : "file_size_limit_") +
         (std::string(operation) == "-c"    ? "compress_"
          : std::string(operation) == "-cT" ? "compress_on_threads_"
                                            : "decompress_") +
         (existing ? "over_a_file_" : "new_name_") +
         (room < (std::size_t{1} << 20) ? "early" : "late");
}

INSTANTIATE_TEST_SUITE_P(
    failed_output, disk_fills,
    ::testing::Combine(::testing::Values(full_disk::tmpfs, full_disk::file_size_limit),
                       ::testing::Values("-c", "-cT", "-d"), ::testing::Bool(),
                       // At the first write, or after many.
                       ::testing::Values(std::size_t{64} << 10, std::size_t{3} << 20)),
    [](const auto& info) { return disk_case_name(info.param); });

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
TEST(failed_output, the_first_failed_write_stops_the_run) {
  const bytes plain = random_bytes(1 << 20, 5);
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
TEST(failed_output, a_failed_write_ends_the_run_while_the_input_stays_silent) {
  // Less than a pipe holds, so feeding never waits; enough that a write is due.
  const bytes plain = random_bytes(std::size_t{60} << 10, 5);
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

} // namespace
} // namespace lzw12::testing
