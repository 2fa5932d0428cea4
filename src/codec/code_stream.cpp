#include "codec/code_stream.h"

namespace lzw12 {

void code_writer::drain() {
  // A short write leaves the stream's error flag set; WRITER_FLUSH reports it.
  std::fwrite(buffer_.data(), 1, filled_, output_);
  filled_ = 0;
}

status code_writer::control(code value) {
  switch (value) {
  case WRITER_FLUSH:
    if (pending_ > 0) {
      put_byte(static_cast<std::uint8_t>(accumulator_));
    }
    accumulator_ = 0;
    pending_ = 0;
    drain();
    return (std::fflush(output_) == 0 && std::ferror(output_) == 0) ? STATUS_OK : STATUS_FAILED;
  case WRITER_RESET:
    accumulator_ = 0;
    pending_ = 0;
    return STATUS_OK;
  default:
    return STATUS_FAILED;
  }
}

bool code_reader::refill() {
  if (failed_) {
    return false;
  }
  const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), input_);
  if (got == 0) {
    failed_ = std::ferror(input_) != 0;
    return false;
  }
  next_ = buffer_.data();
  end_ = next_ + got;
  return true;
}

} // namespace lzw12
