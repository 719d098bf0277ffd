// The report session's side of the analysis: its tables are loaded at
// creation, every hit that passes the filters is counted into them, and
// they are released with the session.
#include <string.h>

#include <string>

#include "analysis_settings.h"
#include "engine_register.h"
#include "hit_pipeline.h"
#include "per_hit_analysis.h"
#include "report_frame.h"
#include "report_session.h"
#include "spin_wait.h"
#include "thread_heap.h"

namespace {

// The profile file lies in the engine's data folder, beside the other
// profiles, unless its name carries a folder of its own.
std::string SessionProfilePath(const ReportSession* session) {
  const char* name = session->profileFileName;
  if (!name[0]) return "";
  if (strchr(name, ':') || name[0] == '\\' || name[0] == '/') return name;
  std::string folder = Engine_DataFolder();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + name;
}

}  // namespace

int LoadAnalysisSettings(ReportSession* session, int tableFlag, WorkingTemplate working) {
  if (!session) return 0;
  std::string profilePath = SessionProfilePath(session);
  AnalysisSettingsSource source;
  source.topFolder = session->topFolder;
  source.reportPath = session->reportPath;
  source.profileFilePath = profilePath.c_str();
  source.language = session->language;
  source.textFolder = session->textFolder;
  source.start = static_cast<uint32_t>(session->startTime);
  source.end = static_cast<uint32_t>(session->endTime);
  AnalysisTables* tables = nullptr;
  int loaded = LoadAnalysisSettingsFrom(source, tableFlag, &session->tablesHandle, &tables);
  session->tables = tables;
  if (tables && working == WorkingTemplate::FromItems) {
    // Without items nothing is written and no section is selected.
    PrepareWorkingTemplate(session, tables);
    LoadSectionSelection(tables->TemplatePath);
  }
  return loaded;
}

int CloneAnalysisSettings(ReportSession* session, ReportSession* source, int tableFlag) {
  if (!session || !source || !source->tables) return 0;
  AnalysisTables* tables = nullptr;
  int cloned = CloneAnalysisSettingsFrom(static_cast<AnalysisTables*>(source->tables), source->topFolder,
                                         tableFlag, &session->tablesHandle, &tables);
  session->tables = tables;
  return cloned;
}

int ReleaseSessionTables(ReportSession* session) {
  if (!session) return 1;
  EndSessionHits(session);
  auto* tables = static_cast<AnalysisTables*>(session->tables);
  ReleaseAnalysisTables(&session->tablesHandle, &tables);
  session->tables = nullptr;
  return 1;
}

int AnalyzeSessionHit(ReportSession* session, RirRecord* record) {
  if (!session || !session->tables) return 0;
  HitContext context;
  context.hasSession = true;
  if (session->profile) {
    context.filters = session->profile->lpFilters;
    context.servers = &session->profile->Servers;
  }
  context.overrideMultiHome = session->overrideMultiHome;
  context.topFolder = session->topFolder;
  return AnalyzeHitOn(context, static_cast<AnalysisTables*>(session->tables), record, session->pipeline);
}

int AnalyzeSessionHitInRun(ReportSession* session, RirRecord* record) {
  if (session && !session->hitRunBegun) {
    session->hitRunBegun = true;
    ThreadHeap_Begin();
    // The session's thread, two workers and the read-ahead.
    if (ProcessorsFor(4)) session->pipeline = HitPipeline_Start();
  }
  return AnalyzeSessionHit(session, record);
}

bool EndSessionHits(ReportSession* session) {
  if (!session || !session->hitRunBegun) return true;
  session->hitRunBegun = false;
  bool counted = HitPipeline_Settle(session->pipeline);
  HitPipeline_Stop(session->pipeline);
  session->pipeline = nullptr;
  ThreadHeap_End();
  return counted;
}
