// Runs a link scan of a .LAP in the scan dialog, under the display, and
// prints what it found, for the benchmark and for people trying a site.
//
//   vxlink_scan PROFILE.LAP [--threads N] [--stop-after N] [--unattended]
//                           [--dump] [--report FILE [--title TEXT]
//                           [--no-scan]]
//
// The profile's data folder is VXM_LINK\<profile name>\ beside this
// program. --threads overrides NumThreads of DOZAZADO.INI; --stop-after
// presses Stop once N links were found. Prints "key value" lines: the
// dialog's counters, "records N", "checked N" (records verified), whether
// the scan completed, then "broken URL STATUS" for every broken link.
// --report then writes the HTML report to FILE (a full path) without
// opening it, and prints "report 1" when it was written and its
// milliseconds; --no-scan writes it from the database a scan left.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "link_engine.h"
#include "scan_dialog.h"
#include "spider_http.h"
#include "vxla.h"

using namespace vxlink;

namespace {

struct Watch {
  LinkAnalysisDataStruct* data;
  int stopAfter;
  HANDLE done;
};

// Presses Stop once enough links were found, as a user would.
DWORD WINAPI StopWatch(void* parameter) {
  auto* w = static_cast<Watch*>(parameter);
  while (WaitForSingleObject(w->done, 20) == WAIT_TIMEOUT) {
    if (w->data->counters[kCountLinksFound] >= w->stopAfter && w->data->scanDialog) {
      PostMessageA(w->data->scanDialog, WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
  }
  return 0;
}

bool Broken(int status) { return (status >= 400 && status < 600) || (status >= 50000 && status != 50009); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vxlink_scan PROFILE.LAP [--threads N] [--stop-after N]\n");
    return 2;
  }
  int threads = 0, stop_after = 0;
  bool dump = false, unattended = false, scan = true;
  const char* report = nullptr;
  const char* title = "Link Analysis";
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = atoi(argv[++i]);
    if (strcmp(argv[i], "--stop-after") == 0 && i + 1 < argc) stop_after = atoi(argv[++i]);
    if (strcmp(argv[i], "--dump") == 0) dump = true;
    if (strcmp(argv[i], "--unattended") == 0) unattended = true;
    if (strcmp(argv[i], "--report") == 0 && i + 1 < argc) report = argv[++i];
    if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) title = argv[++i];
    if (strcmp(argv[i], "--no-scan") == 0) scan = false;
  }
  char profile[MAX_PATH];
  if (!GetFullPathNameA(argv[1], MAX_PATH, profile, nullptr)) return 2;
  auto data = std::make_unique<LinkAnalysisDataStruct>();
  memset(data.get(), 0, sizeof *data);
  VXLA_GetLinkAnalysisDataStruct(data.get(), profile, FALSE);
  if (threads) data->numThreads = threads;
  data->unattended = unattended ? 1 : 0;

  Watch watch = {data.get(), stop_after, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE watcher = stop_after ? CreateThread(nullptr, 0, StopWatch, &watch, 0, nullptr) : nullptr;
  DWORD start = GetTickCount();
  if (scan) LinkScan_RunDialog(nullptr, data.get());
  DWORD elapsed = GetTickCount() - start;
  if (report) {
    if (!scan) data->flags |= LINK_SCAN_COMPLETE;
    data->flags |= LINK_REPORT_ASKED | LINK_SCHEDULED_RUN;  // written, not opened
    data->destinationKind = 0;
    snprintf(data->destination, sizeof data->destination, "%s", report);
    snprintf(data->reportTitle, sizeof data->reportTitle, "%s", title);
    DWORD report_start = GetTickCount();
    BOOL written = VXLA_GenerateLinkAnalysisSummary(nullptr, data.get(), nullptr, nullptr);
    printf("report %d\nreport_ms %lu\n", written ? 1 : 0, static_cast<unsigned long>(GetTickCount() - report_start));
  }
  SetEvent(watch.done);
  if (watcher) {
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
  }
  CloseHandle(watch.done);

  const char* names[] = {"links_found", "pages_parsed", "broken_links", "links_explored", "outside_links",
                         "head_sent",   "head_200",     "head_other",   "get_sent",       "get_200",
                         "get_other",   "kb_received",  "download_ms"};
  for (int i = 0; i < 13; ++i) printf("%s %d\n", names[i], data->counters[i]);
  printf("elapsed_ms %lu\n", static_cast<unsigned long>(elapsed));
  printf("complete %d\n", (data->flags & LINK_SCAN_COMPLETE) ? 1 : 0);
  printf("saved %d\n", (data->flags & LINK_DATABASE_SAVED) ? 1 : 0);
  int terminated = 0;
  if (!VXLA_CheckDatabaseVersion(data.get(), 2, 0, &terminated)) {
    printf("records 0\n");
    return 1;
  }
  // The records in one read: the exports open the file for each call,
  // which a few thousand records would turn into the larger part of a run.
  std::string dat;
  if (FILE* f = fopen(data->datPath, "rb")) {
    char block[1 << 16];
    for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) dat.append(block, n);
    fclose(f);
  }
  int records = dat.size() < 276 ? 0 : static_cast<int>((dat.size() - 276) / sizeof(LinkPageRecord));
  int checked = 0;
  std::string broken;
  for (int i = 0; i < records; ++i) {
    LinkPageRecord r;
    memcpy(&r, dat.data() + 276 + static_cast<size_t>(i) * sizeof r, sizeof r);
    r.host[sizeof r.host - 1] = r.path[sizeof r.path - 1] = 0;
    if (r.status != 0) ++checked;
    if (dump) {
      char pre[1024] = "", title[1024] = "";
      VXLA_GetDynamicData(data.get(), r.preRedirectUrl, pre);
      VXLA_GetDynamicData(data.get(), r.title, title);
      printf("record\t%d\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%u\t%s\n", r.schemeKind, r.host, r.path, pre, r.status,
             r.contentClass, (r.pageFlags & LINK_PAGE_OUTSIDE) ? 1 : 0, r.parentsCount, r.tagFlags, title);
    }
    if (!Broken(r.status)) continue;
    char url[1024];
    VXLA_ConstructFullURL(data.get(), &r, url, TRUE);
    broken += "broken " + std::string(url) + " " + std::to_string(r.status) + "\n";
  }
  printf("records %d\nchecked %d\nterminated %d\n%s", records, checked, terminated, broken.c_str());
  return 0;
}
