#include "codec/code_stream.h"

namespace lzw12 {

void code_writer::drain() {
  const auto filled = static_cast<std::size_t>(cursor_.next_ - buffer_.data());
  // A short write leaves the stream's error flag set; WRITER_FLUSH reports it.
  std::fwrite(buffer_.data(), 1, filled, output_);
  // The partial byte is kept in the accumulator, so nothing needs moving.
  cursor_.next_ = buffer_.data();
}

status code_writer::control(code value) {
  switch (value) {
  case WRITER_FLUSH: {
    // Pad the last partial byte to a whole one; its top bits are already zero.
    code_cursor cursor = start_batch(1);
    cursor.append(0, (8 - cursor.pending_) & 7);
    end_batch(cursor);
    drain();
    return (std::fflush(output_) == 0 && std::ferror(output_) == 0) ? STATUS_OK : STATUS_FAILED;
  }
  case WRITER_RESET:
    cursor_.accumulator_ = 0;
    cursor_.pending_ = 0;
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
