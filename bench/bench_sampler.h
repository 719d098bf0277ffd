// A sampling profiler for the bench programs: a thread that notes the
// calling thread's stack every few milliseconds, written out for
// bench/profile_report.py. Samples are kept in memory until the end; the
// sampler allocates nothing while the thread is stopped (it may hold the
// heap lock).
#ifndef VEXLANE_BENCH_SAMPLER_H
#define VEXLANE_BENCH_SAMPLER_H

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

inline constexpr int kDepth = 16;
struct Sampler {
  HANDLE thread = nullptr;
  volatile LONG stop = 0;
  std::vector<DWORD64> stacks;  // kDepth entries per sample, 0-padded
  size_t used = 0;
};

inline DWORD WINAPI SampleLoop(void* arg) {
  auto* sampler = static_cast<Sampler*>(arg);
  // VX_PROFILE_MS spaces the samples: each one stops the thread and cools its caches.
  const DWORD interval = getenv("VX_PROFILE_MS") ? static_cast<DWORD>(atoi(getenv("VX_PROFILE_MS"))) : 1;
  while (!sampler->stop && sampler->used + kDepth <= sampler->stacks.size()) {
    Sleep(interval);
    if (SuspendThread(sampler->thread) == static_cast<DWORD>(-1)) continue;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(sampler->thread, &context)) {
      DWORD64* out = &sampler->stacks[sampler->used];
      for (int depth = 0; depth < kDepth && context.Rip; ++depth) {
        out[depth] = context.Rip;
        DWORD64 base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (!function) break;
        void* handlerData = nullptr;
        DWORD64 frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &frame, nullptr);
      }
      sampler->used += kDepth;
    }
    ResumeThread(sampler->thread);
  }
  return 0;
}

inline void WriteSamples(const Sampler& sampler, const char* path, const char* module) {
  FILE* f = fopen(path, getenv("VX_PROFILE_APPEND") ? "a" : "w");
  if (!f) return;
  // The module whose functions the report names (null: this program).
  fprintf(f, "base %s %llx\n", module ? module : "program",
          reinterpret_cast<unsigned long long>(GetModuleHandleA(module)));
  // The module of each leaf frame, for the frames outside the engine.
  for (size_t i = 0; i < sampler.used; i += kDepth) {
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<const char*>(sampler.stacks[i]), &module))
      GetModuleFileNameA(module, name, sizeof name);
    fprintf(f, "leaf %llx %llx %s\n", sampler.stacks[i], reinterpret_cast<unsigned long long>(module), name);
  }
  for (size_t i = 0; i < sampler.used; i += kDepth) {
    for (int d = 0; d < kDepth && sampler.stacks[i + d]; ++d) fprintf(f, "%llx ", sampler.stacks[i + d]);
    fputc('\n', f);
  }
  fclose(f);
}

// Samples the thread that makes it, when VX_PROFILE names a file, until
// Finish (or its end) writes the file. `module` names the module whose
// functions the report will name (null: this program); `cpu` >= 0 puts the
// sampler on the processor after it.
class ThreadProfile {
 public:
  // The samples go to the file the environment variable names (none without one).
  ThreadProfile(const char* module, int cpu, const char* variable = "VX_PROFILE") : module_(module) {
    const char* path = variable ? getenv(variable) : nullptr;
    if (!path || !*path) return;
    path_ = path;
    sampler_.stacks.assign(static_cast<size_t>(kDepth) * 400000, 0);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &sampler_.thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    thread_ = CreateThread(nullptr, 0, SampleLoop, &sampler_, CREATE_SUSPENDED, nullptr);
    if (cpu >= 0) SetThreadAffinityMask(thread_, 2ull << cpu);
    ResumeThread(thread_);
  }
  ~ThreadProfile() { Finish(); }
  void Finish() {
    if (!thread_) return;
    sampler_.stop = 1;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    WriteSamples(sampler_, path_, module_);
    CloseHandle(sampler_.thread);
  }

 private:
  const char* module_;
  const char* path_ = nullptr;
  Sampler sampler_;
  HANDLE thread_ = nullptr;
};

#endif
