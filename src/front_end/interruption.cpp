#include "interruption.h"

#include <atomic>

namespace lzw12 {

namespace {

// Shared with the ending event's cleanup, so it is set before `armed` and read only after it.
output_claim claim_to_take_back; // NOLINT(*-avoid-non-const-global-variables)
std::atomic<bool> armed{false};  // NOLINT(*-avoid-non-const-global-variables)
static_assert(std::atomic<bool>::is_always_lock_free);

// Calls only what may run as an ending event ends the process.
void take_back_now(const output_claim& claim) {
  if (claim.regular) {
    [[maybe_unused]] const bool cut = platform::cut_back(claim.descriptor, claim.start_length);
  }
  if (!claim.created_path.empty()) {
    platform::remove_if_still(claim.created_path.c_str(), claim.identity);
  }
}

void take_back_if_armed() {
  if (armed.exchange(false)) {
    take_back_now(claim_to_take_back);
  }
}

} // namespace

void take_back_on_ending(const output_claim& claim) {
  claim_to_take_back = claim;
  armed.store(true);
  platform::on_ending_event(take_back_if_armed);
}

void keep_output() {
  armed.store(false);
}

void take_back(const output_claim& claim) {
  armed.store(false);
  take_back_now(claim);
}

} // namespace lzw12
