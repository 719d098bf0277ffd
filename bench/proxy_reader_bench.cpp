// Lines per second of the proxy engine's record reader (read, detect and
// parse every line) through Brokkan.dll's exports, bound as the proxy
// module binds them, beside the plain read-and-split loop on the same file.
//   proxy_reader_bench BROKKAN_DLL LOGFILE...
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "bench_kit.h"
#include "bench_sampler.h"
#include "brokkan_reader.h"

namespace {

template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}
#define BIND(dll, fn) Bind<decltype(&::fn)>(dll, #fn)

struct Reader {
  decltype(&::LogFile_New) create;
  decltype(&::LogFile_Open) open;
  decltype(&::LogFile_Delete) destroy;
  decltype(&::ProxReadNextRecord) next;
};

void Report(const char* what, unsigned long long lines, double seconds) {
  printf("  %-32s %10llu lines %8.2f s %12.0f lines/s\n", what, lines, seconds, seconds > 0 ? lines / seconds : 0.0);
}

// Every record of the log, as a run reads it: a line that gives none is
// read past, however long the stretch.
unsigned long long Records(const Reader& r, const char* path, unsigned long long* bytes) {
  LogFile* f = r.create();
  unsigned long long records = 0;
  if (r.open(f, path, 0, LOGFILE_SEQUENTIAL)) {
    ULONGLONG at = 0;
    for (;;) {
      RirRecord rec;
      ULONGLONG next = at;
      if (r.next(f, at, &rec, &next, 100000, FALSE) == LOGREAD_LINE) {
        ++records;
        *bytes += rec.dwBytes;
        free(rec.lpBuffer);  // the engine's CRT heap is the process's msvcrt heap
      }
      if (next <= at) break;
      at = next;
    }
  }
  r.destroy(f);
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: proxy_reader_bench BROKKAN_DLL LOGFILE...\n");
    return 2;
  }
  HMODULE dll = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  Reader r{BIND(dll, LogFile_New), BIND(dll, LogFile_Open), BIND(dll, LogFile_Delete), BIND(dll, ProxReadNextRecord)};
  if (!dll || !r.create || !r.open || !r.destroy || !r.next) {
    fprintf(stderr, "%s: not loaded, or an export is missing\n", argv[1]);
    return 2;
  }
  const int cpu = PinToAskedProcessor();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const char* path = argv[i];
    printf("%s\n", path);
    PlainSplit(path);  // warm the file cache
    // Best of three runs of each, so that a busy machine skews the ratio
    // less.
    constexpr int kRuns = 3;
    double plainT = 0, readT = 0;
    unsigned long long lines = 0, records = 0, bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
      double t0 = Seconds();
      lines = PlainSplit(path);
      double once = Seconds() - t0;
      if (run == 0 || once < plainT) plainT = once;
      bytes = 0;
      {
        // With VX_PROFILE=FILE the reader's runs are sampled; the file keeps
        // the last run's samples.
        ThreadProfile sampling("Brokkan.dll", cpu);
        t0 = Seconds();
        records = Records(r, path, &bytes);
        once = Seconds() - t0;
      }
      if (run == 0 || once < readT) readT = once;
    }
    Report("plain read and split", lines, plainT);
    Report("ProxReadNextRecord", records, readT);
    if (plainT > 0 && readT > 0 && lines > 0)
      printf("  %-32s %llu bytes counted; %.2f of the loop's rate (lines per second)\n", "", bytes,
             (records / readT) / (lines / plainT));
    if (records == 0) status = 1;
  }
  FreeLibrary(dll);
  fflush(stdout);
  return status;
}
