// What the benchmark programs share: the clock, and pinning to a processor
// only when VX_CPU names one (a fixed processor may be the one a busy
// machine is using).
#ifndef VEXLANE_BENCH_KIT_H
#define VEXLANE_BENCH_KIT_H

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "quillan_report_files.h"

// Seconds on the performance counter.
inline double Seconds() {
  static const LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(freq.QuadPart);
}

// The calling thread's processor seconds, user and system.
inline double ThreadSeconds() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  auto seconds = [](const FILETIME& f) {
    return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7;
  };
  return seconds(user) + seconds(kernel);
}

// The plain loop the readers are measured against: ReadFile in 16384-byte
// blocks, every line found with memchr; the lines counted.
inline unsigned long long PlainSplit(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  static char buf[16384];
  unsigned long long lines = 0, checksum = 0;
  DWORD got;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) {
    const char* p = buf;
    const char* end = buf + got;
    while (const char* lf = static_cast<const char*>(memchr(p, '\n', end - p))) {
      checksum += static_cast<unsigned long long>(lf - p);
      ++lines;
      p = lf + 1;
    }
  }
  CloseHandle(h);
  return lines + (checksum & 0);
}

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

// Every section of a template, selected, as the report dialog hands them to
// RIR_Cre8Report; false when the template cannot be read.
inline bool SelectAllTemplateSections(const char* templatePath, HGLOBAL* sections, uint16_t* count) {
  char header[kTemplateHeaderSize];
  *sections = nullptr;
  *count = 0;
  if (RIR_ReadTemplateSectionList(templatePath, count, sections, header) != 1) return false;
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(*sections));
  if (!entries) return false;
  for (uint16_t k = 0; k < *count; ++k) entries[k].selected = 1;
  GlobalUnlock(*sections);
  return true;
}

#endif
