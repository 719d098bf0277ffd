// The report that batch_overhead.sh has VEXLANE.exe run, made through the
// engine's exports alone: the same profile (look-ups off), every chapter of
// the standard template, the log's span as "All of Log" passes it, written
// as HTML with charts.
//   batch_engine LOGFILE REPORTFILE
// The engine's program folder is the folder Quillan.dll was loaded from.
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine_client.h"
#include "quillan.h"

namespace {
int WINAPI SummaryPump(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: batch_engine LOGFILE REPORTFILE\n");
    return 2;
  }
  char data[MAX_PATH];
  const short client = vxtools::RegisterWithEngine(data, nullptr);
  if (client < 0) return 3;
  InitGSWLibrary(1, nullptr);  // as the web-log module does when it loads

  char folder[MAX_PATH];
  RIR_GetTemplatePath(folder);
  const std::string template_path = std::string(folder) + RIR_GetTemplateFilename();
  char header[kTemplateHeaderSize];
  HGLOBAL sections = nullptr;
  uint16_t count = 0;
  if (RIR_ReadTemplateSectionList(template_path.c_str(), &count, &sections, header) != 1) return 4;
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);

  AnalysisProfile* profile = AnalysisProfile_New();
  snprintf(profile->Description, sizeof profile->Description, "%s", "bench site");
  snprintf(profile->HomePageBaseDir, sizeof profile->HomePageBaseDir, "%s", "http://www.example.com/");
  snprintf(profile->HomePageDefaults, sizeof profile->HomePageDefaults, "%s", "index.html");
  profile->DNSLookup = 0;
  ServerList_AddServer(&profile->Servers, "", argv[1], "", "");
  if (RIR_CreateCyberEntry(profile) != 0) return 5;
  char profile_file[MAX_PATH];
  snprintf(profile_file, sizeof profile_file, "%s.%s", profile->szFileName, profile->szFileExt);
  FileInfo_AddServerList(nullptr, profile->szFileName, "", &profile->Servers, &profile->LogSources, TRUE, nullptr);

  // The span of the log, as the program's "All of Log" range passes it:
  // the per-day sections then cover the log's days only.
  LogFastRefresh(profile, 0, 0, nullptr);

  int result = 0;
  WORD status = 0;
  ReportSession* session = RIR_Cre8Report(nullptr, profile, profile_file, profile->Description, argv[2], 76, 0,
                                          static_cast<DWORD>(profile->tLogStart), static_cast<DWORD>(profile->tLogEnd),
                                          REPORT_KIND_ANALYSIS, 0, "(Default)", "english", "Web site activity",
                                          sections, count, 0, &status);
  if (!session) {
    result = 6;
  } else {
    for (;;) {
      DWORD progress = 0;
      WORD record = 0;
      if (RIR_PeekReport(session, &progress, &record) != REPORT_PEEK_AGAIN) break;
    }
    printf("%lu records\n", static_cast<unsigned long>(ADT_GetReportRecCount(session)));
    if (!RIR_DoSummary(session, SummaryPump, Status)) result = 7;
    RIR_CloseReport(session, &status);
    RemoteADT_CloseReport(profile);
  }
  RIR_DeleteSet(profile, profile_file, 0, nullptr);
  AnalysisProfile_Free(profile);
  GlobalFree(sections);
  RIR_DeRegister(client);
  FreeGSWLibrary(1);
  return result;
}
