// Reads a web-server log through the engine as the web-log module will:
// prints what the plain reader makes of it and, given a report folder,
// runs a report over the log's own span for a profile with a description,
// a site address and a home page, and writes it as HTML with charts.
//   vxdemo LOGFILE [REPORTFOLDER]
// The engine's program folder is the folder Quillan.dll was loaded from.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine_client.h"
#include "quillan.h"

namespace {

void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }

struct LogSpan {
  unsigned long records = 0;
  time_t first = 0;
  time_t last = 0;
};

// The plain reader's view of the log: its first lines, count and span.
bool ReadLog(const char* path, LogSpan* span) {
  LogFile* log = LogFile_New();
  if (!log || !LogFile_Open(log, path, 0, LOGFILE_SEQUENTIAL)) {
    fprintf(stderr, "cannot open %s\n", path);
    return false;
  }
  unsigned long bytes = 0, failed = 0;
  ULONGLONG pos = 0, next = 0;
  RirRecord record{};
  while (ReadLogRecord(log, pos, &record, &next, 0, FALSE) == LOGREAD_LINE) {
    if (span->records < 3)
      printf("  %-16s %-28s status %lu, %lu bytes\n", record.szHostName, record.lpszURL,
             static_cast<unsigned long>(record.dwStatus), static_cast<unsigned long>(record.dwBytes));
    if (!span->first || record.tHitTime < span->first) span->first = record.tHitTime;
    if (record.tHitTime > span->last) span->last = record.tHitTime;
    bytes += record.dwBytes;
    if (!record.bSuccess) ++failed;
    ++span->records;
    free(record.lpBuffer);
    record.lpBuffer = nullptr;
    pos = next;
  }
  char a[32] = "-", b[32] = "-";
  if (span->first) strftime(a, sizeof a, "%Y-%m-%d %H:%M", gmtime(&span->first));
  if (span->last) strftime(b, sizeof b, "%Y-%m-%d %H:%M", gmtime(&span->last));
  printf("\n%lu hits from %s to %s, %lu bytes sent, %lu failed requests\n", span->records, a, b, bytes, failed);
  LogFile_Delete(log);
  return span->records != 0;
}

// Every section of the standard template, as the report dialog selects
// them; null when the template cannot be read.
HGLOBAL AllSections(uint16_t* count) {
  char folder[MAX_PATH];
  RIR_GetTemplatePath(folder);
  std::string path = std::string(folder) + RIR_GetTemplateFilename();
  char header[kTemplateHeaderSize];
  HGLOBAL sections = nullptr;
  if (RIR_ReadTemplateSectionList(path.c_str(), count, &sections, header) != 1) return nullptr;
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  for (uint16_t k = 0; entries && k < *count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  return sections;
}

// The report run: 0 written, otherwise what failed.
int WriteReport(const char* logPath, const LogSpan& span, const std::string& folder) {
  char data[MAX_PATH];
  const short client = vxtools::RegisterWithEngine(data, ShowError);
  if (client < 0) {
    fprintf(stderr, "the engine refused the registration\n");
    return 3;
  }
  InitGSWLibrary(1, nullptr);  // the web-log module starts the chart server as it loads

  AnalysisProfile* profile = AnalysisProfile_New();
  snprintf(profile->Description, sizeof profile->Description, "%s", "www.example.com (sample log)");
  snprintf(profile->HomePageBaseDir, sizeof profile->HomePageBaseDir, "%s", "http://www.example.com/");
  snprintf(profile->HomePageDefaults, sizeof profile->HomePageDefaults, "%s", "index.html");
  ServerList_AddServer(&profile->Servers, "", logPath, "", "");
  int result = 0;
  uint16_t count = 0;
  HGLOBAL sections = AllSections(&count);
  ReportSession* session = nullptr;
  WORD status = 0;
  char profileFile[MAX_PATH] = "";
  if (!sections) {
    fprintf(stderr, "cannot read the report template\n");
    result = 4;
  } else if (RIR_CreateCyberEntry(profile) != 0) {
    fprintf(stderr, "cannot write the profile\n");
    result = 5;
  } else {
    snprintf(profileFile, sizeof profileFile, "%s.%s", profile->szFileName, profile->szFileExt);
    FileInfo_AddServerList(nullptr, profile->szFileName, "", &profile->Servers, &profile->LogSources, TRUE,
                           nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string report = folder + "\\site.htm";
    session = RIR_Cre8Report(nullptr, profile, profileFile, profile->Description, report.c_str(), 76, 0,
                             static_cast<DWORD>(span.first), static_cast<DWORD>(span.last), REPORT_KIND_ANALYSIS, 0,
                             "(Default)", "english", "Web site activity", sections, count, 0, &status);
    if (!session) {
      fprintf(stderr, "no report session (status 0x%04x)\n", status);
      result = 6;
    }
  }
  if (session) {
    unsigned long records = 0;
    for (;;) {
      WORD record = 0;
      WORD answer = RIR_PeekReport(session, nullptr, &record);
      records += record;
      if (answer != REPORT_PEEK_AGAIN) break;
    }
    if (!RIR_DoSummary(session, Peek, Status)) {
      char error[kSummaryErrMsgSize] = "";
      RIR_GetSummaryErrMsg(error);
      fprintf(stderr, "the report could not be written: %s\n", error);
      result = 7;
    } else {
      printf("%lu records analysed into %s\\site.htm\n", records, folder.c_str());
    }
    RIR_CloseReport(session, &status);
    RemoteADT_CloseReport(profile);
  }
  // The profile served this run only.
  if (profileFile[0]) RIR_DeleteSet(profile, profileFile, 0, nullptr);
  AnalysisProfile_Free(profile);
  if (sections) GlobalFree(sections);
  RIR_DeRegister(client);
  FreeGSWLibrary(1);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vxdemo LOGFILE [REPORTFOLDER]\n");
    return 2;
  }
  LogSpan span;
  if (!ReadLog(argv[1], &span)) return 1;
  if (argc < 3) return 0;
  return WriteReport(argv[1], span, argv[2]);
}
