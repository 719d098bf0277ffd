// The web engine's sections for the report variables: a section's table, a
// visitor row's path, and the page titles of the documents section.
#include "section_access.h"

#include <cstring>

#include "engine_settings.h"
#include "hit_classify.h"
#include "path_text.h"
#include "report_writer_pending.h"
#include "vx_ui.h"

// The result points into the tables' own array, so it is not the caller's to free. It is null for
// missing tables or an n past the count, so callers must test it.
SummaryTable* GetSummaryTable(AnalysisTables* tables, uint32_t n) {
  if (!tables || !tables->Template.TopTablesPtr || n >= tables->Template.TopTablesCount) return nullptr;
  return &tables->Template.TopTablesPtr[n];
}

std::string ItemPathText(AnalysisTables* tables, const SummaryTable* t, int b, uint32_t r) {
  const NameTable* i = TableRow(t, b, r);
  if (!i) return "";
  return FormatPathText(tables, i);
}

// With useHTMLTitleExtensions at 0 each extension passes, even an empty or null one. Otherwise an
// empty extension fails, and the rest must match a listed type, case ignored.
int IsTitleFetchType(const AnalysisTables* tables, const char* extension) {
  if (Engine_Settings().useHTMLTitleExtensions == 0) return 1;
  if (!extension || !*extension || !tables || !tables->FetchTitleTypes) return 0;
  for (uint16_t k = 0; k < tables->FetchTitleTypesCount; ++k)
    if (tables->FetchTitleTypes[k] && _stricmp(tables->FetchTitleTypes[k], extension) == 0) return 1;
  return 0;
}

// The buffer starts empty and is copied out whatever the result, so callers judge success by the
// text as well as by the return value. The stop flag goes in by address; the default page loop
// below tests it between fetches.
static int FetchTitle(AnalysisTables* tables, const char* url, std::string& out, RIR_STATUS_CALLBACK status) {
  char title[1032] = "";
  ReportPageFields& page = tables->Report.page;
  int got = RIR_GetHTML_Title(0, url, tables->HomePageUser, tables->HomePagePassword, title, status,
                              &page.titleFetchStop);
  out = title;
  return got;
}

static bool AcceptsTitle(AnalysisTables* tables, const char* url) {
  char dir[VXUI_PATH_LEN] = "", name[VXUI_PATH_LEN] = "", ext[VXUI_PATH_LEN] = "";
  VXUI_ParsePath(url, nullptr, dir, name, ext);
  return IsTitleFetchType(tables, ext) &&
         IsDocumentURL(tables->DocumentTypesCount, tables->DocumentTypes, url, ext);
}

int GetPageTitleForURL(AnalysisTables* tables, const char* url, std::string& out, RIR_STATUS_CALLBACK status) {
  out.clear();
  if (!tables || !url) return 0;
  char scheme[VXUI_PATH_LEN] = "", host[VXUI_PATH_LEN] = "", rest[VXUI_PATH_LEN] = "";
  VXUI_ParseURL(url, scheme, host, rest);
  char dir[VXUI_PATH_LEN] = "", name[VXUI_PATH_LEN] = "", ext[VXUI_PATH_LEN] = "";
  VXUI_ParsePath(rest[0] ? rest : url, nullptr, dir, name, ext);
  // Neither a file name nor an extension means the URL names a folder. It is fetched as it stands,
  // except for file and ftp, where the default page names are appended and tried in list order.
  if (!name[0] && !ext[0]) {
    const bool file = _stricmp(scheme, "file") == 0, ftp = _stricmp(scheme, "ftp") == 0;
    if (!file && !ftp) return FetchTitle(tables, url, out, status);
    int got = 0;
    // Ends at the first title that is not empty, or once the stop flag is set.
    for (FilterString* d = tables->DefaultPages; d && tables->Report.page.titleFetchStop == 0 && out.empty();
         d = d->next) {
      if (!d->text) continue;
      std::string candidate = std::string(url) + d->text;
      if (AcceptsTitle(tables, candidate.c_str())) got = FetchTitle(tables, candidate.c_str(), out, status);
      // For ftp only the first default page that has a text is considered, even when AcceptsTitle
      // turned it down.
      if (ftp) break;
    }
    return got;
  }
  if (AcceptsTitle(tables, url)) return FetchTitle(tables, url, out, status);
  return 0;
}
