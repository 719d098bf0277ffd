// Temporary first page and working template of a report run.
#include "report_temp_files.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "quillan_report_files.h"
#include "report_session.h"

namespace {

// Copies folder + sub into out (size bytes); 0 when it does not fit.
int JoinFolder(char* out, size_t size, const char* folder, const char* sub) {
  // snprintf reports the length the whole text needs, so a result equal to size already means the
  // terminator pushed a character out, and the path counts as not fitting.
  int n = snprintf(out, size, "%s%s", folder, sub);
  return n >= 0 && static_cast<size_t>(n) < size;
}

}  // namespace

int MakeTempReportName(char* path, size_t size) {
  if (!path || size == 0) return 0;
  const size_t folder = strlen(path);
  // Each try overwrites the previous name at the same offset behind the folder: with TEMP0.HTM and
  // TEMP1.HTM on disk, the third pass leaves TEMP2.HTM in path.
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    int written = snprintf(path + folder, size - folder, "TEMP%u.HTM", n);
    // A name that does not fit ends the search, because later numbers are never shorter.
    if (written < 0 || folder + static_cast<size_t>(written) >= size) break;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 1;
  }
  // Cuts the last tried name off again, so that a caller never takes an existing or shortened name
  // for a free one.
  path[folder] = '\0';
  return 0;
}

int PrepareTempReportFiles(const ReportSession* session, const ReportTemplateSession& templates,
                           AnalysisTables* tables, const TemplateTextSink& onText) {
  if (!session || !tables) return 0;
  if (JoinFolder(tables->TempPagePath, sizeof tables->TempPagePath, session->topFolder, "Base\\Images\\"))
    MakeTempReportName(tables->TempPagePath, sizeof tables->TempPagePath);
  if (!JoinFolder(tables->TemplatePath, sizeof tables->TemplatePath, session->upperFolder, "Template\\") ||
      !MakeTempReportName(tables->TemplatePath, sizeof tables->TemplatePath)) {
    tables->TemplatePath[0] = '\0';  // nothing named, nothing to delete later
    return 0;
  }
  const char* name = tables->LogFormatCode == 7   ? "referlog.var"
                     : tables->LogFormatCode == 8 ? "agentlog.var"
                                                  : RIR_GetTemplateFilename();
  // The template's name must be settled first, since TrimSections creates the file at that path.
  return TrimSections(tables->TemplatePath, templates, name, onText);
}
