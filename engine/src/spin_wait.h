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
