// One proxy report being written: the finished analysis it reads, the
// style and switches read as it starts, the report totals of its header,
// and where its pages go. The run owns all of it; the engine keeps nothing
// of a report once it is written.
#pragma once

#include <cstdint>
#include <string>

#include "brokkan_session.h"
#include "proxy_tables.h"

enum ProxStyleColour : int {
  kProxPageBackground,
  kProxPageText,
  kProxSectionBackground,
  kProxSectionText,
  kProxTitleBackground,
  kProxTitleText,
  kProxSubTitleBackground,
  kProxSubTitleText,
  kProxOddRowBackground,
  kProxOddRowText,
  kProxEvenRowBackground,
  kProxEvenRowText,
  kProxTableFrame,
  kProxColourCount
};
enum ProxStyleFont : int { kProxStandardFont, kProxSectionFont, kProxTitleFont, kProxSubTitleFont, kProxTableFont,
                           kProxFontCount };
// The table columns of "Table Columns": hits, percent of total, user sessions.
enum ProxStyleColumn : int { kProxColumnHits, kProxColumnPercent, kProxColumnUsers, kProxColumnCount = 4 };

// A style of Style.ini as the report uses it. Colours hold "#" and at most
// six hexadecimal digits.
struct ProxReportStyle {
  char colours[kProxColourCount][8] = {};
  char backgroundPicture[260] = "";
  char logoPicture[260] = "";
  char fonts[kProxFontCount][64] = {};
  uint32_t columns[kProxColumnCount] = {};
  uint32_t sortBy = 1;
  char numberAlignment[8] = "";
  uint32_t framePage = 0;
  uint32_t frameWidth = 1;
  uint32_t tocWidth = 20;
  uint32_t longDescription = 0;
};

// The switches of the module and base INI files read at each report.
struct ProxReportSwitches {
  int noPageTitles = 1;  // [Defaults] "NoHTMLTitles"
  int debug = 0;         // [Main] "Debug": temporary chart bitmaps stay
  int fullPath = 0;      // [Report] "Full Path": chart variables give full paths
  int graphType = 0;     // [Report] "Graph Type": 0 GIF, 1 JPEG, 2 WMF
};

struct ProxReportRun {
  ProxAnalysisTables* tables = nullptr;
  PROX_STATUS_CALLBACK status = nullptr;
  std::string styleName;
  std::string languageName;
  int realtimePeriods = 0;   // 12 or 24: timeline charts are labelled by month
  std::string title;         // the report title the module gave
  std::string templatePath;  // the working template
  std::string outputPath;
  ProxReportStyle style;
  ProxReportSwitches switches;
  bool wordExcel = false;  // a .doc or .xls report
  bool html = true;        // outside text is escaped (not Word, Excel, text or comma-delimited)
  ProxReportTotals totals{};
};

// Reads the style `name` of Style.ini in the program folder; a missing
// style or key takes the built-in default.
void ProxReadReportStyle(const std::string& name, ProxReportStyle& style);

// Writes the report of a finished analysis: the header totals, the style,
// the pictures, the template copied with its variables expanded, and the
// frames when the style asks. 1 written (also when only the frame set
// page failed); 0 with the engine's last error text set (none when a
// variable's text could not be written), the output file then removed.
int ProxWriteReportPages(ProxReportRun& run);

struct ProxReportSession;
// The report of a session whose analysis is finished, written where the
// session says, in its style and language. As ProxWriteReportPages.
int ProxWriteSessionReport(ProxReportSession& session, PROX_STATUS_CALLBACK status);
