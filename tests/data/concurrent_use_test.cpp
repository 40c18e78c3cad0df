// The data tables from several threads at once. Each thread works on its own
// tables; what they share is the process-wide memory pool behind the row-name
// sets and the unique-name generator. Every thread must get what one thread
// gets alone; under the thread sanitizer a race on shared state is reported
// as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sarstat/sarstat.hpp"

namespace {

// What one round of work produces: the table read back row by row, the row
// names as the pooled set holds them, and the names handed out for them.
struct Outcome {
  std::vector<double> rowMajor;
  std::vector<std::string> rowNames;
  std::vector<std::string> uniqueNames;
  bool operator==(const Outcome&) const = default;
};

Outcome Work(int seed) {
  const std::int32_t rows = 40, columns = 3;
  CompleteDataArray table(rows, columns);
  std::vector<std::string> names;
  for (std::int32_t r = 0; r < rows; ++r) {
    names.push_back("CHEMBL" + std::to_string((seed * 7919 + r * 104729) % 1000));
    for (std::int32_t c = 0; c < columns; ++c) table.SetDataItem(r, c, 0.1 * seed + r / 3.0 - c);
  }
  table.SetRowsUsed(&names);
  table.InsertColumns(1, 1);
  const CompleteDataArray copy(table);

  Outcome o;
  copy.GetDataRowMajor(&o.rowMajor);
  PooledStringSet set;
  copy.GetRowsUsed(&set);
  o.rowNames.assign(set.begin(), set.end());
  UniqueNameGenerator generator(set);
  for (const std::string& n : names) o.uniqueNames.push_back(generator.UniqueName(n));
  return o;
}

TEST(DataTables, ConcurrentUseGivesTheSerialResults) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<Outcome> serial;
  for (int seed = 0; seed < kThreads; ++seed) serial.push_back(Work(seed));
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (!(Work(t) == serial[static_cast<std::size_t>(t)])) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
  // Every name was taken already, so each one handed out is new and none twice.
  for (const Outcome& o : serial) {
    const std::set<std::string> handedOut(o.uniqueNames.begin(), o.uniqueNames.end());
    EXPECT_EQ(handedOut.size(), o.uniqueNames.size());
    for (const std::string& n : o.rowNames) EXPECT_EQ(handedOut.count(n), 0u) << n;
  }
}

}  // namespace
