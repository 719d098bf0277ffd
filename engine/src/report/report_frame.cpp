// WriteHtmlReport and the frame of a report: files, style, pages, frames.
#include "report_frame.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "folders.h"
#include "ini_sections.h"
#include "page_titles.h"
#include "report_language_paths.h"
#include "report_markers.h"
#include "report_sections.h"
#include "report_style_keys.h"
#include "report_session.h"
#include "report_templates.h"
#include "report_vars.h"
#include "report_writer.h"
#include "graph_files.h"
#include "report_temp_files.h"
#include "report_writer_pending.h"
#include "zazidiro_lookup.h"
#include "section_access.h"

namespace {

// The page writer at work: one for the engine, which writes one report at a
// time (checked in debug builds).
ReportRun* g_run = nullptr;

// Writes a whole report. WriteHtmlReport reads switches and style, chooses page names, copies
// pictures, has the template's language references replaced and hands the text to RunPageWriter.
// That run calls back into SplitReportPage through run.splitPage, which closes the current page
// and opens the next. The state they share is the ReportRun and the page fields of the tables. The
// last page's tail and, with frames, the frame set follow once the run has succeeded.
const char kProductReport[] = "Vexlanes Web Log Analyzer Report";
const char* const kFrameImages[] = {"tocarw.gif", "tocsel.gif", "tocclr.gif", "false.gif",
                                    "true.gif",   "collall.gif", "expall.gif"};

// ReadReportStyle indexes the key tables with the field counts, so unequal counts would read past
// a table or leave keys unread.
static_assert(kStyleColourCount == kStyleKeyColourCount && kStyleFontCount == kStyleKeyFontCount,
              "the style's fields follow the style file's keys");

std::string StyleIniPath() { return ReportFiles_ProgramFolder() + "style.ini"; }


// N comes from the array itself, so each field is cut to its own size and terminated. The text is
// an argument, not the format, so percent signs in it stay as they are.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  snprintf(field, N, "%s", text.c_str());
}

// Compares three characters only, so htm, html and HTML all pass.
bool BeginsHtm(const std::string& extension) { return _strnicmp(extension.c_str(), "htm", 3) == 0; }

// The frame set refers to its pages by bare file name, which works because they lie in the same
// folder as the frame set.
std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Name rep, counter 3 and extension htm give rep_03_b.htm in the report's folder; a counter of 100
// or more simply takes more digits.
std::string ContentPageName(const ReportRun& run, int counter) {
  char name[MAX_PATH * 2];
  snprintf(name, sizeof name, "%s%s_%02d%s.%s", run.folder.c_str(), run.name.c_str(), counter, "_b",
           run.extension.c_str());
  return name;
}

// The template opens the body of the first page only; a page that a split
// starts takes the same colours, background and font, and is closed again
// before its tail.
const char kBodyClose[] = "</FONT></BODY>\r\n";

std::string BodyOpening(const AnalysisTables* tables) {
  const ReportStyle& style = tables->Report.style;
  std::string text = "<BODY BGCOLOR=\"" + PageText(tables, style.colours[kColourPageBackground]) + "\" TEXT=\"" +
                     PageText(tables, style.colours[kColourPageText]) + "\"";
  if (style.backgroundPicture[0]) text += " BACKGROUND=\"" + PageText(tables, style.backgroundPicture) + "\"";
  return text + "><FONT FACE=\"" + PageText(tables, style.fonts[0]) + "\">\r\n";
}

// Closes the current page at a split and lists it for the table of contents.
// closeBody: the template has not closed the page's body yet.
bool ClosePageAtSplit(ReportRun& run, bool closeBody) {
  bool ok = !closeBody || run.page.Write(kBodyClose, strlen(kBodyClose));
  // The call stands before "&& ok", here and at Close below, so the tail is tried and the file
  // closed even after an earlier write failed.
  ok = WritePageTail(run.page) && ok;
  // Read before Close, because the page list and the status call need it afterwards.
  std::string path = run.page.Path();
  ok = run.page.Close() && ok;
  if (!ok) {
    SetSummaryErrorId(kTextFailedWrite);
    return false;
  }
  run.pageList.push_back(path);
  if (run.status) run.status(1, path.c_str(), 0);
  return true;
}

bool CreatePage(ReportRun& run, const std::string& path) {
  if (run.page.Create(path)) return true;
  SetSummaryErrorId(kTextFailedOpen, path.c_str());
  return false;
}

// A frame set that cannot be written fails the report: the caller would
// otherwise hand on a report without its first page.
bool WriteFrameSet(ReportRun& run, const std::string& reportPath) {
  ReportPage frames;
  if (!frames.Create(reportPath)) {
    SetSummaryErrorId(kTextFailedCreate, reportPath.c_str());
    return false;
  }
  char text[4096];
  // A tocWidth of 20 gives COLS="20%,*": the table of contents takes a fifth of the window and the
  // content frame the rest. The doubled percent sign prints as one.
  snprintf(text, sizeof text,
           "<HTML>\r\n<HEAD>\r\n<TITLE>%s</TITLE>\r\n</HEAD>\r\n"
           "<FRAMESET COLS=\"%u%%,*\" BORDER=2>\r\n"
           "<FRAME SRC=\"%s\" NAME=TOC SCROLLING=AUTO>\r\n"
           "<FRAME SRC=\"%s\" NAME=CONTENT SCROLLING=AUTO>\r\n"
           "</FRAMESET>\r\n<BODY>\r\n</BODY>\r\n</HTML>",
           HtmlText(run.tables->ReportTitle).c_str(), run.tables->Report.style.tocWidth, FileNameOf(run.tocPage).c_str(),
           FileNameOf(run.firstPage).c_str());
  bool ok = frames.Write(text, strlen(text));
  // Close runs even after a failed write, so the file is no longer held open when it is deleted
  // below.
  ok = frames.Close() && ok;
  if (!ok) {
    SetSummaryErrorId(kTextFailedWrite);
    DeleteFileA(reportPath.c_str());
    return false;
  }
  if (run.status) run.status(1, reportPath.c_str(), 0);
  return true;
}

// Removes each ' BACKGROUND="%%Style_BackgroundPicture%%"' (any case).
void DropEmptyBackground(std::string& text) {
  static const char kAttribute[] = " BACKGROUND=\"%%Style_BackgroundPicture%%\"";
  const size_t n = sizeof kAttribute - 1;
  size_t out = 0;
  // Compacts the text in place. out never passes at, so no character is overwritten before it has
  // been read.
  for (size_t at = 0; at < text.size();) {
    if (text[at] == ' ' && text.size() - at >= n && _strnicmp(text.c_str() + at, kAttribute, n) == 0) {
      at += n;
      continue;
    }
    text[out++] = text[at++];
  }
  text.resize(out);
}

}  // namespace

// While a report is being written, the switch read at its start counts, so a change of the INI
// file in between has no effect on its pages. At other times the INI file is read on each call.
// Only the value 1 turns titles off.
bool PageTitlesOff() {
  if (g_run && g_run->session) return g_run->session->run->switches.noHtmlTitles == 1;
  return GetPrivateProfileIntA("Defaults", "NoHTMLTitles", 0, ReportFiles_ModuleIniPath().c_str()) == 1;
}
// Null except while RunPageWriter is at work, so callers must check it.
ReportRun* CurrentReportRun() { return g_run; }

// Returns the number of bytes written, or 0 when the write failed; the head is never empty, so 0
// is unambiguous. Callers start their line count from this length. A null or empty title is
// replaced by the product text.
size_t WritePageHead(ReportPage& page, const char* reportTitle) {
  const std::string title = reportTitle && *reportTitle ? HtmlText(reportTitle) : kProductReport;
  const std::string head = std::string("<HTML>\r\n<!-- ") + kProductReport + " -->\r\n<HEAD><TITLE>" + title +
                           "</TITLE></HEAD>\r\n";
  return page.Write(head.data(), head.size()) ? head.size() : 0;
}

// 9 is the seven characters of the closing tag plus CR LF.
bool WritePageTail(ReportPage& page) { return page.Write("</HTML>\r\n", 9); }

uint32_t ReadStyleSortBy(const char* styleName, int def) {
  return static_cast<uint32_t>(GetPrivateProfileIntA(styleName, "Sort By", def, StyleIniPath().c_str()));
}

void ReadReportStyle(AnalysisTables* tables, const char* styleName) {
  ReportStyle& s = tables->Report.style;
  // One reading of the file for its 30 keys: a profile call per key opens
  // it again each time.
  IniSections ini(StyleIniPath());
  auto text = [&](const char* key, const char* def, size_t keep) {
    return ReadStyleIniText(ini, styleName, key, def, keep);
  };
  // A hash sign is put before each colour, so FFCC00 is stored as #FFCC00.
  for (int k = 0; k < kStyleColourCount; ++k)
    Put(s.colours[k], "#" + text(kStyleColourKeys[k].key, kStyleColourKeys[k].def, 6));
  Put(s.backgroundPicture, text("Background Filename", "", 259));
  std::string logo = text("Logo Filename", "vxlogoss.gif", 259);
  // An empty text falls back to the default logo as well, not just a missing key.
  Put(s.logoPicture, logo.empty() ? "vxlogoss.gif" : logo);
  for (int k = 0; k < kStyleFontCount; ++k) Put(s.fonts[k], text(kStyleFontKeys[k], "Arial", 63));
  std::string columns = text("Table Columns", "012", 15);
  // Column k is on when its digit occurs anywhere in the text: "02" or "20" turns on columns 0 and
  // 2 and leaves 1 off. The order of the digits does not matter.
  for (int k = 0; k < kStyleColumnCount; ++k) s.columns[k] = columns.find(static_cast<char>('0' + k)) != std::string::npos;
  s.sortBy = static_cast<uint32_t>(ini.GetInt(styleName, "Sort By", 1));
  Put(s.numberAlignment, text("Number Alignment", "CENTER", 7));
  s.framePage = ini.GetInt(styleName, "Frame Page", 0);
  Put(s.separateFiles, text("Separate Files", "PER_REPORT", 31));
  s.frameWidth = ini.GetInt(styleName, "Frame Width", 1);
  s.tocWidth = ini.GetInt(styleName, "TOC Width", 20);
  s.longDescription = ini.GetInt(styleName, "Long Description", 1);
}

// Both folders must end in a separator, since names are simply appended. An existing file of that
// name is replaced, and a failed copy does not stop the report.
void CopyProgramImage(const std::string& moduleFolder, const std::string& reportFolder, const char* name,
                      RIR_STATUS_CALLBACK status) {
  std::string to = reportFolder + name;
  if (status) status(1, to.c_str(), 1);
  CopyFileA((moduleFolder + "images\\" + name).c_str(), to.c_str(), FALSE);
}

// Splitting applies to HTML reports only, so other extensions give 0 whatever the style says.
// page.notHtml must be set before the first call, which WriteHtmlReport does ahead of choosing the
// first page's name.
int IsSeparateFilesMode(const AnalysisTables* tables, const char* mode) {
  if (tables->Report.page.notHtml) return 0;
  const char* dot = strrchr(tables->ReportPath, '.');
  if (!dot || _strnicmp(dot + 1, "htm", 3) != 0) return 0;
  return _stricmp(tables->Report.style.separateFiles, mode) == 0 ? 1 : 0;
}

// Compares the name of the coming part (topOfFileName) with that of the current one
// (topOfFileGroup) and starts a new file when the style asks for it. True means go on, also when
// nothing was split; false means a page could not be written or created, with the error text
// already set.
bool SplitReportPage(ReportRun& run) {
  ReportPageFields& page = run.tables->Report.page;
  // The first page is open already, so the first name met just becomes the current group.
  if (!page.topOfFileGroup[0]) {
    Put(page.topOfFileGroup, page.topOfFileName);
    return true;
  }
  if (_stricmp(page.topOfFileName, "TableOfContents") == 0) {
    Put(page.topOfFileGroup, page.topOfFileName);
    // Without frames the report ends here: stopped is set and true returned, because this is a
    // normal end and not an error.
    if (!run.htmlFrames) {
      run.stopped = true;
      return true;
    }
    // Passes false because at this point the template has closed the body itself; a second closing
    // would be written otherwise.
    if (!ClosePageAtSplit(run, false)) return false;
    run.tocPage = run.folder + run.name + "_t." + run.extension;
    if (!CreatePage(run, run.tocPage)) return false;
    // No head is written to this page here, so its positions start at 0, unlike those of a content
    // page below.
    run.bookmark = run.lineBookmark = run.chapterBookmark = 0;
    run.lineCount = 0;
    return true;
  }
  // PER_CHAPTER splits at each call that gets here. PER_SECTION splits only when the name changes,
  // ignoring case: after group Users, another Users stays on the page and Pages starts a new one.
  if (IsSeparateFilesMode(run.tables, "PER_CHAPTER") ||
      (IsSeparateFilesMode(run.tables, "PER_SECTION") && _stricmp(page.topOfFileName, page.topOfFileGroup) != 0)) {
    Put(page.topOfFileGroup, page.topOfFileName);
    if (!ClosePageAtSplit(run, true)) return false;
    std::string next = ContentPageName(run, run.pageCounter++);
    if (!CreatePage(run, next)) return false;
    size_t head = WritePageHead(run.page, run.tables->ReportTitle);
    const std::string body = BodyOpening(run.tables);
    if (head == 0 || !run.page.Write(body)) {
      SetSummaryErrorId(kTextFailedWrite);
      return false;
    }
    head += body.size();
    // The positions start behind what has just been written: a head of 150 bytes and a body
    // opening of 120 give 270.
    run.bookmark = run.lineBookmark = run.chapterBookmark = head;
    run.lineCount = static_cast<int64_t>(head);
  }
  return true;
}

// Starts with the name unchanged, so an identifier without a variant, or a session without a
// profile, passes through as it is. The session comes as an untyped pointer because this function
// is handed to ReplaceLanguageVar as a callback.
void MapColumnHeaderId(void* sessionPointer, const char* name, std::string& out) {
  out = name;
  auto* session = static_cast<ReportSession*>(sessionPointer);
  const AnalysisProfile* profile = session ? session->profile : nullptr;
  if (!profile) return;
  auto enabled = [](const ZAZidiro* block) { return block && block->ZAZidiroEnabled != 0; };
  const bool cluster = FileInfo_GetServerCount(&profile->LogSources) > 1;
  // The first match wins. The last branch drops the final "TC" and appends "ClusterTC", so
  // TopCountriesTC becomes TopCountriesClusterTC when there is more than one server.
  if (strcmp(name, "TopAuthUsersTC") == 0 && enabled(profile->lpZAZidiroAuthUser))
    out = "TopAuthUsersZAZidiroTC";
  else if (strcmp(name, "TopUsersTC") == 0 && enabled(profile->lpZAZidiroIP))
    out = "TopUsersZAZidiroTC";
  else if (cluster && (strcmp(name, "TopCountriesTC") == 0 || strcmp(name, "TopClientErrorsTC") == 0 ||
                       strcmp(name, "Top404ErrorsTC") == 0 || strcmp(name, "TopServerErrorsTC") == 0))
    out = std::string(name, strlen(name) - 2) + "ClusterTC";
}

// Marks fixed sections as empty for log formats 7 and 8 and does nothing for others. It only sets
// the mark and never clears one. The highest index is 41, so run.sections needs at least 42
// entries, and renumbering the sections means changing both lists.
void ForceSectionsForLogFormat(RunContext& run, uint16_t logFormat) {
  static const uint8_t kReferrer[] = {0, 1, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 36, 37, 38, 41};
  static const uint8_t kAgent[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 14, 15, 16, 17, 18,
                                   19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 35, 36, 37, 38, 41};
  auto force = [&run](const uint8_t* list, size_t n) {
    for (size_t k = 0; k < n; ++k) run.sections[list[k]].Empty = 1;
  };
  // sizeof equals the number of entries only because the elements are single bytes.
  if (logFormat == 7) force(kReferrer, sizeof kReferrer);
  if (logFormat == 8) force(kAgent, sizeof kAgent);
}

// An empty language name becomes ENGLISH. WriteHtmlReport uses the same fallback for its language
// pass, and the two must agree or the template and its texts would be in different languages.
int PrepareWorkingTemplate(ReportSession* session, AnalysisTables* tables, const TemplateTextSink& onText) {
  ReportTemplateSession templates;
  templates.sections = session->templateItems;
  templates.sectionCount = session->templateItemCount;
  templates.styleName = session->styleName;
  templates.languageName = session->language[0] ? session->language : "ENGLISH";
  templates.session = session;
  return PrepareTempReportFiles(session, templates, tables, onText);
}

// Returns 1 when the pages are written and closed, and 0 on failure or cancellation; cancelled, if
// given, tells the two apart. The order matters: style and extension decide the page names, and
// the picture copies may empty names that the template text depends on.
uint32_t WriteHtmlReport(ReportSession* session, AnalysisTables* tables, RIR_STATUS_CALLBACK status,
                         bool* cancelled) {
  if (cancelled) *cancelled = false;
  ReportRun run;
  run.session = session;
  run.tables = tables;
  run.status = status;
  // Lives on this function's stack and run points to it, so neither may be kept after the return.
  WebVariableResolver resolver(session, tables, status);
  run.resolver = &resolver;
  // The downcast holds because the run handed to RunPageWriter below is this ReportRun.
  run.splitPage = [](PageRun& page) { return SplitReportPage(static_cast<ReportRun&>(page)); };
  ReportPageFields& page = tables->Report.page;
  // Names left from an earlier report would make the first call of SplitReportPage close a page
  // instead of just adopting the name.
  page.topOfFileGroup[0] = page.topOfFileName[0] = '\0';
  tables->Report.totals = ReportSectionTotals{};
  session->run->announced[0] = '\0';  // each report names its sections anew

  Engine_EnsureProgramFolder();
  const std::string moduleIni = ReportFiles_ModuleIniPath();
  char baseIni[MAX_PATH];
  GetBaseIniFilePath(baseIni);
  ReportSwitches& switches = session->run->switches;
  switches.noHtmlTitles = GetPrivateProfileIntA("Defaults", "NoHTMLTitles", 0, moduleIni.c_str());
  switches.debug = GetPrivateProfileIntA("Main", "Debug", 0, baseIni);
  switches.fullPaths = GetPrivateProfileIntA("Report", "Full Path", 0, baseIni);
  switches.graphType = GetPrivateProfileIntA("Report", "Graph Type", 0, moduleIni.c_str());
  // Titles come only from the profile's own site.
  SetTitleFetchScope(tables->HomePageURL);
  ReadReportStyle(tables, session->styleName);

  const std::string reportPath = tables->ReportPath;
  size_t slash = reportPath.find_last_of("\\/:");
  run.folder = slash == std::string::npos ? "" : reportPath.substr(0, slash + 1);
  std::string file = reportPath.substr(run.folder.size());
  // Searched in the file name alone, so a dot in a folder name does not count. rep.v2.htm gives
  // the name rep.v2 and the extension htm.
  size_t dot = file.rfind('.');
  run.name = dot == std::string::npos ? file : file.substr(0, dot);
  run.extension = dot == std::string::npos ? "" : file.substr(dot + 1);
  page.notHtml = (_stricmp(run.extension.c_str(), "doc") == 0 || _stricmp(run.extension.c_str(), "xls") == 0);
  // Overrides the INI values, and must come before the chart settings below copy them.
  if (page.notHtml) {
    switches.graphType = 2;
    switches.fullPaths = 1;
  }
  ReportChartSettings& charts = ReportCharts();
  charts.graphFormat = switches.graphType;
  charts.fullPaths = switches.fullPaths;
  charts.debug = switches.debug;
  charts.notHtml = page.notHtml;
  charts.chartCounter = 0;
  // Chart errors thus end up in the same summary error text as those of the page writer.
  charts.reportError = [](const char* text) { SetSummaryError(text); };
  const bool html = !page.notHtml && BeginsHtm(run.extension);
  run.htmlFrames = html && tables->Report.style.framePage != 0;

  // With frames, reportPath is kept for the frame set and the content goes to another file:
  // rep_b.htm when all content shares one page, a numbered name otherwise. Without frames the
  // first page is reportPath itself.
  if (html && run.htmlFrames && IsSeparateFilesMode(tables, "PER_REPORT"))
    run.firstPage = run.folder + run.name + "_b." + run.extension;
  else if (run.htmlFrames)
    run.firstPage = ContentPageName(run, run.pageCounter++);
  else
    run.firstPage = reportPath;

  if (tables->LogFormatCode == 7 || tables->LogFormatCode == 8) {
    ForceSectionsForLogFormat(*session->run, tables->LogFormatCode);
    // A template already there was built before these sections were marked empty, so it is deleted
    // and built anew.
    if (tables->TemplatePath[0]) DeleteFileA(tables->TemplatePath);
    PrepareWorkingTemplate(session, tables);
  }

  // A session made without a working template gets one from its section
  // list now.
  if (!FileExists(tables->TemplatePath) && session->templateItems) PrepareWorkingTemplate(session, tables);

  const std::string imagesFolder = ReportFiles_ProgramFolder() + "Base\\Images\\";
  const std::string imagesRef = imagesFolder + "x";
  ReportStyle& style = tables->Report.style;
  // A picture the report does not ship is not named by its pages: an empty
  // name leaves the logo out. Word and Excel reports get no logo.
  if (!page.notHtml) {
    if (status) status(1, style.logoPicture, 1);
    if (!CopyReportFile(imagesRef.c_str(), style.logoPicture, run.firstPage.c_str())) {
      MessageBeep(static_cast<UINT>(-1));
      style.logoPicture[0] = '\0';
    }
    const std::string moduleFolder = ReportFiles_ModuleFolder();
    CopyProgramImage(moduleFolder, run.folder, "loganlz.gif", status);
    // Images for the frame layout, copied only when the style asks for frames.
    if (tables->Report.style.framePage != 0 && BeginsHtm(run.extension))
      for (const char* image : kFrameImages) CopyProgramImage(moduleFolder, run.folder, image, status);
  } else {
    style.logoPicture[0] = '\0';
  }
  if (style.backgroundPicture[0]) {
    if (status) status(1, style.backgroundPicture, 1);
    if (!CopyReportFile(imagesRef.c_str(), style.backgroundPicture, run.firstPage.c_str())) {
      MessageBeep(static_cast<UINT>(-1));
      style.backgroundPicture[0] = '\0';
    }
  }
  // A missing picture does not fail the report, so it leaves no error text.
  SetSummaryError("");

  ReportTemplateSession names;
  names.sections = session->templateItems;
  names.sectionCount = session->templateItemCount;
  names.styleName = session->styleName;
  names.languageName = session->language[0] ? session->language : "ENGLISH";
  names.session = session;
  // A missing template is this report's failure, not a box of the language
  // pass. A template the pass could not rewrite fails the report too: its
  // pages would show the references instead of the language's texts.
  std::string text;
  if (!FileExists(tables->TemplatePath)) {
    SetSummaryErrorId(kTextFailedOpen, tables->TemplatePath);
    return 0;
  }
  if (!ReplaceLanguageVar(tables->TemplatePath, names, MapColumnHeaderId, &text)) return 0;

  // Without a picture the attribute goes: an empty one makes browsers fetch
  // the page itself as the picture.
  if (!style.backgroundPicture[0]) DropEmptyBackground(text);

  if (!CreatePage(run, run.firstPage)) return 0;
  size_t head = WritePageHead(run.page, run.tables->ReportTitle);
  run.lineCount = static_cast<int64_t>(head);

  assert(!g_run && "one report is written at a time");
  // Set just around the run, so CurrentReportRun and PageTitlesOff see this report while its pages
  // are written. A head that failed skips the run altogether.
  g_run = &run;
  bool ok = head != 0 && RunPageWriter(run, text);
  g_run = nullptr;
  if (head == 0) SetSummaryErrorId(kTextFailedWrite);
  if (!ok) {
    run.page.Abandon(true);
    // Only a cancelled run deletes the pages closed so far and the charts; these lists are filled
    // while the run goes on.
    if (run.cancelled) {
      // A report stopped half way is no report: its pages go too.
      for (const std::string& written : run.pageList) DeleteFileA(written.c_str());
      for (const std::string& chart : run.chartFiles) DeleteFileA(chart.c_str());
      if (cancelled) *cancelled = true;
    }
    return 0;
  }
  ZAZidiro_Disconnect();
  // Read before Close; both the deletion on failure and the status call need it.
  std::string last = run.page.Path();
  bool closed = WritePageTail(run.page);
  closed = run.page.Close() && closed;
  if (!closed) {
    SetSummaryErrorId(kTextFailedWrite);
    DeleteFileA(last.c_str());
    return 0;
  }
  if (status) status(1, last.c_str(), 0);

  if (run.htmlFrames) {
    if (run.tocPage.empty()) run.tocPage = run.folder + run.name + "_t." + run.extension;
    // Comes last, since it names both the first page and the table of contents page, and the
    // latter is set during the run when SplitReportPage reaches TableOfContents.
    if (!WriteFrameSet(run, reportPath)) return 0;
  }
  return 1;
}
