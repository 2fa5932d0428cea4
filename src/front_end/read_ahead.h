// read_ahead: reads an input on a thread of its own, a few pieces ahead of the caller, so that
// the copying of each read overlaps the codec's work on the piece before. The caller sees the
// same bytes in the same order as if it read them itself.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <thread>

namespace lzw12 {

class read_ahead {
public:
  // Reads what remains of `input` through its descriptor, which the caller must not read
  // from until this object is gone; nothing may have been read through `input` itself.
  // Each piece is one read of at most `piece_bytes`. Where no thread can be started the
  // reads happen in next() instead.
  read_ahead(std::FILE* input, std::size_t piece_bytes);
  ~read_ahead();
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;
  read_ahead(read_ahead&&) = delete;
  read_ahead& operator=(read_ahead&&) = delete;

  // The next bytes of the input, valid until the next call: empty at its end, or once a read
  // has failed; without `wait`, also empty when the next read has not come back yet.
  [[nodiscard]] std::span<const std::byte> next(bool wait = true);
  // Whether everything has been read (or a read failed) and taken.
  [[nodiscard]] bool at_end() const;
  // Whether a read failed; known once next() has returned empty.
  [[nodiscard]] bool failed() const;

  struct reading; // what the reading thread shares with this object

private:
  std::shared_ptr<reading> reading_;
  std::thread thread_;
  bool holding_ = false; // a piece from next() is in the caller's hands
};

} // namespace lzw12
