// interruption: taking back what a run wrote, when it fails or an ending event ends it.
//
// The compressed format has no length, so a cut output cannot be told from a whole one. A run
// takes back only what it wrote: the regular file it wrote is cut back, through its own
// descriptor, to the length it had when the run began to write, and it is removed only when
// the run created it and its path still leads to it. When an ending event (platform.h) ends a
// run, that is done with further events held, and the process then ends by the first of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace lzw12 {

// What a run may take back of its output: the regular file behind `descriptor` is cut back to
// `start_length`, and `created_path` (a temporary, the output's name, or the file that a link
// under that name led to) is removed only if the run created that file and the path still
// leads to it, not through a link. A temporary becomes the file at `final_path` only when the
// run is kept (output_file.h).
struct output_claim {
  int descriptor = -1; // a descriptor of the output's own, kept open for the whole run
  bool regular = false;
  std::uint64_t start_length = 0;
  std::string created_path; // empty when the run created no file
  platform::file_identity identity;
  std::string final_path; // empty when the output is written in place
  bool replacing = false; // whether a file at `final_path` gives way to the temporary
};

// While one lives, ending events wait: the output is created and its claim armed under one,
// so that an event in between finds the claim to take back.
class endings_held {
public:
  endings_held() { platform::hold_ending_events(); }
  ~endings_held() { release(); }
  endings_held(const endings_held&) = delete;
  endings_held& operator=(const endings_held&) = delete;
  endings_held(endings_held&&) = delete;
  endings_held& operator=(endings_held&&) = delete;
  // Lets them through before the end of its life.
  void release() {
    if (holding_) {
      platform::release_ending_events();
      holding_ = false;
    }
  }

private:
  bool holding_ = true;
};

// While one lives, a broken pipe fails console text's writes and ends nothing: text that
// cannot be written never costs the data, whose own pipe keeps ending the run.
class broken_pipes_held {
public:
  broken_pipes_held() { platform::hold_broken_pipes(); }
  ~broken_pipes_held() { platform::release_broken_pipes(); }
  broken_pipes_held(const broken_pipes_held&) = delete;
  broken_pipes_held& operator=(const broken_pipes_held&) = delete;
  broken_pipes_held(broken_pipes_held&&) = delete;
  broken_pipes_held& operator=(broken_pipes_held&&) = delete;
};

// From now on, an ending event takes back what `claim` holds now (a copy is kept, made here
// and not in the handler) before the process ends.
void take_back_on_ending(const output_claim& claim);

// The operation has run: no ending event takes anything back any more.
void keep_output();

// Takes back `claim` now, for a run that failed.
void take_back(const output_claim& claim);

} // namespace lzw12
