// The report session's side of the analysis: its tables are loaded at
// creation, every hit that passes the filters is counted into them, and
// they are released with the session.
#include <string.h>

#include <string>

#include "analysis_settings.h"
#include "engine_register.h"
#include "per_hit_analysis.h"
#include "report_frame.h"
#include "report_session.h"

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
  if (tables) tables->Run = session->run;
  if (tables && working == WorkingTemplate::FromItems) {
    // Without items nothing is written and no section is selected. The
    // selection comes from the text as it is written, not from the file again.
    SectionSelectionReader selection(*session->run);
    if (PrepareWorkingTemplate(session, tables, [&selection](std::string_view piece) { selection.Feed(piece); }))
      selection.Finish();
    else
      LoadSectionSelectionText(*session->run, {});  // none, not the part read before a failure
  }
  return loaded;
}

int CloneAnalysisSettings(ReportSession* session, ReportSession* source, int tableFlag) {
  if (!session || !source || !source->tables) return 0;
  AnalysisTables* tables = nullptr;
  int cloned = CloneAnalysisSettingsFrom(static_cast<AnalysisTables*>(source->tables), source->topFolder,
                                         tableFlag, &session->tablesHandle, &tables);
  session->tables = tables;
  // A copy of a session's settings works for that session's run.
  session->run = source->run;
  if (tables) {
    tables->Run = session->run;
    if (tables->TemplatePath[0]) LoadSectionSelection(*session->run, tables->TemplatePath);
  }
  return cloned;
}

int ReleaseSessionTables(ReportSession* session) {
  if (!session) return 1;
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
  return AnalyzeHit(context, static_cast<AnalysisTables*>(session->tables), record);
}
