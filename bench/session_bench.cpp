// Lines per second of a whole report session over one log (look-ups off),
// beside the merged log-source reader alone on the same log: what the
// session machinery (record queue, host fields, filters) costs on top.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_kit.h"
#include "quillan.h"

namespace {

// Sends one log through two paths, each building and freeing its own profile: records read
// straight from the profile's log sources, and a read-only report session peeked until it stops
// asking for another call. Registration comes before both paths and deregistration after them.
// Five rounds alternate the two, the fastest time of each gives its rate, and the record counts
// decide the exit code.
void Report(const char* what, unsigned long long lines, double seconds) {
  printf("%-34s %10llu lines %8.2f s %12.0f lines/s\n", what, lines, seconds, seconds > 0 ? lines / seconds : 0.0);
}

AnalysisProfile* MakeProfile(const char* path) {
  AnalysisProfile* p = AnalysisProfile_New();
  p->DNSLookup = 0;
  ServerList_AddServer(&p->Servers, "", path, "", "");
  FileInfo_AddServerList(nullptr, "bench", "", &p->Servers, &p->LogSources, TRUE, nullptr);
  return p;
}

unsigned long long ReaderAlone(const char* path) {
  AnalysisProfile* p = MakeProfile(path);
  unsigned long long n = 0;
  // A failed open leaves the count at 0, which main turns into exit code 1.
  if (FileInfo_Open(&p->LogSources, p, 0, 0x7FFFFFFF, nullptr, nullptr, nullptr)) {
    RirRecord* rec = nullptr;
    for (;;) {
      WORD st = FileInfo_ReadRecord(&p->LogSources, p, &rec);
      if (st == FILEINFO_END) break;
      // A call can answer something other than the end and still give no record, so only real
      // records are counted.
      if (rec) {
        ++n;
        // The caller owns both the record and its line buffer; the buffer goes first because its
        // pointer lives in the record.
        free(rec->lpBuffer);
        free(rec);
      }
    }
  }
  RemoteADT_CloseReport(p);
  AnalysisProfile_Free(p);
  return n;
}

unsigned long long WholeSession(const char* path) {
  AnalysisProfile* p = MakeProfile(path);
  WORD status = 0;
  ReportSession* s = RIR_Cre8Report(nullptr, p, "bench.wlp", "bench", "", 76, 0, 0, 0x7FFFFFFF,
                                    REPORT_KIND_READ_ONLY, 0, nullptr, nullptr, "", 0, 0, 0, &status);
  unsigned long long n = 0;
  if (s) {
    DWORD progress = 0;
    WORD record = 0;
    // The body is empty because the peeks do the work; any other answer ends the loop.
    while (RIR_PeekReport(s, &progress, &record) == REPORT_PEEK_AGAIN) {
    }
    // The count must be read before the session is closed.
    n = ADT_GetReportRecCount(s);
    RIR_CloseReport(s, nullptr);
  } else {
    fprintf(stderr, "no session, status %04X\n", status);
  }
  RemoteADT_CloseReport(p);
  AnalysisProfile_Free(p);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: session_bench LOGFILE DATAFOLDER\\\n");
    return 2;
  }
  PinToAskedProcessor();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  if (RIR_Register(argv[2], 60, 1, nullptr, nullptr, nullptr, nullptr, nullptr) < 0) {
    fprintf(stderr, "registration failed\n");
    return 1;
  }
  ReaderAlone(argv[1]);  // warm the file cache
  double best_reader = 1e30, best_session = 1e30;
  unsigned long long reader = 0, session = 0;
  for (int round = 0; round < 5; ++round) {
    double t0 = Seconds();
    reader = ReaderAlone(argv[1]);
    double t = Seconds() - t0;
    // The minimum is kept because other activity on the machine can only lengthen a round.
    if (t < best_reader) best_reader = t;
    t0 = Seconds();
    session = WholeSession(argv[1]);
    t = Seconds() - t0;
    if (t < best_session) best_session = t;
  }
  Report("log sources reader alone", reader, best_reader);
  Report("report session (DNS off)", session, best_session);
  // With 2.0 s for the reader and 2.5 s for the session this prints +25.0 %.
  printf("%-34s %+.1f %%\n", "session cost over the reader", (best_session / best_reader - 1.0) * 100.0);
  RIR_DeRegister(0);
  // Two failed paths would agree on 0 records, so zero is tested separately; the counts are those
  // of the last round.
  return reader == 0 || reader != session ? 1 : 0;
}
