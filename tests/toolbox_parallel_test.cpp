#include "toolbox/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(RunEach, RunsEveryTaskOnceWhateverItsCount) {
  for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(1000)}) {
    std::vector<std::atomic<int>> runs(count);
    RunEach(count, [&](size_t k) { ++runs[k]; });
    for (size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k], 1) << "task " << k << " of " << count;
  }
}

TEST(RunEach, AFailingTaskFailsTheCallOnceAllThreadsStop) {
  std::atomic<int> running{0};
  const auto task = [&](size_t k) {
    ++running;
    if (k == 7) {
      --running;
      throw std::runtime_error("task 7");
    }
    --running;
  };
  EXPECT_THROW(RunEach(64, task), std::runtime_error);
  EXPECT_EQ(running, 0);
}
