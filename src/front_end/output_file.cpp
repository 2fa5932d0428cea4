#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "run_settings.h"

namespace lzw12 {

namespace {

constexpr mode_t READ_WRITE_BITS = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Opens `name` for writing, creating it if it does not exist; says whether this open created
// the file under that name. Through a link that leads nowhere, the link's target is created,
// but not the name.
int open_or_create(const char* name, mode_t new_file_mode, bool& created) {
  const int made = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
  created = made >= 0;
  if (made >= 0 || errno != EEXIST) {
    return made;
  }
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

opened_output open_output(const char* name, std::FILE* input) {
  struct stat input_status {};
  const bool input_regular =
      fstat(fileno(input), &input_status) == 0 && S_ISREG(input_status.st_mode);
  const mode_t new_file_mode =
      input_regular ? (input_status.st_mode & READ_WRITE_BITS) : READ_WRITE_BITS;

  opened_output result;
  output_claim& claim = result.claim;
  claim.name = name;
  const bool shared = names_descriptor(name, STDOUT_FILENO);
  const int descriptor = shared ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                : open_or_create(name, new_file_mode, claim.created);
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
  if (claim.regular && !shared && !claim.created && ftruncate(descriptor, 0) != 0) {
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
