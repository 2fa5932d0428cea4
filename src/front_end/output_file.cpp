#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lzw12 {

namespace {

constexpr mode_t READ_WRITE_BITS = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

opened_output open_output(const char* name, std::FILE* input) {
  struct stat input_status {};
  const bool input_regular =
      fstat(fileno(input), &input_status) == 0 && S_ISREG(input_status.st_mode);
  const mode_t new_file_mode =
      input_regular ? (input_status.st_mode & READ_WRITE_BITS) : READ_WRITE_BITS;

  opened_output result;
  struct stat output_status {};
  const int descriptor = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, new_file_mode);
  if (descriptor < 0) {
    // The input named again but not writable is still the input, and said so.
    if (input_regular && stat(name, &output_status) == 0 &&
        same_file(input_status, output_status)) {
      result.outcome = output_opening::is_input;
    }
    return result;
  }
  if (fstat(descriptor, &output_status) != 0) {
    close(descriptor);
    return result;
  }
  if (input_regular && same_file(input_status, output_status)) {
    close(descriptor);
    result.outcome = output_opening::is_input;
    return result;
  }
  result.regular = S_ISREG(output_status.st_mode);
  if (result.regular && ftruncate(descriptor, 0) != 0) {
    close(descriptor);
    return result;
  }
  result.file.reset(fdopen(descriptor, "wb"));
  if (!result.file) {
    close(descriptor);
    return result;
  }
  result.outcome = output_opening::opened;
  return result;
}

} // namespace lzw12
