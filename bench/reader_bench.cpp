// Lines per second of the engine's reader on one log file, on one core:
// a plain read-and-split loop, the LogFile line reader, and the record
// reader (read, detect, parse) through the engine's exported interface;
// then the same lines split into several files of one profile, read as one
// stream in time order through the log sources.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_kit.h"
#include "bench_sampler.h"
#include "quillan_logfile.h"
#include "quillan_profile.h"

namespace {

void Report(const char* what, unsigned long long lines, double seconds) {
  printf("%-34s %10llu lines %8.2f s %12.0f lines/s\n", what, lines, seconds, seconds > 0 ? lines / seconds : 0.0);
}

unsigned long long LineReader(const char* path) {
  LogFile* f = LogFile_New();
  unsigned long long lines = 0;
  if (LogFile_Open(f, path, 0, LOGFILE_SEQUENTIAL)) {
    ULONGLONG pos = 0;
    char* line;
    DWORD len;
    WORD st;
    while ((st = LogFile_ReadLine(f, pos, &line, &len)) != LOGREAD_END) {
      pos += len;
      if (st == LOGREAD_LINE) ++lines;
    }
  }
  LogFile_Delete(f);
  return lines;
}

unsigned long long RecordReader(const char* path, unsigned long long* bytesSum) {
  LogFile* f = LogFile_New();
  unsigned long long records = 0;
  if (LogFile_Open(f, path, 0, LOGFILE_SEQUENTIAL)) {
    ULONGLONG pos = 0, next = 0;
    RirRecord rec;
    while (ReadLogRecord(f, pos, &rec, &next, 100000, FALSE) == LOGREAD_LINE) {
      ++records;
      *bytesSum += rec.dwBytes;
      free(rec.lpBuffer);  // the engine's CRT heap is the process's msvcrt heap
      pos = next;
    }
  }
  LogFile_Delete(f);
  return records;
}

// The parts as the log sources of one profile: each part a server of its
// own, or all parts paths of one server. Opening (window search included)
// is timed with the reading.
unsigned long long MergedReader(char** parts, int count, bool serverEach, unsigned long long* bytesSum) {
  AnalysisProfile* profile = AnalysisProfile_New();
  if (serverEach) {
    for (int i = 0; i < count; ++i) ServerList_AddServer(&profile->Servers, "", parts[i], "", "");
  } else {
    std::string joined;
    for (int i = 0; i < count; ++i) joined += (i ? "|" : "") + std::string(parts[i]);
    ServerList_AddServer(&profile->Servers, "", joined.c_str(), "", "");
  }
  FileInfo* info = &profile->LogSources;
  FileInfo_AddServerList(nullptr, "bench", "", &profile->Servers, info, TRUE, nullptr);
  unsigned long long records = 0;
  if (FileInfo_Open(info, profile, 0, 0x7FFFFFFF, nullptr, nullptr, nullptr) > 0) {
    RirRecord* rec;
    while (FileInfo_ReadRecord(info, profile, &rec) == FILEINFO_RECORD) {
      ++records;
      *bytesSum += rec->dwBytes;
      free(rec->lpBuffer);
      free(rec);
    }
    FileInfo_CloseAll(info);
  }
  AnalysisProfile_Free(profile);
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: reader_bench LOGFILE [records] [--servers PART...] [--files PART...]\n");
    return 2;
  }
  // "records" runs the record reader alone, for a profiler.
  const bool recordsOnly = argc > 2 && strcmp(argv[2], "records") == 0;
  const int cpu = PinToAskedProcessor();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  const char* path = argv[1];

  unsigned long long plain = PlainSplit(path);  // warm the file cache
  double t0;
  if (!recordsOnly) {
    t0 = Seconds();
    plain = PlainSplit(path);
    Report("plain read and split", plain, Seconds() - t0);

    t0 = Seconds();
    unsigned long long lines = LineReader(path);
    Report("LogFile_ReadLine", lines, Seconds() - t0);
  }

  // With VX_PROFILE=FILE the record reader's runs are sampled.
  ThreadProfile sampling("Quillan.dll", cpu);
  // The record readers are compared by their best of a few runs, so that a
  // busy machine skews the ratio less.
  constexpr int kRuns = 3;
  unsigned long long bytes = 0, records = 0;
  double t = 0;
  for (int run = 0; run < kRuns; ++run) {
    bytes = 0;
    t0 = Seconds();
    records = RecordReader(path, &bytes);
    double once = Seconds() - t0;
    if (run == 0 || once < t) t = once;
  }
  sampling.Finish();
  if (records == 0) {
    printf("%-34s no records parsed (line parser not in this build)\n", "ReadLogRecord (read+detect+parse)");
  } else {
    Report("ReadLogRecord (read+detect+parse)", records, t);
    printf("%-34s %llu bytes counted\n", "", bytes);
  }

  // Split runs: each one is compared with the single-file record reader.
  for (int i = 2; i < argc;) {
    bool serverEach = strcmp(argv[i], "--servers") == 0;
    if (!serverEach && strcmp(argv[i], "--files") != 0) {
      ++i;
      continue;
    }
    int first = ++i;
    while (i < argc && strncmp(argv[i], "--", 2) != 0) ++i;
    unsigned long long mergedBytes = 0, merged = 0;
    double tm = 0;
    for (int run = 0; run < kRuns; ++run) {
      mergedBytes = 0;
      t0 = Seconds();
      merged = MergedReader(argv + first, i - first, serverEach, &mergedBytes);
      double once = Seconds() - t0;
      if (run == 0 || once < tm) tm = once;
    }
    char what[64];
    snprintf(what, sizeof what, "FileInfo_ReadRecord (%d %s)", i - first, serverEach ? "servers" : "files");
    Report(what, merged, tm);
    if (records && t > 0 && tm > 0)
      printf("%-34s %llu bytes counted, %.2f of the single-file rate\n", "", mergedBytes, (merged / tm) / (records / t));
  }
  fflush(stdout);
  return plain == 0 ? 1 : 0;
}
