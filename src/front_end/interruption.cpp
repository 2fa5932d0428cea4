#include "interruption.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

namespace lzw12 {

namespace {

constexpr std::array ENDING_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Shared with the signal handler, so it is a lock-free atomic at file scope and nothing else.
std::atomic<const char*> output_to_remove{nullptr}; // NOLINT(*-avoid-non-const-global-variables)
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void remove_output_and_end(int signal_number) {
  const char* const name = output_to_remove.exchange(nullptr);
  if (name != nullptr) {
    unlink(name);
  }
  // The handler was reset to the default on entry, so this ends the process by the signal.
  raise(signal_number);
}

} // namespace

void remove_output_on_signal(const char* name) {
  output_to_remove.store(name);
  for (const int signal_number : ENDING_SIGNALS) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = remove_output_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

void keep_output() {
  output_to_remove.store(nullptr);
}

} // namespace lzw12
