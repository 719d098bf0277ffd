// The fuzz driver's proxy mode: proxy logs of every line format the proxy
// engine reads (and mixes of them), some lines mutated, read through
// Brokkan.dll's exported reader as the proxy module binds it. No crash, no
// hang, no message; every line left as written gives its record.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct ProxyFuzzTotals {
  uint64_t logs = 0, lines = 0, mutated = 0, records = 0, errorsShown = 0;
  uint64_t byFormat[13] = {};  // lines written of each format code
};

// Loads and registers Brokkan.dll from the product folder, with work as its
// program folder; false (with a reason in *why) when it cannot.
bool ProxyFuzz_Start(const std::string& product, const std::string& work, std::string* why);
void ProxyFuzz_Stop();
// One log; each broken rule is added to findings.
void ProxyFuzz_Case(std::mt19937_64& rng, std::vector<std::string>& findings);
const ProxyFuzzTotals& ProxyFuzz_Totals();
