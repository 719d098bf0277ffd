// Analysis settings of a report session: the tables block with its
// settings part filled from the report language, the module and base INI
// files, the profile file, the company-name file, the ad views and the
// intranet list; or copied from another session's tables so that those
// files are read once per report.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis_tables.h"
#include "report_sections.h"

// Where a session's settings come from.
struct AnalysisSettingsSource {
  const char* topFolder = "";        // program folder ('\'): company names, intranet list
  const char* reportPath = "";       // the home page base is made absolute against it
  const char* profileFilePath = "";  // title and home page; "" or unreadable leaves them empty
  const char* language = "english";  // report language of the module folder
  const char* textFolder = "";       // report path text
  uint32_t start = 0;                // span of the session
  uint32_t end = 0;
};

// Allocates, locks and fills a tables block; with tableFlag also the 45
// section tables and the top-users table. The handle and locked pointer are
// stored even on failure after the block exists (as the session keeps
// them); release them with ReleaseAnalysisTables. 1 loaded, 0 failed.
int LoadAnalysisSettingsFrom(const AnalysisSettingsSource& source, int tableFlag, HGLOBAL* handle,
                             AnalysisTables** tables);
// The same settings copied from loaded tables; the company-name file is
// opened anew from topFolder. 1, or 0 on failure.
int CloneAnalysisSettingsFrom(const AnalysisTables* source, const char* topFolder, int tableFlag, HGLOBAL* handle,
                              AnalysisTables** tables);

// Frees the report-language texts (and the search engines they hold).
void FreeAnalysisSettings(AnalysisTables* tables);
// Frees settings and tables, unlocks and frees the block; clears both.
void ReleaseAnalysisTables(HGLOBAL* handle, AnalysisTables** tables);

// The 45 empty section tables and the empty top-users table. 1, 0 out of
// memory.
int AllocSummaryTables(AnalysisTables* tables);
int AllocTopUsersTable(AnalysisTables* tables);

// The run's section selection from a template's section lines; 1 read, 0
// not opened (every section unselected).
struct RunContext;
int LoadSectionSelection(RunContext& run, const char* templatePath);
// The same from a template's text.
void LoadSectionSelectionText(RunContext& run, std::string_view text);
// The same from a text handed over in pieces: Feed each piece in order,
// then Finish.
class SectionSelectionReader {
 public:
  explicit SectionSelectionReader(RunContext& run);  // clears the selection
  void Feed(std::string_view piece);
  void Finish();

 private:
  void Marker(std::string_view name);
  RunContext& run_;
  std::string carry_;    // a marker still open, or a last '%' that may begin one
  size_t searched_ = 0;  // how much of an open marker in carry_ was searched for its close
  // Each section name's first four letters, lower case, and the mask of the
  // ones it has: nearly all names begin alike, so one letter turns few away.
  uint32_t key_[REPORT_SECTION_COUNT];
  uint32_t mask_[REPORT_SECTION_COUNT];
};
// Appends each word of text (split at blanks, ';' and ',') as a suffix key
// with name beside it.
void AddTokensToList(const char* name, AnalysisTables* tables, const char* text);
// Reads the intranet list file into the tables; a missing file leaves it
// empty.
void ReadIntranetList(const char* path, AnalysisTables* tables);
// Parses one list line ("name,company,city,state,country,address"); null
// for a line of fewer than six fields or when memory ran out.
IntranetEntry* ParseIntranetLine(const char* line);
// Appends an ad view whose patterns are the blank-separated words of the
// two texts, upper-cased; words that do not fit the pattern area are left
// out. 1, 0 out of memory.
int AddAdViewEntry(AnalysisTables* tables, const char* name, const char* views, const char* clicks);

// The same for a report session: settings loaded from its folders, profile
// file, language and span, handle and tables stored in the session. With
// FromItems the working template is written from the session's template
// items and selects the sections; Later leaves both to the report writer.
struct ReportSession;
enum class WorkingTemplate { Later, FromItems };
int LoadAnalysisSettings(ReportSession* session, int tableFlag, WorkingTemplate working = WorkingTemplate::Later);
int CloneAnalysisSettings(ReportSession* session, ReportSession* source, int tableFlag);
// Frees the session's settings and tables and clears both. Always 1.
int ReleaseSessionTables(ReportSession* session);
