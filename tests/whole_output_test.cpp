// The output's name holds its old content or the whole new stream, never a cut one: a run
// writes a hidden temporary beside the file and renames it onto the name only when it is kept,
// so that even SIGKILL, which no cleanup can follow, leaves at most that temporary behind. What
// cannot be replaced by a rename (a file of two links, a directory where no temporary can be
// made) is written in place, as before. Each case runs the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "child_process.h"
#include "chunking.h"
#include "codec_support.h"
#include "data_kinds.h"

namespace lzw12::testing {
namespace {

namespace fs = std::filesystem;

struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Where the output `out` leads: to a new name, an existing file, or through a link to a file in
// `sub`, which is where the run's temporary must then stand; or a name too long for a temporary
// that adds to it, new or existing.
enum class target { new_name, existing, link_to_existing, dangling_link, long_new, long_existing };

// 249 characters: with the temporary's dot and suffix, more than a file system's 255.
const std::string LONG_NAME(249, 'n');

struct output_target {
  target kind;
  std::string file;         // the file the name leads to, relative to the test's directory
  std::string directory;    // the directory of that file: where the temporary is written
  bool old_there;           // whether that file holds OLD before the run
  std::string name = "out"; // the output's name on the command line
};

output_target set_up(const scratch_directory& directory, target kind) {
  fs::create_directory(directory.file("sub"));
  switch (kind) {
  case target::new_name:
    return {kind, "out", directory.path(), false};
  case target::existing:
    write_file(directory.file("out"), OLD);
    return {kind, "out", directory.path(), true};
  case target::link_to_existing:
    write_file(directory.file("sub/real"), OLD);
    fs::create_symlink("sub/real", directory.file("out"));
    return {kind, "sub/real", directory.file("sub"), true};
  case target::dangling_link:
    fs::create_symlink("sub/new", directory.file("out"));
    return {kind, "sub/new", directory.file("sub"), false};
  case target::long_new:
    return {kind, LONG_NAME, directory.path(), false, LONG_NAME};
  case target::long_existing:
    write_file(directory.file(LONG_NAME), OLD);
    return {kind, LONG_NAME, directory.path(), true, LONG_NAME};
  }
  return {};
}

// A link stays a link to the same place, whatever happened to the file behind it.
void expect_link_kept(const scratch_directory& directory, const output_target& where) {
  if (where.kind == target::link_to_existing || where.kind == target::dangling_link) {
    EXPECT_TRUE(fs::is_symlink(directory.file("out")));
    EXPECT_EQ(fs::read_symlink(directory.file("out")), where.file);
  }
}

enum class moment { at_start, mid_run, near_the_end };

using killed_case = std::tuple<const char*, target, moment>;

class killed_run : public ::testing::TestWithParam<killed_case> {};

// The input is a pipe the test feeds, so that the kill comes at a chosen point of the run.
TEST_P(killed_run, leaves_the_old_bytes_and_one_hidden_temporary) {
  const auto [operation, kind, when] = GetParam();
  const bool compressing = std::string(operation) == "-c";
  const scratch_directory directory;
  const output_target where = set_up(directory, kind);
  // Large enough that the run writes well before its end, whatever its buffers.
  const bytes plain = random_bytes(std::size_t{8} << 20, 21);
  const bytes data = compressing ? plain : compress_at_once(plain).output;
  const std::size_t expected = compressing ? data.size() * 3 / 2 : plain.size();
  pipe_ends input;
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = start_program(directory.path(), {operation, "/dev/stdin", where.name},
                                    {input.read, nowhere, STDERR_FILENO});
  close(nowhere);
  input.close_read();
  const auto written = [&] {
    const std::vector<std::string> found = temporaries_in(where.directory);
    return found.size() == 1 ? static_cast<std::ptrdiff_t>(size_of(found.front())) : -1;
  };
  switch (when) {
  case moment::at_start:
    ASSERT_TRUE(eventually([&] { return written() >= 0; })) << "the temporary is made";
    break;
  case moment::mid_run:
    feed(input.write, data, data.size() / 2);
    ASSERT_TRUE(eventually([&] { return written() > 0; })) << "the run writes";
    break;
  case moment::near_the_end:
    feed(input.write, data, data.size() - 1);
    ASSERT_TRUE(eventually([&] { return written() > static_cast<std::ptrdiff_t>(expected / 2); }))
        << "the run has written most of it";
    break;
  }
  EXPECT_EQ(read_file(directory.file(where.file)),
            where.old_there ? std::optional<std::string>(OLD) : std::nullopt)
      << "the name is left alone while the run goes on";
  kill(child, SIGKILL);
  const int wait_status = wait_for(child);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL);
  EXPECT_EQ(read_file(directory.file(where.file)),
            where.old_there ? std::optional<std::string>(OLD) : std::nullopt);
  expect_link_kept(directory, where);
  EXPECT_EQ(temporaries_in(where.directory).size(), 1U);
  if (where.directory != directory.path()) {
    EXPECT_TRUE(temporaries_in(directory.path()).empty());
  }
}

std::string case_name(const killed_case& c) {
  const std::array<const char*, 6> targets{"new_name",      "existing", "link",
                                           "dangling_link", "long_new", "long_existing"};
  const std::array<const char*, 3> moments{"at_start", "mid_run", "near_the_end"};
  return std::string(std::get<0>(c) == std::string("-c") ? "compress_" : "decompress_") +
         targets.at(static_cast<std::size_t>(std::get<1>(c))) + "_" +
         moments.at(static_cast<std::size_t>(std::get<2>(c)));
}

void PrintTo(const killed_case& c, std::ostream* os) {
  *os << case_name(c);
}

INSTANTIATE_TEST_SUITE_P(
    sigkill, killed_run,
    ::testing::Combine(::testing::Values("-c", "-d"),
                       ::testing::Values(target::new_name, target::existing,
                                         target::link_to_existing, target::dangling_link,
                                         target::long_new, target::long_existing),
                       ::testing::Values(moment::at_start, moment::mid_run, moment::near_the_end)),
    [](const auto& info) { return case_name(info.param); });

// Kills spread over a whole run from a file, its last steps included (the flush, the rename):
// the name holds the old bytes, with at most the temporary beside it, or the whole stream,
// with nothing beside it.
TEST(killed_run, at_any_moment_leaves_the_old_bytes_or_the_whole_stream) {
  constexpr int KILLS = 24;
  for (const char* operation : {"-c", "-d"}) {
    SCOPED_TRACE(operation);
    const scratch_directory directory;
    const bytes plain = random_bytes(std::size_t{6} << 20, 22);
    const bytes packed = compress_at_once(plain).output;
    const bool compressing = std::string(operation) == "-c";
    write_file(directory.file("in"), as_text(compressing ? plain : packed));
    const std::string whole = as_text(compressing ? packed : plain);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_program(directory.path(), {operation, "in", "out"}).exit_status, 0);
    const auto run_time = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(read_file(directory.file("out")), whole);
    int kept_whole = 0;
    for (int kill_number = 0; kill_number < KILLS; ++kill_number) {
      write_file(directory.file("out"), OLD);
      for (const std::string& left : temporaries_in(directory.path())) {
        fs::remove(left);
      }
      const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
      const pid_t child = start_program(directory.path(), {operation, "in", "out"},
                                        {STDIN_FILENO, nowhere, STDERR_FILENO});
      close(nowhere);
      std::this_thread::sleep_for(run_time * kill_number * 3 / (2 * KILLS));
      kill(child, SIGKILL);
      wait_for(child);
      const std::optional<std::string> out = read_file(directory.file("out"));
      const std::size_t left = temporaries_in(directory.path()).size();
      if (out == whole) {
        ++kept_whole;
        EXPECT_EQ(left, 0U) << "kill " << kill_number;
      } else {
        EXPECT_EQ(out, OLD) << "kill " << kill_number << ": a cut stream";
        EXPECT_LE(left, 1U) << "kill " << kill_number;
      }
    }
    std::cout << operation << ": " << kept_whole << " of " << KILLS
              << " kills came after the run was kept\n";
  }
}

// Runs the program to its end, its console text discarded; the exit status, or -1.
int run_to_end(const scratch_directory& directory, const std::vector<std::string>& arguments,
               child_rights rights = child_rights::as_test) {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int wait_status = wait_for(
      start_program(directory.path(), arguments, {STDIN_FILENO, nowhere, STDERR_FILENO}, rights));
  close(nowhere);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// A finished run gives the bytes it always gave, under the name it always used; an existing
// output keeps its permissions and owner, and is replaced whole: a reader that had the old
// file open still reads the old bytes.
TEST(finished_run, replaces_a_file_whole_and_keeps_its_mode_and_owner) {
  for (const target kind :
       {target::new_name, target::existing, target::link_to_existing, target::dangling_link}) {
    for (const char* operation : {"-c", "-d"}) {
      SCOPED_TRACE(std::string(operation) + " into target " +
                   std::to_string(static_cast<int>(kind)));
      const scratch_directory directory;
      const output_target where = set_up(directory, kind);
      const bool compressing = std::string(operation) == "-c";
      write_file(directory.file("in"), compressing ? PLAIN : PACKED);
      const std::string path = directory.file(where.file);
      int old_reader = -1;
      if (where.old_there) {
        // Owned by another user where the test may give it away; the group's bits stay.
        if (geteuid() == 0) {
          ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), 0674), 0);
        old_reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      }
      struct stat before {};
      if (where.old_there) {
        before = status_of(path);
      }
      EXPECT_EQ(run_to_end(directory, {operation, "in", "out"}), 0);
      EXPECT_EQ(read_file(path), compressing ? PACKED : PLAIN);
      expect_link_kept(directory, where);
      EXPECT_TRUE(temporaries_in(directory.path()).empty());
      EXPECT_TRUE(temporaries_in(directory.file("sub")).empty());
      const struct stat after = status_of(path);
      if (where.old_there) {
        EXPECT_EQ(after.st_mode & 07777, 0674U);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        char old[32] = {};
        EXPECT_EQ(pread(old_reader, old, sizeof old, 0), static_cast<ssize_t>(OLD.size()));
        EXPECT_EQ(old, OLD);
        close(old_reader);
      }
    }
  }
}

// Where a rename would cut a link or no temporary can be made, the file is written in place,
// as before: the same file, its other name showing the new bytes.
TEST(finished_run, writes_in_place_where_no_rename_can_replace_the_file) {
  const scratch_directory directory;
  write_file(directory.file("in"), PLAIN);
  write_file(directory.file("out"), OLD);
  ASSERT_EQ(link(directory.file("out").c_str(), directory.file("other").c_str()), 0);
  const ino_t linked = status_of(directory.file("out")).st_ino;
  EXPECT_EQ(run_to_end(directory, {"-c", "in", "out"}), 0);
  EXPECT_EQ(status_of(directory.file("out")).st_ino, linked);
  EXPECT_EQ(read_file(directory.file("other")), PACKED);

  // A directory the run may not write in, holding an output it may write.
  fs::create_directory(directory.file("locked"));
  write_file(directory.file("locked/out"), OLD);
  const ino_t locked = status_of(directory.file("locked/out")).st_ino;
  ASSERT_EQ(chmod(directory.file("locked").c_str(), 0555), 0);
  const int status =
      run_to_end(directory, {"-c", "in", "locked/out"}, child_rights::by_permissions);
  EXPECT_EQ(run_to_end(directory, {"-c", "in", "locked/new"}, child_rights::by_permissions), 255)
      << "a new name there cannot be made at all";
  chmod(directory.file("locked").c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(status_of(directory.file("locked/out")).st_ino, locked);
  EXPECT_EQ(read_file(directory.file("locked/out")), PACKED);
  EXPECT_TRUE(temporaries_in(directory.file("locked")).empty());

  // Another user's file in another user's sticky directory (as in /tmp), which only they may
  // rename over; the test needs root to make one.
  if (geteuid() == 0) {
    const std::string shared = directory.file("shared");
    fs::create_directory(shared);
    write_file(shared + "/out", OLD);
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((shared + "/out").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod((shared + "/out").c_str(), 0666), 0);
    const ino_t theirs = status_of(shared + "/out").st_ino;
    EXPECT_EQ(run_to_end(directory, {"-c", "in", "shared/out"}, child_rights::by_permissions), 0);
    EXPECT_EQ(status_of(shared + "/out").st_ino, theirs);
    EXPECT_EQ(read_file(shared + "/out"), PACKED);
    EXPECT_TRUE(temporaries_in(shared).empty());
  }
}

// A run that fails keeps an existing output's old bytes, where it once cut them to nothing. A
// decompression that meets a fault puts what decoded before it in place where the name held
// nothing, for salvage; over a file, the file keeps its old bytes and the reason says so.
TEST(failed_run, keeps_the_old_bytes_or_puts_the_salvage_in_place) {
  struct failing {
    const char* operation;
    const char* input;
    bool existing;
    std::optional<std::string> left;
    std::string reasons;
  };
  const scratch_directory directory;
  fs::create_directory(directory.file("dir"));
  // "ab", then a code that is no entry yet; then one that breaks the stream at its start.
  write_file(directory.file("faulty"), as_text(pack_codes({'a', 'b', 0x300, 'c'})));
  write_file(directory.file("broken"), as_text(pack_codes({RESET_CODE})));
  const std::string not_a_stream = "not a stream of 12-bit LZW codes";
  for (const failing& run :
       {failing{"-c", "dir", true, OLD, "lzw12: dir: Is a directory\n"},
        failing{"-d", "dir", true, OLD, "lzw12: dir: Is a directory\n"},
        failing{"-d", "faulty", true, OLD,
                "lzw12: faulty: " + not_a_stream +
                    "; out keeps its old bytes (decompress into a new name to salvage the 2 "
                    "bytes decoded before the fault)\n"},
        failing{"-d", "broken", true, OLD,
                "lzw12: broken: " + not_a_stream + "; out keeps its old bytes\n"},
        failing{"-d", "faulty", false, "ab", "lzw12: faulty: " + not_a_stream + "\n"}}) {
    SCOPED_TRACE(std::string(run.operation) + " " + run.input + (run.existing ? " over" : ""));
    fs::remove(directory.file("out"));
    if (run.existing) {
      write_file(directory.file("out"), OLD);
    }
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const child_run done = run_with_streams(directory.path(), {run.operation, run.input, "out"},
                                            STDIN_FILENO, nowhere);
    close(nowhere);
    EXPECT_EQ(done.exit_status(), 1);
    EXPECT_EQ(done.standard_error, run.reasons);
    EXPECT_EQ(read_file(directory.file("out")), run.left);
    EXPECT_TRUE(temporaries_in(directory.path()).empty());
  }
}

// A file put under a new output's name while the run goes on is never replaced: the run fails
// and says why.
TEST(finished_run, never_replaces_a_file_that_took_a_new_name_meanwhile) {
  const scratch_directory directory;
  pipe_ends input;
  pipe_ends errors;
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = start_program(directory.path(), {"-c", "/dev/stdin", "out"},
                                    {input.read, nowhere, errors.write});
  close(nowhere);
  input.close_read();
  errors.close_write();
  ASSERT_TRUE(eventually([&] { return temporaries_in(directory.path()).size() == 1; }));
  write_file(directory.file("out"), OLD);
  const bytes plain = random_bytes(1 << 16, 23);
  feed(input.write, plain, plain.size());
  input.close_write();
  EXPECT_EQ(all_from(errors.read), "lzw12: out: File exists\n");
  const int wait_status = wait_for(child);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1);
  EXPECT_EQ(read_file(directory.file("out")), OLD);
  EXPECT_TRUE(temporaries_in(directory.path()).empty());
}

} // namespace
} // namespace lzw12::testing
