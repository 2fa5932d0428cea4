// progress_meter: the running kilobyte count that both directions show while they work.
#pragma once

#include <cstdint>
#include <cstdio>

namespace lzw12 {

// Prints "%10d Kb <action>..." followed by carriage returns and no line break, so each line
// overwrites the one before it on a terminal. A null console shows nothing.
class progress_meter {
public:
  progress_meter(std::FILE* console, const char* action) : console_(console), action_(action) {}

  // Shows every count after the last one shown, up to and including `kilobytes`.
  void show_up_to(std::uint64_t kilobytes);

  [[nodiscard]] std::uint64_t shown() const { return shown_; }

private:
  std::FILE* console_;
  const char* action_;
  std::uint64_t shown_ = 0;
};

} // namespace lzw12
