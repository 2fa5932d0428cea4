#include "standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace lzw12 {

namespace {

// Whether `name` leads to the file on `descriptor` through the descriptor itself, as the
// system's links to a process's descriptors do: the name is found while the descriptor is
// open and not while it is closed. The descriptor is closed only for that look, and its file
// comes back under the same number.
bool reaches_through(const char* name, int descriptor) {
  struct stat found {};
  if (stat(name, &found) != 0) {
    return false;
  }
  const int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (kept < 0) {
    return false;
  }
  close(descriptor);
  const bool found_without = stat(name, &found) == 0;
  dup2(kept, descriptor);
  close(kept);
  return !found_without;
}

} // namespace

closed_standard_streams open_missing_standard_streams() {
  closed_standard_streams closed{};
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number is taken, which is this one: the lower ones are open by now.
      open("/dev/null", O_RDWR);
      closed.at(static_cast<std::size_t>(descriptor)) = true;
    }
  }
  return closed;
}

bool reaches_closed_stream(const char* name, const closed_standard_streams& closed) {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (closed.at(static_cast<std::size_t>(descriptor)) && reaches_through(name, descriptor)) {
      return true;
    }
  }
  return false;
}

} // namespace lzw12
