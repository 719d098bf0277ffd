// The page frame of a proxy report: the switches, the style, the pictures,
// the template copied by the shared page writer with the proxy's variables,
// and the frames of a framed style.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "engine_register.h"
#include "folders.h"
#include "graph_files.h"
#include "report_intervals.h"
#include "chart_spec.h"
#include "proxy_report_vars.h"
#include "proxy_session.h"
#include "report_language_paths.h"
#include "report_markers.h"
#include "report_output.h"
#include "report_templates.h"
#include "table_access.h"
#include "vx_ui.h"

namespace {

// The page writer's answers for a proxy report.
class ProxResolver : public PageVariableResolver {
 public:
  explicit ProxResolver(ProxReportRun& run) : run_(run) {}
  void Resolve(const std::string& name, std::string& out, int* markerFlag) override {
    ProxExpandReportVariable(run_, name.c_str(), out, markerFlag);
  }

 private:
  ProxReportRun& run_;
};

// The text after the last '.' of the file name; empty without one.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

bool Is(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

void ReadSwitches(ProxReportSwitches& s) {
  const std::string moduleIni = ReportFiles_ModuleIniPath();
  char baseIni[MAX_PATH];
  GetBaseIniFilePath(baseIni);
  s.noPageTitles = GetPrivateProfileIntA("Defaults", "NoHTMLTitles", 1, moduleIni.c_str());
  s.debug = GetPrivateProfileIntA("Main", "Debug", 0, baseIni);
  s.fullPath = GetPrivateProfileIntA("Report", "Full Path", 0, moduleIni.c_str());
  s.graphType = GetPrivateProfileIntA("Report", "Graph Type", 0, moduleIni.c_str());
}

void Report(const ProxReportRun& run, const std::string& file, int picture) {
  if (run.status) run.status(1, file.c_str(), picture);
}

// The logo, the program's picture and the background beside the report; a
// picture that cannot be copied only beeps.
void CopyPictures(ProxReportRun& run) {
  const std::string imagesRef = ReportFiles_ProgramFolder() + "Base\\Images\\x";
  const std::string folder = ReportFiles_FolderOf(run.outputPath);
  if (!run.wordExcel) {
    Report(run, run.style.logoPicture, 1);
    if (!CopyReportFile(imagesRef.c_str(), run.style.logoPicture, run.outputPath.c_str()))
      MessageBeep(static_cast<UINT>(-1));
    const std::string picture = folder + "proxanlz.gif";
    Report(run, picture, 1);
    CopyFileA((ReportFiles_ModuleFolder() + "images\\proxanlz.gif").c_str(), picture.c_str(), FALSE);
  }
  if (run.style.backgroundPicture[0]) {
    Report(run, run.style.backgroundPicture, 1);
    if (!CopyReportFile(imagesRef.c_str(), run.style.backgroundPicture, run.outputPath.c_str()))
      MessageBeep(static_cast<UINT>(-1));
  }
  // A missing picture does not fail the report.
  SetSummaryError("");
}

// The report becomes three pages: the contents beside the report, both in
// a frame set written over the report's own name.
void WriteFrames(const ProxReportRun& run) {
  char ext[10] = "";
  GetPrivateProfileStringA("defaults", "ReportFrameExt", "htm", ext, sizeof ext,
                           ReportFiles_ModuleIniPath().c_str());
  const std::string& out = run.outputPath;
  const size_t slash = out.find_last_of('\\');
  if (slash == std::string::npos) return;
  const std::string folder = out.substr(0, slash + 1);
  std::string base = out.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  const std::string contentName = base + "_b." + ext, tocName = base + "_t." + ext;
  const std::string content = folder + contentName, toc = folder + tocName;

  Report(run, content, 0);
  if (!CopyFileA(out.c_str(), content.c_str(), FALSE)) return;
  Report(run, toc, 0);
  std::string pages = content;
  pages.push_back('\0');  // the list's closing zero; c_str() adds the other
  const std::string styleIni = ReportFiles_ProgramFolder() + "Style.ini";
  VXUI_GenerateTocHtml(pages.c_str(), "CONTENT", run.styleName.c_str(), styleIni.c_str(), toc.c_str());

  const std::string title = run.html ? HtmlText(run.title) : run.title;
  std::string text = "<HTML>\r\n<HEAD>\r\n<TITLE>" + title +
                     "</TITLE>\r\n"
                     "<script language = \"Javascript\">\r\n<!-- Begin JavaScript\r\n"
                     "if (top.location != location)\r\n   top.location.href = location.href;\r\n"
                     "// End -->\r\n</script>\r\n</HEAD>\r\n";
  char frames[600];
  snprintf(frames, sizeof frames,
           "<FRAMESET COLS=\"%u%%,*\" BORDER=2>\r\n<FRAME SRC=\"%s\" NAME=TOC SCROLLING=AUTO>\r\n"
           "<FRAME SRC=\"%s\" NAME=CONTENT SCROLLING=AUTO>\r\n</FRAMESET>\r\n<BODY>\r\n</BODY>\r\n</HTML>",
           run.style.tocWidth, HtmlText(tocName).c_str(), HtmlText(contentName).c_str());
  text += frames;
  // A frame set that cannot be written leaves the two pages; the report
  // still stands.
  ReportPage page;
  if (page.Create(out)) {
    page.Write(text);
    page.Close();
  }
}

}  // namespace

int ProxWriteReportPages(ProxReportRun& run) {
  ProxComputeReportTotals(run);
  ReadSwitches(run.switches);
  const std::string ext = ExtensionOf(run.outputPath);
  if (Is(ext, "doc") || Is(ext, "xls")) {
    run.switches.graphType = 2;
    run.switches.fullPath = 1;
    run.wordExcel = true;
  }
  run.html = !run.wordExcel && !Is(ext, "txt") && !Is(ext, "cma");
  Engine_EnsureProgramFolder();
  ProxReadReportStyle(run.styleName, run.style);
  ReportChartSettings& charts = ReportCharts();
  charts.graphFormat = run.switches.graphType;
  charts.fullPaths = run.switches.fullPath;
  charts.debug = run.switches.debug;
  charts.notHtml = run.wordExcel;
  charts.chartCounter = 0;
  charts.reportError = [](const char* text) { SetSummaryError(text); };
  // The header's period and creation texts.
  SetPeriodText(run.tables, run.tables->StartTime, run.tables->EndTime);
  SetReportCreatedText(run.tables);
  CopyPictures(run);

  if (run.templatePath.empty() || GetFileAttributesA(run.templatePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetSummaryErrorId(kTextFailedOpen, run.templatePath.c_str());
    return 0;
  }
  // The language's texts go into the working template before the copy; a
  // template left with its references would put their names in the page.
  ReportTemplateSession names;
  names.styleName = run.styleName;
  names.languageName = run.languageName.empty() ? "ENGLISH" : run.languageName;
  std::string text;
  if (!ReplaceLanguageVar(run.templatePath.c_str(), names, nullptr, &text)) return 0;

  PageRun page;
  ProxResolver resolver(run);
  page.resolver = &resolver;
  page.lineEndEscapes = false;
  Report(run, run.outputPath, 0);
  if (!page.page.Create(run.outputPath)) {
    SetSummaryErrorId(kTextFailedOpen, run.outputPath.c_str());
    return 0;
  }
  if (!RunPageWriter(page, text)) {
    page.page.Abandon(true);
    return 0;
  }
  // The page ends where the writer ended: bytes of lines taken back at the
  // end are not left behind.
  if (!page.page.Close()) {
    SetSummaryErrorId(kTextFailedWrite);
    DeleteFileA(run.outputPath.c_str());
    return 0;
  }
  if (run.style.framePage && !run.wordExcel && !ext.empty() && !Is(ext, "txt") && !Is(ext, "cma")) WriteFrames(run);
  return 1;
}

int ProxWriteSessionReport(ProxReportSession& session, PROX_STATUS_CALLBACK status) {
  if (!session.run || !session.run->tables) {
    SetSummaryErrorId(kTextOutOfMemory);
    return 0;
  }
  ProxRun& analysis = *session.run;
  ProxReportRun run;
  run.tables = analysis.tables.get();
  run.status = status;
  run.styleName = session.style;
  run.languageName = session.language;
  run.realtimePeriods = analysis.realtimePeriods;
  run.title = analysis.title;
  const std::string templ = ReportFiles_TemplateFolder() + "template.var";
  run.templatePath = run.tables->Settings.templateWorkPath;
  // Without a working copy the template itself was missing: named in the error.
  if (run.templatePath.empty()) run.templatePath = templ;
  // A run without content choices has no trimmed copy: it writes the whole
  // template, from a copy, as the language pass changes it in place.
  else if (GetFileAttributesA(run.templatePath.c_str()) == INVALID_FILE_ATTRIBUTES)
    CopyFileA(templ.c_str(), run.templatePath.c_str(), TRUE);
  run.outputPath = session.reportPath;
  // The user's chart choices of the run's sections.
  SetCurrentTemplateSections(session.contentList, session.contentCount);
  const int written = ProxWriteReportPages(run);
  SetCurrentTemplateSections(nullptr, 0);
  return written;
}
