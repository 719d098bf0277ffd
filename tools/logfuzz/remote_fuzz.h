// The fuzz driver's remote mode: remote log downloads from a web server on
// 127.0.0.1 that misbehaves at random (cuts, stalls, trickles, chunks, lies
// about ranges and lengths, answers garbage). After each fetch the local
// copy must be the served file (success) or the last good copy, whole
// (failure, with an error text); the fetch must end by itself.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct RemoteFuzzTotals {
  uint64_t fetches = 0, succeeded = 0, failed = 0, requests = 0, tailFetches = 0;
};

// Starts the server and makes the fuzz profile in the engine's data folder;
// false when either cannot be done.
bool RemoteFuzz_Start();
void RemoteFuzz_Stop();
// One fetch; each broken rule is added to findings.
void RemoteFuzz_Case(std::mt19937_64& rng, std::vector<std::string>& findings);
const RemoteFuzzTotals& RemoteFuzz_Totals();
// Where the current case is and what the transfer holds, for a hang report.
std::string RemoteFuzz_State();
