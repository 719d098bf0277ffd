// Cost per call of finding and adding table items by label, at 2,000 and at
// 200,000 distinct labels. Built with the product, run by hand:
//   scripts/wine-run build/bench-bin/top_lists_bench.exe
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "top_lists.h"

namespace {

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::vector<std::string> Labels(uint32_t count, uint32_t seed) {
  std::vector<std::string> labels;
  uint64_t s = seed;
  for (uint32_t i = 0; i < count; ++i) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    auto v = static_cast<uint32_t>(s >> 32);
    char text[32];
    snprintf(text, sizeof text, "%u.%u.%u.%u", 10 + v % 200, (v >> 8) % 256, (v >> 16) % 256, i % 256);
    labels.push_back(text + std::to_string(i));  // distinct
  }
  return labels;
}

struct Figures {
  double insert = 0, find = 0, sync = 0;
};

// Adds `count` distinct labels, then looks each up again in a shuffled order
// (the common case of a log line: the item exists), then writes the sort
// index out once. Seconds per call, and for the write.
Figures RunOnce(const std::vector<std::string>& labels, bool visitors) {
  auto count = static_cast<uint32_t>(labels.size());
  SummaryTable table{};
  uint32_t time = 1000000;
  uint32_t calls = 0;
  // A log's clock moves on: about eight lines a second.
  auto add = [&](const std::string& label) {
    if (++calls % 8 == 0) ++time;
    return visitors ? InsertTopItemEx(0, nullptr, nullptr, &table, label.c_str(), nullptr, time, 86400, 4000, 500)
                    : InsertTopItem(&table, label.c_str());
  };

  double start = Now();
  for (const auto& label : labels) {
    if (!add(label)) {
      printf("insert failed\n");
      exit(1);
    }
  }
  double inserted = Now();
  uint64_t s = 99;
  for (uint32_t i = 0; i < count; ++i) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    if (!add(labels[static_cast<uint32_t>(s >> 33) % count])) exit(1);
  }
  double looked = Now();
  UpdateSortIndex(&table);
  double synced = Now();
  FreeSummaryTableItems(&table);
  return {(inserted - start) / count, (looked - inserted) / count, synced - looked};
}

// Runs enough tables for about 400,000 calls of each kind and keeps the
// median round, so that small tables are timed as well as big ones.
void Run(uint32_t count, bool visitors) {
  std::vector<std::string> labels = Labels(count, 1234567u + count);
  uint32_t rounds = count >= 400000 ? 1 : 400000 / count;
  if (rounds > 51) rounds = 51;
  std::vector<Figures> all;
  for (uint32_t r = 0; r < rounds; ++r) all.push_back(RunOnce(labels, visitors));
  auto median = [&](double Figures::*field) {
    std::vector<double> v;
    for (const auto& f : all) v.push_back(f.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  printf("%-8s %7u labels: insert %6.0f ns/call, find %6.0f ns/call, write sort index %8.2f ms\n",
         visitors ? "visitors" : "plain", count, median(&Figures::insert) * 1e9, median(&Figures::find) * 1e9,
         median(&Figures::sync) * 1e3);
}

}  // namespace

int main() {
  for (bool visitors : {false, true}) {
    Run(2000, visitors);
    Run(200000, visitors);
  }
  return 0;
}
