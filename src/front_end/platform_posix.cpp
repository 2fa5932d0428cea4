// The POSIX side of the platform seam.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"

namespace lzw12::platform {

namespace {

constexpr mode_t READ_WRITE_BITS = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
// Links followed before the search for the file a name leads to gives up, as the system's own
// limit on links in a path does.
constexpr int MOST_LINKS_FOLLOWED = 40;
constexpr std::array ENDING_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

file_status status_from(const struct stat& status, bool terminal) {
  file_status result;
  if (S_ISREG(status.st_mode)) {
    result.kind = file_kind::regular;
  } else if (terminal) {
    result.kind = file_kind::terminal;
  } else if (S_ISCHR(status.st_mode)) {
    result.kind = file_kind::keeps_nothing; // a device such as /dev/null
  }
  result.identity = {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
  result.size = static_cast<std::uint64_t>(status.st_size);
  constexpr std::int64_t NANOSECONDS = 1000000000;
  result.modified =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * NANOSECONDS + status.st_mtim.tv_nsec;
  result.read_write = static_cast<std::uint32_t>(status.st_mode & READ_WRITE_BITS);
  return result;
}

// Whether `name` leads to the file on `descriptor` through the descriptor itself, as the
// system's links to a process's descriptors do: the name is found while the descriptor is
// open and not while it is closed. The descriptor is closed only for that look, and its file
// comes back under the same number.
bool reaches_through(const char* name, int descriptor) {
  struct stat found {};
  if (stat(name, &found) != 0) {
    return false;
  }
  const int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, STANDARD_ERROR + 1);
  if (kept < 0) {
    return false;
  }
  close(descriptor);
  const bool found_without = stat(name, &found) == 0;
  dup2(kept, descriptor);
  close(kept);
  return !found_without;
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : ENDING_SIGNALS) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Set once, before the handlers that read them are installed.
void (*ending_cleanup)() = nullptr;   // NOLINT(*-avoid-non-const-global-variables)
sigset_t mask_before_hold;            // NOLINT(*-avoid-non-const-global-variables)
sigset_t mask_before_pipes_held;      // NOLINT(*-avoid-non-const-global-variables)
bool pipe_signal_was_pending = false; // NOLINT(*-avoid-non-const-global-variables)

sigset_t broken_pipe_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool broken_pipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// Runs with every ending signal blocked (the action's mask), so a second one cannot cut the
// cleanup short; then only this one is let through, with its default action, which ends the
// process by it.
extern "C" void end_by_signal(int signal_number) {
  ending_cleanup();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, signal_number);
  sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
  raise(signal_number);
}

// Whether the file on `descriptor` is one the system makes as it is read.
bool made_as_read(int descriptor) {
#if defined(__linux__)
  struct statfs system {};
  return fstatfs(descriptor, &system) == 0 &&
         (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
#else
  static_cast<void>(descriptor);
  return false;
#endif
}

// The directory that holds `path`.
std::string directory_of(std::string_view path) {
  const std::size_t end = path.rfind('/');
  return end == std::string_view::npos ? "." : std::string(path.substr(0, end == 0 ? 1 : end));
}

} // namespace

std::optional<file_status> status_of(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    return std::nullopt;
  }
  file_status result = status_from(status, isatty(descriptor) != 0);
  result.size_is_content = !(S_ISREG(status.st_mode) && made_as_read(descriptor));
  return result;
}

std::optional<file_status> status_of(const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0) {
    return std::nullopt;
  }
  return status_from(status, false);
}

closed_standard_streams open_missing_standard_streams() {
  closed_standard_streams closed{};
  for (int descriptor = STANDARD_INPUT; descriptor <= STANDARD_ERROR; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number is taken, which is this one: the lower ones are open by now.
      open("/dev/null", O_RDWR);
      closed.at(static_cast<std::size_t>(descriptor)) = true;
    }
  }
  return closed;
}

void use_utf8_console() {}

void take_answers_as_they_come() {}

bool reaches_closed_stream(const char* name, const closed_standard_streams& closed) {
  for (int descriptor = STANDARD_INPUT; descriptor <= STANDARD_ERROR; ++descriptor) {
    if (closed.at(static_cast<std::size_t>(descriptor)) && reaches_through(name, descriptor)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> arguments(int count, char** given) {
  return {given, given + count};
}

bool is_terminal(int descriptor) {
  return isatty(descriptor) != 0;
}

int duplicate(int descriptor) {
  return fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

void close_descriptor(int descriptor) {
  close(descriptor);
}

std::FILE* stream_over(int descriptor, const char* mode) {
  return fdopen(descriptor, mode);
}

void widen_if_pipe(int descriptor, std::size_t bytes) {
#if defined(F_SETPIPE_SZ)
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode)) {
    // Refused beyond the system's limit for a user: the pipe stays as it was.
    [[maybe_unused]] const int size = fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(bytes));
  }
#else
  static_cast<void>(descriptor);
  static_cast<void>(bytes);
#endif
}

int open_for_reading(const char* name) {
  return open(name, O_RDONLY | O_CLOEXEC);
}

std::ptrdiff_t read_some(int descriptor, std::span<std::byte> block) {
  for (;;) {
    const ssize_t got = read(descriptor, block.data(), block.size());
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

std::int64_t position(int descriptor) {
  return lseek(descriptor, 0, SEEK_CUR);
}

std::string link_target(const char* name) {
  std::string path = name;
  for (int followed = 0; followed < MOST_LINKS_FOLLOWED; ++followed) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      return path;
    }
    target.resize(static_cast<std::size_t>(length));
    // A relative target is found from the link's own directory.
    const std::size_t directory_end = path.rfind('/');
    if (target.starts_with('/') || directory_end == std::string::npos) {
      path = std::move(target);
    } else {
      path.resize(directory_end + 1);
      path += target;
    }
  }
  return path;
}

int create_new(const char* path, std::uint32_t read_write) {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
              static_cast<mode_t>(read_write) & READ_WRITE_BITS);
}

int open_for_writing(const char* name, std::uint32_t read_write) {
  return open(name, O_WRONLY | O_CREAT | O_CLOEXEC,
              static_cast<mode_t>(read_write) & READ_WRITE_BITS);
}

output_place place_of(const char* path) {
  struct stat status {};
  if (lstat(path, &status) != 0) {
    return errno == ENOENT ? output_place::absent : output_place::other;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    return output_place::other;
  }
  // In a sticky directory (/tmp) only the file's or the directory's owner may rename over it.
  struct stat directory {};
  const bool sticky = stat(directory_of(path).c_str(), &directory) == 0 &&
                      (directory.st_mode & S_ISVTX) != 0 && status.st_uid != geteuid() &&
                      directory.st_uid != geteuid();
  return sticky ? output_place::other : output_place::plain_file;
}

int open_existing(const char* path) {
  return open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int create_temporary(const char* path, std::uint32_t read_write, int like) {
  if (like < 0) {
    return create_new(path, read_write);
  }
  struct stat model {};
  if (fstat(like, &model) != 0) {
    return -1;
  }
  const int made = create_new(path, S_IRUSR | S_IWUSR);
  if (made < 0) {
    return made;
  }
  // The group's permissions only once the file is the group's: set while it is still the
  // process's own file, then given away where the process may.
  const mode_t permissions = model.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  if (fchmod(made, permissions & ~static_cast<mode_t>(S_IRWXG)) != 0) {
    const int error = errno;
    close(made);
    unlink(path);
    errno = error;
    return -1;
  }
  struct stat got {};
  constexpr auto SAME_OWNER = static_cast<uid_t>(-1);
  if (fchown(made, model.st_uid, model.st_gid) == 0 ||
      fchown(made, SAME_OWNER, model.st_gid) == 0 ||
      (fstat(made, &got) == 0 && got.st_gid == model.st_gid)) {
    // Refused where the file is no longer the process's to change: it stays without them.
    [[maybe_unused]] const int grouped = fchmod(made, permissions);
  }
  return made;
}

bool flush_to_disk(int descriptor) {
  return fsync(descriptor) == 0;
}

void start_writing_to_disk(int descriptor) {
#if defined(__linux__)
  // A pipe or a device refuses it (ESPIPE, EINVAL), and a failure here only leaves the work to
  // the flush, which says whether the data reached the disk.
  const int saved = errno;
  [[maybe_unused]] const int started = sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
  errno = saved;
#else
  static_cast<void>(descriptor);
#endif
}

bool move_into_place(const char* temporary, const char* path, bool replacing) {
  if (replacing) {
    return rename(temporary, path) == 0;
  }
#if defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
#endif
  // A file system that cannot rename without replacing: a second link claims the name.
  if (link(temporary, path) == 0) {
    unlink(temporary);
    return true;
  }
  if (errno == EEXIST) {
    return false;
  }
  // Nor make a second link (FAT): the name is checked just before the rename.
  struct stat there {};
  if (lstat(path, &there) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(temporary, path) == 0;
}

void flush_directory_of(const char* path) {
  const int opened = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened >= 0) {
    // Some file systems cannot flush a directory (EINVAL); the rename is made all the same.
    [[maybe_unused]] const int flushed = fsync(opened);
    close(opened);
  }
}

bool copy_attributes(int output, int input) {
  struct stat model {};
  if (fstat(input, &model) != 0) {
    return false;
  }
  // The owner first, where the process may give it away, then the bits, which a change of
  // owner can clear; the times last.
  [[maybe_unused]] const int owned = fchown(output, model.st_uid, model.st_gid);
  [[maybe_unused]] const int moded = fchmod(output, model.st_mode & 07777);
  const std::array<timespec, 2> times{model.st_atim, model.st_mtim};
  return futimens(output, times.data()) == 0;
}

bool remove_file(const char* path) {
  return unlink(path) == 0;
}

int open_null_device() {
  return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool is_directory(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::vector<std::string>> directory_entries(const char* path) {
  DIR* const directory = opendir(path);
  if (directory == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name(std::data(entry->d_name));
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  closedir(directory);
  return names;
}

bool cut_back(int descriptor, std::uint64_t length) {
  return ftruncate(descriptor, static_cast<off_t>(length)) == 0;
}

void remove_if_still(const char* path, const file_identity& identity) {
  struct stat named {};
  if (lstat(path, &named) == 0 && !S_ISLNK(named.st_mode) &&
      static_cast<std::uint64_t>(named.st_dev) == identity.volume &&
      static_cast<std::uint64_t>(named.st_ino) == identity.index) {
    unlink(path);
  }
}

void on_ending_event(void (*cleanup)()) {
  ending_cleanup = cleanup;
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  action.sa_mask = ending_signal_set();
  for (const int signal_number : ENDING_SIGNALS) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  }
}

void hold_ending_events() {
  const sigset_t ending = ending_signal_set();
  sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void release_ending_events() {
  sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void hold_broken_pipes() {
  const sigset_t broken_pipe = broken_pipe_set();
  sigprocmask(SIG_BLOCK, &broken_pipe, &mask_before_pipes_held);
  pipe_signal_was_pending = broken_pipe_pending();
}

void release_broken_pipes() {
  // A signal that was waiting before the hold is not the hold's to forget.
  if (!pipe_signal_was_pending && broken_pipe_pending()) {
    const sigset_t broken_pipe = broken_pipe_set();
    const timespec at_once{};
    sigtimedwait(&broken_pipe, nullptr, &at_once);
  }
  sigprocmask(SIG_SETMASK, &mask_before_pipes_held, nullptr);
}

int exit_code(int status) {
  return status;
}

} // namespace lzw12::platform
