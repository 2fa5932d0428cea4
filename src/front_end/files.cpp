/*
 * Opens inputs and ties each descriptor to one owner, which moves can pass on and whose end closes
 * it.
 */
#include "files.h"

#include <string>
#include <utility>

#include "run_settings.h"

namespace lzw12 {

// A descriptor below 0 skips the status call, so errno from a failed open survives.
input_file::input_file(int descriptor)
    : descriptor_(descriptor),
      status_(descriptor >= 0 ? platform::status_of(descriptor) : std::nullopt) {}

input_file::~input_file() {
  if (descriptor_ >= 0) {
    platform::close_descriptor(descriptor_);
  }
}

input_file::input_file(input_file&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), status_(other.status_) {}

input_file& input_file::operator=(input_file&& other) noexcept {
  // Moving onto itself would close the descriptor and then keep its number.
  if (this != &other) {
    if (descriptor_ >= 0) {
      platform::close_descriptor(descriptor_);
    }
    descriptor_ = std::exchange(other.descriptor_, -1);
    status_ = other.status_;
  }
  return *this;
}

input_file open_input(const std::string& name) {
  // Closing the duplicate leaves descriptor 0 open.
  return input_file(name == STANDARD_STREAM_NAME ? platform::duplicate(platform::STANDARD_INPUT)
                                                 : platform::open_for_reading(name.c_str()));
}

} // namespace lzw12
