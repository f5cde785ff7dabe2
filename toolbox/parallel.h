// Independent tasks on the machine's cores. A caller gives each task its own result to write, so
// what it computes is the same however many threads run the tasks; a program without threads
// (the page's) runs them one after another.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

// The threads RunEach uses at most.
inline size_t Workers() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 1;
#else
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

// task(k) for every k below count, on up to Workers() threads (this one among them). The first
// exception a task throws is thrown here once every thread has stopped; a thread that cannot be
// started leaves its share to the others.
template <typename Task>
void RunEach(size_t count, const Task& task) {
  const size_t workers = std::min(count, Workers());
  if (workers <= 1) {
    for (size_t k = 0; k < count; ++k) task(k);
    return;
  }
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures(workers);
  const auto work = [&](size_t worker) {
    try {
      for (size_t k; (k = next++) < count;) task(k);
    } catch (...) {
      failures[worker] = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> threads;
  try {
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work, t);
  } catch (...) {
  }
  work(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}
