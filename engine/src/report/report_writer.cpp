// The report entry points: RIR_DoSummary for a finished analysis session,
// RIR_DoRealtime for a range of a real-time profile's database.
#include "report_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "analysis_settings.h"
#include "checked_format.h"
#include "analysis_tables_report.h"
#include "engine_register.h"
#include "engine_text_cache.h"
#include "folders.h"
#include "log_paths.h"
#include "progress_hub.h"
#include "quillan_profile_file.h"
#include "quillan_report.h"
#include "record_blocks.h"
#include "report_frame.h"
#include "report_language.h"
#include "report_language_paths.h"
#include "report_session.h"
#include "report_vars.h"
#include "label_translation.h"
#include "realtime_report.h"
#include "report_writer_pending.h"
#include "settings_copy.h"
#include "table_memory.h"
#include "section_ordering.h"
#include "export_barrier.h"

namespace {

// Reloads the session's report language into the tables; on failure the
// report goes on with the texts the analysis used. The old record comes
// back to the caller, or null when nothing changed.
ReportLanguage* ReloadLanguage(ReportSession* session, AnalysisTables* tables) {
  ReportLanguage* fresh = nullptr;
  const char* language = session->language[0] ? session->language : "ENGLISH";
  if (!LoadReportLanguage(ReportFiles_ModuleFolder(), language, &fresh)) {
    FreeReportLanguage(fresh);
    return nullptr;
  }
  ReportLanguage* old = tables->Language;
  // The search engines of the analysis stay with the texts that hold them.
  tables->Language = fresh;
  return old;
}

}  // namespace

HGLOBAL FinishSessionTables(ReportSession* session) {
  if (!session || !session->tablesHandle) return nullptr;
  auto* tables = static_cast<AnalysisTables*>(session->tables);
  if (tables) {
    FinishAnalysis(tables);
    SortSectionTables(tables, 1);
  }
  session->tables = nullptr;
  TouchGlobalBlock(session->tablesHandle);
  return session->tablesHandle;
}

extern "C" {

QUILLAN_API DWORD WINAPI RIR_DoSummary(ReportSession* session, RIR_PEEK_CALLBACK peek, RIR_STATUS_CALLBACK status) try {
  if (!session) {
    SetSummaryErrorId(kTextOutOfMemory);
    return 0;
  }
  Engine_EnsureProgramFolder();
  // The tables are sorted by this column as the analysis finishes.
  if (auto* open = static_cast<AnalysisTables*>(session->tables))
    open->SortColumn = ReadStyleSortBy(session->styleName, 0);
  HGLOBAL handle = FinishSessionTables(session);
  DWORD result = 0;
  if (handle) {
    auto* tables = static_cast<AnalysisTables*>(GlobalLock(handle));
    if (!tables) {
      SetSummaryErrorId(kTextOutOfMemory);
      return 0;
    }
    ProgressHub_InstallSummary(peek);
    session->tables = tables;
    if (ReportLanguage* old = ReloadLanguage(session, tables)) FreeReportLanguage(old);
    ResetZAZidiroRowState();
    if (WriteHtmlReport(session, tables, status)) {
      // The handle as the caller's nonzero word.
      result = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle));
      if (result == 0) result = 1;
    }
    GlobalUnlock(handle);
  }
  ProgressHub_RestorePump();
  return result;
} QUILLAN_BARRIER(0)

QUILLAN_API WORD WINAPI RIR_DoRealtime(AnalysisProfile* profile, const char* reportPath, const char* styleName,
                                       RIR_PEEK_CALLBACK peek, RIR_STATUS_CALLBACK status, WORD, time_t startTime,
                                       time_t endTime, RIR_BEFORE_WRITE_PROC beforeWrite, const char* language,
                                       HGLOBAL templateSections, WORD templateSectionCount, const char* reportTitle,
                                       DWORD checkOnly, DWORD) try {
  auto session = std::make_unique<ReportSession>();
  session->templateItems = templateSections;
  session->templateItemCount = templateSectionCount;
  session->profile = profile;
  ResetZAZidiroRowState();
  SetSectionTopCountsFromTemplate(*session->run, templateSections, templateSectionCount);
  ProgressHub_InstallSummary(peek);
  ProgressHub_ClearStop();
  struct Restore {
    ~Restore() {
      ProgressHub_RestorePump();
      // Recycled record blocks and table blocks serve a run; they need not outlive it.
      RecordBlocks_Release();
      TableBlocks_Release();
    }
  } restore;
  if (!profile) return REALTIME_REPORT_DONE;

  char profilePath[MAX_PATH] = "";
  GenerateCyberFilePath(profilePath, profile);
  SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
  snprintf(session->upperFolder, sizeof session->upperFolder, "%s", folders.parent.c_str());
  snprintf(session->topFolder, sizeof session->topFolder, "%s", folders.grandparent.c_str());
  char expanded[MAX_PATH] = "";
  snprintf(expanded, sizeof expanded, "%s", reportPath ? reportPath : "");
  NormalizeLogPath(expanded, folders.data.c_str());
  snprintf(session->reportPath, sizeof session->reportPath, "%s", expanded);
  if (profile->RealtimeAnalysis == 0) return REALTIME_REPORT_DONE;

  WORD built = BuildRealtimeReport(profile, profilePath, startTime, endTime, reportPath, styleName, session.get(),
                                   &profile->Servers, status, checkOnly);
  auto* tables = static_cast<AnalysisTables*>(session->tables);
  // An empty title keeps the profile description the tables already hold.
  if (tables && reportTitle && *reportTitle) snprintf(tables->ReportTitle, sizeof tables->ReportTitle, "%s", reportTitle);
  if (checkOnly) {
    ReleaseSessionTables(session.get());
    return built;
  }
  if (built != 0) {
    ReleaseSessionTables(session.get());
    return built == 7 ? REALTIME_REPORT_CANCELLED : REALTIME_REPORT_NO_DATA;
  }
  if (!tables) return REALTIME_REPORT_NO_DATA;
  SortSectionTables(tables, 0);
  if (beforeWrite) beforeWrite();
  if (language && *language) {
    if (tables->TemplatePath[0]) DeleteFileA(tables->TemplatePath);
    snprintf(session->language, sizeof session->language, "%s", language);
    PrepareWorkingTemplate(session.get(), tables);
  }
  if (ReportLanguage* old = ReloadLanguage(session.get(), tables)) {
    // The old texts are only compared with: a failed translation keeps
    // what it could not change, and the old record goes either way.
    TranslateTableLabels(tables, old);
    FreeReportLanguage(old);
  }
  bool cancelled = false;
  uint32_t written = WriteHtmlReport(session.get(), tables, status, &cancelled);
  ReleaseSessionTables(session.get());
  return written ? REALTIME_REPORT_DONE : cancelled ? REALTIME_REPORT_CANCELLED : REALTIME_REPORT_FAILED;
} QUILLAN_BARRIER(REALTIME_REPORT_FAILED)

}  // extern "C"
