// interruption: what the command does when a signal ends it in the middle of an operation.
//
// The compressed format has no length, so a cut output cannot be told from a whole one: an
// output that this run created or truncated is removed when SIGINT, SIGTERM, SIGHUP or SIGPIPE
// ends the run, and the process then ends by that same signal. A signal that was ignored when
// the command started stays ignored.
#pragma once

namespace lzw12 {

// From now on, such a signal removes the file `name` (which must outlive the next call of
// keep_output) before the process ends.
void remove_output_on_signal(const char* name);

// The operation has run: its output stays, whatever ends the process later.
void keep_output();

} // namespace lzw12
