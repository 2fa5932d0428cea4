#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

#include "run_settings.h"

namespace lzw12 {

namespace {

constexpr mode_t READ_WRITE_BITS = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Links followed before the search for the file a name leads to gives up, as the system's own
// limit on links in a path does.
constexpr int MOST_LINKS_FOLLOWED = 40;

// The path of the file `name` leads to through symbolic links: `name` itself when it is no
// link. Through a link that leads nowhere, that is where a file opened for writing is created.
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

// Opens `name` for writing, creating the file it leads to if that does not exist; a file this
// open created has its path in `created_path`.
int open_or_create(const char* name, mode_t new_file_mode, std::string& created_path,
                   endings_held& held) {
  std::string path = link_target(name);
  const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
  if (made >= 0) {
    created_path = std::move(path);
    return made;
  }
  if (errno != EEXIST) {
    return made;
  }
  held.release();
  return open(name, O_WRONLY | O_CREAT | O_CLOEXEC, new_file_mode);
}

} // namespace

bool names_descriptor(const char* name, int descriptor) {
  struct stat named {};
  struct stat open_file {};
  const bool found = std::string_view(name) == STANDARD_STREAM_NAME
                         ? fstat(STDOUT_FILENO, &named) == 0
                         : stat(name, &named) == 0;
  return found && fstat(descriptor, &open_file) == 0 && same_file(named, open_file);
}

opened_output open_output(const char* name, std::FILE* input, endings_held& held) {
  struct stat input_status {};
  const bool input_regular =
      fstat(fileno(input), &input_status) == 0 && S_ISREG(input_status.st_mode);
  const mode_t new_file_mode =
      input_regular ? (input_status.st_mode & READ_WRITE_BITS) : READ_WRITE_BITS;

  opened_output result;
  output_claim& claim = result.claim;
  const bool shared = names_descriptor(name, STDOUT_FILENO);
  const int descriptor = shared ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                : open_or_create(name, new_file_mode, claim.created_path, held);
  struct stat output_status {};
  if (descriptor < 0 || fstat(descriptor, &output_status) != 0) {
    result.error = errno;
    // The input named again but not writable is still the input, and said so.
    if (descriptor < 0 && input_regular && stat(name, &output_status) == 0 &&
        same_file(input_status, output_status)) {
      result.outcome = output_opening::is_input;
    }
    if (descriptor >= 0) {
      close(descriptor);
    }
    return result;
  }
  if (input_regular && same_file(input_status, output_status)) {
    close(descriptor);
    result.outcome = output_opening::is_input;
    return result;
  }
  claim.regular = S_ISREG(output_status.st_mode);
  claim.device = output_status.st_dev;
  claim.inode = output_status.st_ino;
  if (claim.regular && !shared && claim.created_path.empty() && ftruncate(descriptor, 0) != 0) {
    result.error = errno;
    close(descriptor);
    return result;
  }
  // Standard output as the shell opened it keeps what it held: `>>` appends.
  claim.start_length = claim.regular && shared ? output_status.st_size : 0;
  claim.descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  result.file.reset(fdopen(descriptor, "wb"));
  if (!result.file || claim.descriptor < 0) {
    result.error = errno;
    if (!result.file) {
      close(descriptor);
    }
    result.file.reset();
    if (claim.descriptor >= 0) {
      close(claim.descriptor);
      claim.descriptor = -1;
    }
    return result;
  }
  result.outcome = output_opening::opened;
  return result;
}

} // namespace lzw12
