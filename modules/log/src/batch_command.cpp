// A line of the host's batch file: "/r" names a profile by its description,
// "/rf" by its file name, then a memorized report and an optional output
// path, each in double quotes. A line that leads to a memorized report
// becomes an immediate scheduled event; any other writes why to the
// scheduler log.
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "language.h"
#include "log_ids.h"
#include "memorized_reports.h"
#include "module_state.h"
#include "profile_list.h"
#include "report_run.h"
#include "schedule_events.h"
#include "vx_dates.h"

namespace vxlog {
namespace {

enum BatchKind { kBatchInvalid = 0, kBatchByName = 1, kBatchByFile = 2 };

struct BatchLine {
  BatchKind kind = kBatchInvalid;
  bool valid = false;
  std::vector<std::string> fields;  // profile, memorized report, [output]
};

BatchLine ParseBatchLine(const char* line) {
  BatchLine parsed;
  const char* option = strstr(line, "/rf");
  if (option) parsed.kind = kBatchByFile;
  else if ((option = strstr(line, "/r")) != nullptr) parsed.kind = kBatchByName;
  if (!option) return parsed;
  const char* p = option + (parsed.kind == kBatchByFile ? 3 : 2);
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    if (*p != '"' || parsed.fields.size() == 3) return parsed;  // text outside quotes, or too much
    const char* end = strchr(p + 1, '"');
    if (!end) return parsed;
    parsed.fields.emplace_back(p + 1, end);
    p = end + 1;
  }
  parsed.valid = parsed.fields.size() == 2 || parsed.fields.size() == 3;
  return parsed;
}

void LogBatchFailure(const char* line, BatchKind kind) {
  char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeLocal(time_text, date_text, time(nullptr));
  std::string text = std::string(date_text) + " " + time_text + "\t\t" + LoadLngString(IDS_BATCH_TITLE, 2) + "\r\n";
  text += std::string("\t") + LoadLngString(IDS_FAILED, 2) + "\r\n\t" + line + "\r\n";
  const WORD syntax = kind == kBatchByName ? IDS_BATCH_SYNTAX_R : kind == kBatchByFile ? IDS_BATCH_SYNTAX_RF
                                                                                        : IDS_BATCH_SYNTAX_NONE;
  text += std::string("\t") + LoadLngString(syntax, 2) + "\r\n";
  WriteSchedulerLog(text);
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI VXM_RunBatchCommand(HWND, const char* line) {
  if (!line) return MR_Failed;
  const BatchLine batch = ParseBatchLine(line);
  LogScheduleEvent event = {};
  event.ActivityType = kActivitySummary;
  AnalysisProfile* match = nullptr;
  if (batch.valid) {
    for (AnalysisProfile* p : profiles()) {
      const std::string key =
          batch.kind == kBatchByName ? std::string(p->Description) : std::string(p->szFileName) + "." + p->szFileExt;
      if (lstrcmpiA(key.c_str(), batch.fields[0].c_str()) == 0) {
        match = p;
        break;
      }
    }
  }
  auto memorized = std::make_unique<MemorizedReportSettings>();
  if (match) {
    CopyField(event.SetName, match->szFileName);
    CopyField(event.SetExtension, match->szFileExt);
    CopyField(event.SetDescription, match->Description);
    event.Version = kEventVersion;
    event.Immediate = 1;
    event.Active = 1;
    event.Time = static_cast<int32_t>(time(nullptr));
    event.Remote = kOrdinaryEvent;
    // "/r" names the memorized report by its description, "/rf" by its file.
    char name[sizeof event.Memorized];
    CopyField(name, batch.fields[1].c_str());
    if (FindMemorizedReport(kMemorizedSummary, "", name, memorized.get(), nullptr, batch.kind == kBatchByFile)) {
      CopyField(event.SaveAsFilename, batch.fields.size() == 3 ? batch.fields[2].c_str() : memorized->SaveReportAs);
      CopyField(event.Memorized, memorized->Description);
      CopyField(event.Server, memorized->Server);
      SecureZeroMemory(memorized->SaveToPassword, sizeof memorized->SaveToPassword);
      PROFILE* owner = FindHostProfile(match);
      LogScheduleEvent* kept = owner ? ScheduleList_Add(event) : nullptr;
      auto* host = kept ? static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT))) : nullptr;
      if (!host) return MR_Failed;
      FillScheduleEvent(kept, owner, 0, host);
      if (auto add = host_callback<CB_HostAddScheduledEvent>()) add(host);
      return MR_Done;
    }
  }
  LogBatchFailure(line, batch.kind);
  return MR_Failed;
}
