// The classic generator, reached through the game's ordinary rand and srand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Rand, ClassicSequenceFromSeedOneAndZero) {
  srand(1);
  const int seedOne[] = {41, 18467, 6334, 26500, 19169};
  for (int want : seedOne) EXPECT_EQ(rand(), want);
  // The stage field seeds with 0: state 2531011 after the first step.
  srand(0);
  EXPECT_EQ(rand(), 38);
  EXPECT_EQ(rand(), 7719);
  EXPECT_EQ(rand(), 21238);
}

TEST(Rand, OneSequenceSharedByAllThreads) {
  // Every step of the one state is handed out once, whichever thread asks.
  srand(7);
  std::vector<int> expected;
  for (int i = 0; i < 4000; ++i) expected.push_back(rand());
  srand(7);
  std::vector<std::vector<int>> got(4);
  std::vector<std::thread> threads;
  for (auto& out : got)
    threads.emplace_back([&out] {
      for (int i = 0; i < 1000; ++i) out.push_back(rand());
    });
  for (auto& t : threads) t.join();
  std::multiset<int> all, want(expected.begin(), expected.end());
  for (auto& out : got) all.insert(out.begin(), out.end());
  EXPECT_EQ(all, want);
}

}  // namespace
