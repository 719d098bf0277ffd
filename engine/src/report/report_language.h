// The texts of one report language in memory: REPORT.INI of the module
// folder, with its <name> references expanded from the language's .RPL file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct IntervalScale {
  uint32_t stepSeconds = 0;
  uint16_t stepCount = 0;
  char* pointFormat = nullptr;
  char* name = nullptr;
  char* rangeFormat = nullptr;
};

struct CountryEntry {
  char* name = nullptr;
  char code[10] = "";
};

// Slots of the keyed groups: room for the larger of the two engines' key
// tables. Each engine reads its own keys into them, in its table's order
// (EngineHook_ReportLanguageKeys); slots past its table stay null.
constexpr size_t kReturnCodeSlots = 30;
constexpr size_t kGenericSlots = 6;
constexpr size_t kProxyDetailedSlots = 15;
constexpr size_t kProxySummarySlots = 4;

// Every text is a heap copy (malloc) owned by the record; unfilled slots
// stay null. Free with FreeReportLanguage.
struct ReportLanguage {
  char* shortWeekdays[7];    // Sunday first
  char* longWeekdays[7];
  char* shortMonths[12];     // January first
  char* longMonths[12];
  char* returnCodeTexts[kReturnCodeSlots];        // [ReturnCodes]
  char* genericTexts[kGenericSlots];              // [Generic]
  char* ipTypeTexts[4];                           // [IP Types]
  char* suffixTexts[9];                           // [Suffixes]
  char* legendTexts[9];                           // [Legends]
  char* proxyDetailedTexts[kProxyDetailedSlots];  // [proxydetailed]
  char* proxySummaryTexts[kProxySummarySlots];    // [proxysummary]
  char* intlTexts[4];        // sDate, sTime, ReportGeneratedOnTimeFmt, ReportActivityTimeFmt
  uint16_t dateOrder;
  uint16_t workHourCount;
  uint16_t workHours[24];
  uint16_t afterHourCount;
  uint16_t afterHours[24];
  uint16_t intervalCount;
  IntervalScale* intervals;
  uint16_t countryCount;
  CountryEntry* countries;
  uint16_t usStateCount;
  CountryEntry* usStates;
  // The search-engine list of the analysis settings, with the function that
  // frees it; the loader leaves both null.
  void* searchEngines;
  void (*freeSearchEngines)(void*);
};

// One key of a REPORT.INI section and its built-in text.
struct LanguageKeyRow {
  char key[40];
  char text[80];
};

// The web engine's key tables, in record order (its hook hands them to the
// loader; its analysis indexes the record by them).
extern const LanguageKeyRow kReturnCodeRows[21];
extern const LanguageKeyRow kGenericRows[6];
extern const LanguageKeyRow kIpTypeRows[4];
extern const LanguageKeyRow kSuffixRows[9];
extern const LanguageKeyRow kLegendRows[9];
extern const LanguageKeyRow kIntlRows[4];

// [Generic] NoExtension: the file-type row of requests without an extension.
constexpr int kGenericNoExtension = 5;
// The [Generic] text at index, or its built-in text when the record lacks it.
const char* LanguageGenericText(const ReportLanguage* lang, int index);

// Builds the record for a module folder (ending in '\') and a language name:
// REPORT.INI of the folder, "Template\<language>.RPL" for the references;
// the keyed groups are those of EngineHook_ReportLanguageKeys.
// *out receives the record before anything is read, so the caller can free a
// half-built one. 1 complete, 0 when memory ran out.
int LoadReportLanguage(const std::string& moduleFolder, const std::string& language, ReportLanguage** out);

// Reads one key-table row from a REPORT.INI section, expanded, into a heap
// copy at *out. 1, or 0 when the copy cannot be made.
int GetLanguageString(char** out, const LanguageKeyRow& row, const char* reportIniPath, const char* section);

// Replaces every <name> in text (a buffer of capacity bytes) by the value of
// that variable of the loaded language file; the result is cut to fit.
int ExpandLanguageVars(char* text, size_t capacity = 300);

void FreeReportLanguage(ReportLanguage* record);

// A new copy of a report-language record (without its search engines,
// which load again at the first hit that needs them). 1 copied, 0 out of
// memory (*out then holds what was made, for FreeReportLanguage).
int CopyReportLanguage(const ReportLanguage* source, ReportLanguage** out);
