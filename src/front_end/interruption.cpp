#include "interruption.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

namespace lzw12 {

namespace {

constexpr std::array ENDING_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Shared with the signal handler, so it is set before `armed` and read only after it.
output_claim claim_to_take_back; // NOLINT(*-avoid-non-const-global-variables)
std::atomic<bool> armed{false};  // NOLINT(*-avoid-non-const-global-variables)
static_assert(std::atomic<bool>::is_always_lock_free);

// Calls only what a signal handler may.
void take_back_now(const output_claim& claim) {
  if (claim.regular) {
    [[maybe_unused]] const int cut = ftruncate(claim.descriptor, claim.start_length);
  }
  const char* const path = claim.created_path.c_str();
  struct stat named {};
  if (!claim.created_path.empty() && lstat(path, &named) == 0 && !S_ISLNK(named.st_mode) &&
      named.st_dev == claim.device && named.st_ino == claim.inode) {
    unlink(path);
  }
}

// Runs with every ending signal blocked (the action's mask), so a second one cannot cut the
// cleanup short; then only this one is let through, with its default action, which ends the
// process by it.
extern "C" void take_back_and_end(int signal_number) {
  if (armed.exchange(false)) {
    take_back_now(claim_to_take_back);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, signal_number);
  sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
  raise(signal_number);
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : ENDING_SIGNALS) {
    sigaddset(&set, signal_number);
  }
  return set;
}

} // namespace

endings_held::endings_held() {
  const sigset_t ending = ending_signal_set();
  sigprocmask(SIG_BLOCK, &ending, &before_);
}

endings_held::~endings_held() {
  release();
}

void endings_held::release() {
  if (holding_) {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
    holding_ = false;
  }
}

void take_back_on_signal(const output_claim& claim) {
  claim_to_take_back = claim;
  armed.store(true);
  struct sigaction action {};
  action.sa_handler = take_back_and_end;
  action.sa_mask = ending_signal_set();
  for (const int signal_number : ENDING_SIGNALS) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  }
}

void keep_output() {
  armed.store(false);
}

void take_back(const output_claim& claim) {
  armed.store(false);
  take_back_now(claim);
}

} // namespace lzw12
