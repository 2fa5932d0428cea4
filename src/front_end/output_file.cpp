#include "output_file.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform.h"
#include "run_settings.h"

namespace lzw12 {

namespace {

// Opens `name` for writing, creating the file it leads to if that does not exist; a file this
// open created has its path in `created_path`.
int open_or_create(const char* name, std::uint32_t read_write, std::string& created_path,
                   endings_held& held) {
  std::string path = platform::link_target(name);
  const int made = platform::create_new(path.c_str(), read_write);
  if (made >= 0) {
    created_path = std::move(path);
    return made;
  }
  if (errno != EEXIST) {
    return made;
  }
  held.release();
  return platform::open_for_writing(name, read_write);
}

} // namespace

bool names_descriptor(const char* name, int descriptor) {
  const bool dash = std::string_view(name) == STANDARD_STREAM_NAME;
  // `-` is standard output even where the system can tell nothing of it, and never a file.
  if (dash && descriptor == platform::STANDARD_OUTPUT) {
    return true;
  }
  const std::optional<platform::file_status> named =
      dash ? platform::status_of(platform::STANDARD_OUTPUT) : platform::status_of(name);
  const std::optional<platform::file_status> open_file = platform::status_of(descriptor);
  return named && open_file && named->identity == open_file->identity;
}

opened_output open_output(const char* name, const input_file& input, endings_held& held) {
  const std::uint32_t read_write =
      input.regular() ? input.status()->read_write : platform::EVERYONE_READ_WRITE;
  const auto is_the_input = [&](const std::optional<platform::file_status>& status) {
    return input.regular() && status && status->identity == input.status()->identity;
  };

  opened_output result;
  output_claim& claim = result.claim;
  const bool shared = names_descriptor(name, platform::STANDARD_OUTPUT);
  const int descriptor = shared ? platform::duplicate(platform::STANDARD_OUTPUT)
                                : open_or_create(name, read_write, claim.created_path, held);
  const std::optional<platform::file_status> output_status =
      descriptor >= 0 ? platform::status_of(descriptor) : std::nullopt;
  if (!output_status) {
    result.error = errno;
    // The input named again but not writable is still the input, and said so.
    if (descriptor < 0 && is_the_input(platform::status_of(name))) {
      result.outcome = output_opening::is_input;
    }
    if (descriptor >= 0) {
      platform::close_descriptor(descriptor);
    }
    return result;
  }
  if (is_the_input(output_status)) {
    platform::close_descriptor(descriptor);
    result.outcome = output_opening::is_input;
    return result;
  }
  claim.regular = output_status->kind == platform::file_kind::regular;
  claim.identity = output_status->identity;
  if (claim.regular && !shared && claim.created_path.empty() &&
      !platform::cut_back(descriptor, 0)) {
    result.error = errno;
    platform::close_descriptor(descriptor);
    return result;
  }
  // Standard output as the shell opened it keeps what it held: `>>` appends.
  claim.start_length = claim.regular && shared ? output_status->size : 0;
  claim.descriptor = platform::duplicate(descriptor);
  result.file.reset(platform::stream_over(descriptor, "wb"));
  if (!result.file || claim.descriptor < 0) {
    result.error = errno;
    if (!result.file) {
      platform::close_descriptor(descriptor);
    }
    result.file.reset();
    if (claim.descriptor >= 0) {
      platform::close_descriptor(claim.descriptor);
      claim.descriptor = -1;
    }
    return result;
  }
  result.outcome = output_opening::opened;
  return result;
}

} // namespace lzw12
