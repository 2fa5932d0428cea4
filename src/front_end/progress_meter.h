// progress_meter: the running kilobyte count that both directions show while they work.
#pragma once

#include <cstdint>
#include <cstdio>

namespace lzw12 {

// Prints "%10d Kb <action>..." followed by carriage returns and no line break, so each line
// overwrites the one before it on a terminal. The count is right-aligned in ten columns.
void print_progress_line(std::FILE* console, const char* action, std::uint64_t kilobytes);

// Counts the lines shown; a null console shows nothing.
class progress_meter {
public:
  progress_meter(std::FILE* console, const char* action) : console_(console), action_(action) {}

  // Shows every count after the last one shown, up to and including `kilobytes`, handing the
  // lines to the console in as few writes as fit a small buffer: on a terminal, where nothing
  // is buffered, each write is a system call.
  void show_up_to(std::uint64_t kilobytes);

private:
  std::FILE* console_;
  const char* action_;
  std::uint64_t shown_ = 0;
};

} // namespace lzw12
