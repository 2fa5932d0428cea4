// What the command leaves under the output's name, however it is named, when a run is
// interrupted, fails or writes to standard output: it takes back only what it wrote, removes
// only a file it created under a name that still leads to it, and keeps console text out of
// the data. Each case runs the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "child_process.h"
#include "codec_support.h"
#include "data_kinds.h"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

namespace fs = std::filesystem;

const std::string OLD = "old content";

// Waits, for up to ten seconds, until `holds`.
bool eventually(const std::function<bool()>& holds) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (holds()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::uintmax_t size_of(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

std::string as_text(const bytes& data) {
  return {data.begin(), data.end()};
}

// A run interrupted while it waits for more input from a named pipe. Standard output is reached
// through a link of the test's own, so that a fault removes nothing outside the test.
struct interrupted_case {
  const char* name;
  std::function<void(const scratch_directory&)> before; // files and links in place
  std::string output;                                   // the output's name
  const char* standard_output; // a file the shell opened as standard output, or null
  bool appending;              // ... with >>
  std::string written_to;      // the file that receives the data while the run goes on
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
  generator64 random(3);
  const bytes data = generate(data_kind::uniform_bytes, random, std::size_t{1} << 18);
  ASSERT_EQ(write(feeder, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  const std::uintmax_t before_run = c.appending ? OLD.size() : 0;
  ASSERT_TRUE(eventually([&] { return size_of(directory.file(c.written_to)) > before_run; }))
      << "the run has begun";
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
}

void symlink_in(const scratch_directory& directory, const char* target, const char* name) {
  ASSERT_EQ(symlink(target, directory.file(name).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    signals, interrupted_output,
    ::testing::Values(
        interrupted_case{
            "a_new_file_is_removed", nullptr, "out", nullptr, false, "out", nullptr, 1,
            [](const scratch_directory& d) { EXPECT_FALSE(fs::exists(d.file("out"))); }},
        // Another SIGINT microseconds later cannot cut the cleanup short.
        interrupted_case{
            "two_signals_at_once", nullptr, "out", nullptr, false, "out", nullptr, 2,
            [](const scratch_directory& d) { EXPECT_FALSE(fs::exists(d.file("out"))); }},
        // The link stays; the file it leads to is cut back to what the run began with: nothing,
        // as the run truncated it.
        interrupted_case{"a_link_stays_and_its_file_is_cut_back",
                         [](const scratch_directory& d) {
                           write_file(d.file("real.lzw"), OLD);
                           symlink_in(d, "real.lzw", "link.lzw");
                         },
                         "link.lzw", nullptr, false, "real.lzw", nullptr, 1,
                         [](const scratch_directory& d) {
                           EXPECT_TRUE(fs::is_symlink(d.file("link.lzw")));
                           EXPECT_EQ(read_file(d.file("real.lzw")), "");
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
        // The output renamed during the run, and a new file under its name: the new file stays,
        // and the renamed one is cut back.
        interrupted_case{"a_new_file_under_the_name_stays", nullptr, "out", nullptr, false, "out",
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

// Standard output and standard error as the shell set them up for one run.
struct shell_run {
  int exit_status = -1;
  std::string standard_error; // what went to standard error, when it is a pipe of the test
};

// Runs the program with standard output on `output_file` (opened for `>>` when `appending`)
// and standard error on the same file (`2>&1`) or on a pipe.
shell_run run_with_output(const scratch_directory& directory,
                          const std::vector<std::string>& arguments, const std::string& output_file,
                          bool appending, bool errors_there_too) {
  const int output = open(directory.file(output_file).c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (appending ? O_APPEND : O_TRUNC), 0600);
  int errors[2] = {-1, -1};
  EXPECT_EQ(pipe2(errors, O_CLOEXEC), 0);
  const pid_t child = start_program(directory.path(), arguments,
                                    {STDIN_FILENO, output, errors_there_too ? output : errors[1]});
  close(output);
  close(errors[1]);
  shell_run run;
  run.standard_error = all_from(errors[0]);
  close(errors[0]);
  const int wait_status = wait_for(child);
  run.exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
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
      run_with_output(directory, {"-c", "f", "/dev/stdout"}, "app.bin", true, false).exit_status,
      0);
  EXPECT_EQ(read_file(directory.file("app.bin")), OLD + as_text(packed));

  write_file(directory.file("keep.lzw"), OLD);
  const shell_run missing =
      run_with_output(directory, {"-d", "missing.lzw", "/dev/stdout"}, "keep.lzw", true, false);
  EXPECT_EQ(missing.exit_status, 255);
  EXPECT_EQ(read_file(directory.file("keep.lzw")), OLD);
  EXPECT_EQ(missing.standard_error, "Error: can't open file with name missing.lzw!..\n"
                                    "lzw12: missing.lzw: No such file or directory\n");

  const shell_run both =
      run_with_output(directory, {"-c", "f", "/dev/stdout"}, "both.lzw", false, true);
  EXPECT_EQ(both.exit_status, 0);
  EXPECT_EQ(read_file(directory.file("both.lzw")), as_text(packed));
  run_with_output(directory, {"-d", "missing.lzw", "/dev/stdout"}, "both.lzw", false, true);
  EXPECT_EQ(read_file(directory.file("both.lzw")), "");
}

// Failures that take the output back, and the reasons given on standard error.
TEST(failed_output, a_failed_compression_leaves_no_output_and_says_why) {
  const scratch_directory directory;
  const shell_run directory_input =
      run_with_output(directory, {"-c", ".", "out.lzw"}, "console", false, false);
  EXPECT_EQ(directory_input.exit_status, 1);
  EXPECT_EQ(read_file(directory.file("console")), "Compressing finished UNsuccessfully!\n");
  EXPECT_EQ(directory_input.standard_error, "lzw12: .: Is a directory\n");
  EXPECT_FALSE(fs::exists(directory.file("out.lzw")));

  // A one-byte stream holds no whole code; decompression keeps what decoded (nothing).
  write_file(directory.file("one"), "a");
  const shell_run one_byte =
      run_with_output(directory, {"-d", "one", "out"}, "console", false, false);
  EXPECT_EQ(one_byte.exit_status, 1);
  EXPECT_EQ(one_byte.standard_error, "lzw12: one: no whole code in it\n");
  EXPECT_EQ(read_file(directory.file("out")), "");
}

// An input that cannot be read is no stream to salvage: both directions take the output back,
// a file created through a link that led nowhere included, and the link stays.
TEST(failed_output, a_failed_read_takes_back_the_output_in_both_directions) {
  for (const char* operation : {"-c", "-d"}) {
    const scratch_directory directory;
    ASSERT_EQ(mkdir(directory.file("dir").c_str(), 0700), 0);
    const shell_run plain =
        run_with_output(directory, {operation, "dir", "out"}, "console", false, false);
    EXPECT_EQ(plain.exit_status, 1) << operation;
    EXPECT_EQ(plain.standard_error, "lzw12: dir: Is a directory\n") << operation;
    EXPECT_FALSE(fs::exists(directory.file("out"))) << operation;

    ASSERT_EQ(symlink("target", directory.file("dangling").c_str()), 0);
    const shell_run linked =
        run_with_output(directory, {operation, "dir", "dangling"}, "console", false, false);
    EXPECT_EQ(linked.exit_status, 1) << operation;
    EXPECT_FALSE(fs::exists(directory.file("target"))) << operation;
    EXPECT_TRUE(fs::is_symlink(directory.file("dangling"))) << operation;
  }
}

// Another process changes the input while it is compressed: cuts it short, adds to its end
// (which the reading may still reach), or writes over its first byte.
struct changed_input_case {
  const char* name;
  std::function<void(const std::string&)> change;
};

void PrintTo(const changed_input_case& c, std::ostream* os) {
  *os << c.name;
}

class changed_input : public ::testing::TestWithParam<changed_input_case> {};

TEST_P(changed_input, fails_and_leaves_no_output) {
  const scratch_directory directory;
  generator64 random(9);
  const bytes plain = generate(data_kind::uniform_bytes, random, std::size_t{96} << 20);
  write_file(directory.file("big"), as_text(plain));
  int errors[2] = {-1, -1};
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child =
      start_program(directory.path(), {"-c", "big", "out"}, {STDIN_FILENO, nowhere, errors[1]});
  close(nowhere);
  close(errors[1]);
  ASSERT_TRUE(eventually([&] { return size_of(directory.file("out")) > 0; }));
  int wait_status = 0;
  // A run still going has all but surely not checked its input yet: that check is the last
  // thing a run of a second or more does.
  const bool running_at_the_change = waitpid(child, &wait_status, WNOHANG) == 0;
  GetParam().change(directory.file("big"));
  char reason[256] = {};
  const ssize_t got = read(errors[0], reason, sizeof reason - 1);
  close(errors[0]);
  if (!running_at_the_change) {
    GTEST_SKIP() << "the run ended before the input changed";
  }
  wait_status = wait_for(child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 1);
  EXPECT_GT(got, 0);
  EXPECT_STREQ(reason, "lzw12: big: changed while it was read\n");
  EXPECT_FALSE(fs::exists(directory.file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    failed_output, changed_input,
    ::testing::Values(
        changed_input_case{"cut_short",
                           [](const std::string& path) { fs::resize_file(path, 1000); }},
        changed_input_case{"grown",
                           [](const std::string& path) {
                             std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
                           }},
        changed_input_case{"written_over",
                           [](const std::string& path) {
                             const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
                             ASSERT_EQ(pwrite(file, "x", 1, 0), 1);
                             close(file);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// A small file system of its own, where the test may mount one.
TEST(failed_output, a_full_disk_leaves_no_output_and_says_why) {
  const scratch_directory directory;
  ASSERT_EQ(mkdir(directory.file("small").c_str(), 0700), 0);
  if (mount("tmpfs", directory.file("small").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  generator64 random(4);
  write_file(directory.file("in"),
             as_text(generate(data_kind::uniform_bytes, random, std::size_t{1} << 20)));
  const shell_run run =
      run_with_output(directory, {"-c", "in", "small/out.lzw"}, "console", false, false);
  const bool removed = !fs::exists(directory.file("small/out.lzw"));
  umount(directory.file("small").c_str());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_error, "lzw12: small/out.lzw: No space left on device\n");
  EXPECT_TRUE(removed);
}

} // namespace
} // namespace lzw12::testing
