// interruption: taking back what a run wrote, when it fails or a signal ends it.
//
// The compressed format has no length, so a cut output cannot be told from a whole one. A run
// takes back only what it wrote: the regular file it wrote is cut back, through its own
// descriptor, to the length it had when the run began to write, and it is removed only when
// the run created it and its path still leads to it. When SIGINT, SIGTERM, SIGHUP
// or SIGPIPE ends a run, that is done with the ending signals blocked, and the process then
// ends by the first of them. A signal that was ignored when the command started stays ignored.
#pragma once

#include <csignal>
#include <sys/types.h>

#include <string>

namespace lzw12 {

// What a run may take back of its output: the regular file behind `descriptor` is cut back to
// `start_length`, and `created_path` (the output's name, or the file that a link under that
// name led to) is removed only if the run created that file and the path still leads to it,
// not through a link.
struct output_claim {
  int descriptor = -1; // a descriptor of the output's own, kept open for the whole run
  bool regular = false;
  off_t start_length = 0;
  std::string created_path; // empty when the run created no file
  dev_t device = 0;
  ino_t inode = 0;
};

// While one lives, the ending signals wait: the output is created and its claim armed under
// one, so that a signal in between finds the claim to take back.
class endings_held {
public:
  endings_held();
  ~endings_held();
  endings_held(const endings_held&) = delete;
  endings_held& operator=(const endings_held&) = delete;
  endings_held(endings_held&&) = delete;
  endings_held& operator=(endings_held&&) = delete;
  // Lets them through before the end of its life.
  void release();

private:
  sigset_t before_{};
  bool holding_ = true;
};

// From now on, an ending signal takes back `claim` (which must outlive keep_output) before
// the process ends.
void take_back_on_signal(const output_claim& claim);

// The operation has run: no signal takes anything back any more.
void keep_output();

// Takes back `claim` now, for a run that failed.
void take_back(const output_claim& claim);

} // namespace lzw12
