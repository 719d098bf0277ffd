// Waiting for another thread of an analysis run: a system call to wake a
// thread costs more than many hits, so a waiter first spins, then gives up
// its time slice (the thread it waits for may need the processor), and
// sleeps in millisecond steps only through long idle spells.
#pragma once

#include <windows.h>

inline void WaitRound(int round) {
  constexpr int kSpinRounds = 20000;
  constexpr int kYieldRounds = 2000;
  if (round < kSpinRounds)
    YieldProcessor();
  else if (round < kSpinRounds + kYieldRounds)
    SwitchToThread();
  else
    Sleep(1);
}

// Whether the process may run on at least `threads` processors: waiting
// threads that spin are a loss when they take turns on fewer.
inline bool ProcessorsFor(int threads) {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  int count = 0;
  for (; process; process &= process - 1) ++count;
  return count >= threads;
}
