// Benchmarks run unpinned unless VX_CPU names a processor: a fixed
// processor may be the one a busy machine is using.
#ifndef VEXLANE_BENCH_PIN_H
#define VEXLANE_BENCH_PIN_H

#include <windows.h>

#include <cstdlib>

// Pins the process to VX_CPU and the one after it (for a sampler thread) and
// the calling thread to VX_CPU; answers the processor, or -1 when unpinned.
inline int PinToAskedProcessor() {
  const char* asked = getenv("VX_CPU");
  if (!asked) return -1;
  int cpu = atoi(asked);
  SetProcessAffinityMask(GetCurrentProcess(), 3ull << cpu);
  SetThreadAffinityMask(GetCurrentThread(), 1ull << cpu);
  return cpu;
}

#endif
