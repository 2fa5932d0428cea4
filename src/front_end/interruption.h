// interruption: taking back what a run wrote, when it fails or a signal ends it.
//
// The compressed format has no length, so a cut output cannot be told from a whole one. A run
// takes back only what it wrote: the regular file it wrote is cut back, through its own
// descriptor, to the length it had when the run began to write, and its name is removed only
// when the run created that file and the name still leads to it. When SIGINT, SIGTERM, SIGHUP
// or SIGPIPE ends a run, that is done with the ending signals blocked, and the process then
// ends by the first of them. A signal that was ignored when the command started stays ignored.
#pragma once

#include "output_file.h"

namespace lzw12 {

// From now on, an ending signal takes back `claim` (which must outlive keep_output) before
// the process ends.
void take_back_on_signal(const output_claim& claim);

// The operation has run: no signal takes anything back any more.
void keep_output();

// Takes back `claim` now, for a run that failed.
void take_back(const output_claim& claim);

} // namespace lzw12
