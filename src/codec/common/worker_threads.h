// worker_threads: the threads a parallel form asks for, and work items shared out among threads
// that run only for one call, the calling thread among them (the parallel decoder's). The
// parallel encoder keeps threads of its own for a stream; nothing else starts a thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace lzw12 {

// The threads a call asks for: `asked`, or one per processor for 0.
inline unsigned threads_for(unsigned asked) {
  return asked != 0 ? asked : std::max(1U, std::thread::hardware_concurrency());
}

// Runs `job(worker, item)` for each item below `items`, on up to `threads` workers numbered
// from 0 (this thread), each taking the next item as it finishes one. Where threads cannot be
// started, fewer do the work. False where a job ran out of memory; the items left are dropped.
template <typename Job> bool on_worker_threads(unsigned threads, std::size_t items, Job job) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> out_of_memory{false};
  const auto work = [&](std::size_t worker) {
    try {
      for (std::size_t item = next++; item < items && !out_of_memory; item = next++) {
        job(worker, item);
      }
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  };
  const std::size_t helpers = std::min<std::size_t>(threads, items) - (items > 0 ? 1 : 0);
  std::vector<std::thread> running;
  try {
    running.reserve(helpers);
    for (std::size_t worker = 1; worker <= helpers; ++worker) {
      running.emplace_back(work, worker);
    }
  } catch (const std::bad_alloc&) {
    // Fewer threads than asked: those that started, and this one, do the work.
  } catch (const std::system_error&) {
    // The same.
  }
  work(0);
  for (std::thread& helper : running) {
    helper.join();
  }
  return !out_of_memory;
}

} // namespace lzw12
