// Memorized report settings: named report settings kept as small INI-style
// files (".MSS" for summaries, ".MR" for log views) in the module's
// DATFILES folder, and the record they load into. Scheduled events, batch
// lines and remote requests name them by description or file name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "module_files.h"
#include "quillan_report_files.h"

namespace vxlog {

// File kinds in the DATFILES folder; each has its extension and pattern.
enum MemorizedKind : int { kMemorizedLogView = 0, kMemorizedGroup = 1, kMemorizedExtra = 2, kMemorizedSummary = 3 };

constexpr int kMemorizedSections = 100;
constexpr size_t kMemorizedFileBuffer = 30360;  // the whole file text, zero-terminated

// The record the dialogs fill and the run reads. Server, SetName and
// SetExtension are compared by the look-up but never stored; the sections
// are the engine's template section entries.
struct MemorizedReportSettings {
  char Description[40];
  char Server[40];
  char SetName[9];
  char SetExtension[4];
  char ReportStyle[260];
  char SaveReportAs[260];
  char SaveToUserName[36];
  char SaveToPassword[36];  // in the clear here; scrambled in the file
  char ReportLanguage[66];
  uint16_t OrderBy;
  uint16_t ReportRange;
  char StartTime[12];
  char StartDate[12];
  char StopTime[12];
  char StopDate[12];
  uint8_t Flags[10];  // the reader sets all ten
  char ReportTitle[128];
  uint16_t ContentCount;
  TemplateSectionEntry Sections[kMemorizedSections];
};


// Writes the file whole (through a temporary file); false when it could not
// be written, the old file then unchanged.
bool WriteMemorizedReport(const char* path, const MemorizedReportSettings& settings);
// Reads a file into *out (left as it was apart from the ten flags when the
// file cannot be opened) and checks it against the non-empty criteria:
// true accepted. When accepted and `name` is given, it receives the
// Description (41 bytes).
bool ReadMemorizedReport(const char* path, const char* server, const char* set_name, const char* set_extension,
                         char* name, MemorizedReportSettings* out);

// Value look-ups in a file's text: the key is searched from its section
// header onward. GetMssString leaves *out alone when the key is missing;
// GetMssInt answers -1 then.
bool GetMssString(const char* text, const char* section, const char* key, std::string* out);
int GetMssInt(const char* text, const char* section, const char* key);

// Finds a memorized report of a kind by its description or, with by_file,
// by its file name, and loads it. `name` (41 bytes) receives the
// Description; `path_out` the file's path. False when none is found or the
// one found is refused.
bool FindMemorizedReport(int kind, const char* server, char* name, MemorizedReportSettings* out,
                         std::string* path_out, bool by_file);

// Styles of FillMemorizedReportList.
enum MemorizedListStyle : int { kMemorizedListNoneFirst = 0, kMemorizedListBox = 1, kMemorizedListCombo = 2 };
// Fills a combo box (style 0: "<< None Selected >>" first; style 2: the
// descriptions alone) or a list box (style 1) with the Descriptions of the
// memorized reports of a kind, and selects `select` (the first entry when it
// is absent). True when at least one file was listed.
bool FillMemorizedReportList(HWND control, int style, int kind, const char* select);

// [General] Description and [SaveAs] SaveReportAs of a file ("" when absent).
std::string ReadMemorizedDescription(const char* path);
std::string ReadMemorizedSaveAs(const char* path);

}  // namespace vxlog
