// The command run as a child process where what it opens could harm a user's files: the
// permissions of a new output, closed standard descriptors, a name swapped for a link to the
// input. What it leaves under the output's name is output_safety_test's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "chunking.h"
#include "codec_support.h"
#include "data_kinds.h"

namespace lzw12::testing {
namespace {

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
  EXPECT_EQ(read_file(directory.file("existing.lzw")), PACKED);
}

TEST(standard_descriptors, closed_ones_never_receive_the_output) {
  const scratch_directory directory;
  // Long enough for progress lines to leave the console's buffer during the run.
  const bytes plain = random_bytes(1 << 18, 5);
  write_file(directory.file("a.txt"), std::string(plain.begin(), plain.end()));
  const int wait_status =
      wait_for(start_program(directory.path(), {"-c", "a.txt", "a.lzw"}, {CLOSED, CLOSED, CLOSED}));
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  const bytes packed = compress_at_once(plain).output;
  EXPECT_TRUE(read_file(directory.file("a.lzw")) == std::string(packed.begin(), packed.end()));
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
      run_with_streams(directory.path(), c.arguments, c.input_closed ? CLOSED : STDIN_FILENO,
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
    const child_run onto_full = run_with_streams(directory.path(), {asked}, STDIN_FILENO, full);
    EXPECT_TRUE(WIFEXITED(onto_full.wait_status) && WEXITSTATUS(onto_full.wait_status) == 1);
    EXPECT_EQ(onto_full.standard_error, "lzw12: standard output: No space left on device\n");
    const child_run closed = run_with_streams(directory.path(), {asked}, STDIN_FILENO, CLOSED);
    EXPECT_TRUE(WIFEXITED(closed.wait_status) && WEXITSTATUS(closed.wait_status) == 1);
    EXPECT_EQ(closed.standard_error, "lzw12: standard output: Bad file descriptor\n");
  }
  close(full);
}

// The system's own files state a size (0 under /proc, a page under /sys) that is not their
// content: they are read to their end, by name or as standard input, and come back whole.
TEST(system_files, are_read_as_streams_to_their_end) {
  const scratch_directory directory;
  for (const char* path : {"/proc/version", "/sys/devices/system/cpu/possible"}) {
    const std::optional<std::string> content = read_file(path);
    if (!content) {
      continue;
    }
    EXPECT_EQ(run_program(directory.path(), {"-c", path, "x.lzw"}).exit_status, 0) << path;
    EXPECT_EQ(run_program(directory.path(), {"-d", "x.lzw", "x"}).exit_status, 0) << path;
    EXPECT_EQ(read_file(directory.file("x")), content) << path;

    const int input = open(path, O_RDONLY | O_CLOEXEC);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const child_run piped =
        run_with_streams(directory.path(), {"-c", "/dev/stdin", "y.lzw"}, input, nowhere);
    close(input);
    close(nowhere);
    EXPECT_EQ(piped.exit_status(), 0) << path << ": " << piped.standard_error;
    EXPECT_EQ(read_file(directory.file("y.lzw")), read_file(directory.file("x.lzw"))) << path;
  }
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

} // namespace
} // namespace lzw12::testing
