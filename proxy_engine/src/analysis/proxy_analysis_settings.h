// The settings of one proxy analysis run: the report language, the module
// INI's word lists and limits, the country, the report's time range cut
// into intervals, the profile's description, the company-name file, the
// intranet list, the working template and the sections it selects. They
// belong to the run; nothing here is engine-wide.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "proxy_sections.h"
#include "report_language.h"
#include "report_templates.h"

class IniSections;
struct ProxyProfile;

// The language's interval kinds that the engine takes by number: reports of
// up to 7, 14, 28 and 31 days by days, and the real-time report's 12 and 24
// periods.
constexpr uint16_t kProxKindWeekByDays = 9;
constexpr uint16_t kProxKindMonthByDays = 12;
constexpr uint16_t kProxKindRealtime12 = 17;
constexpr uint16_t kProxKindRealtime24 = 18;
// The per-slot arrays of the tables hold this many slots.
constexpr uint16_t kProxMaxSlots = 32;
// A word list keeps this many words.
constexpr size_t kProxMaxListWords = 100;

struct ReportLanguageDeleter {
  void operator()(ReportLanguage* lang) const { FreeReportLanguage(lang); }
};
using ReportLanguagePtr = std::unique_ptr<ReportLanguage, ReportLanguageDeleter>;

struct ProxOrgTypeWord {
  std::string word;  // a domain word, compared without case
  uint16_t type;     // 0 gov … 7 com: the language's suffix text of that number
};

// A VXINTRA.TXT line: five texts and the pattern split at its dots.
struct ProxIntranetEntry {
  std::string domain, description, city, state, country;
  std::vector<std::string> patternParts;
};

struct ProxAnalysisSettings {
  ReportLanguagePtr language;
  std::vector<std::string> documentTypes, downloadTypes, usDomains, fetchTitleTypes;
  std::vector<ProxOrgTypeWord> orgTypes;
  std::string country = "US";
  uint32_t topDocsCutoff = 1000;
  uint32_t maxTopCount = 500, maxCachedCount = 4000, cachedTime = 1800;
  uint16_t intervalCount = 0, intervalKind = 0;
  uint32_t intervalLength = 0;
  time_t runStart = 0, reportStart = 0, dayStart = 0, reportEnd = 0;
  std::string description;
  uint32_t logFormat = 1;
  std::string reportPath, imagePagePath, templateWorkPath;
  HANDLE companyFile = INVALID_HANDLE_VALUE;
  uint32_t companyFileSize = 0;
  std::vector<ProxIntranetEntry> intranet;
  ProxReportSectionList sections = ProxInitialSectionList();

  ProxAnalysisSettings() = default;
  ProxAnalysisSettings(const ProxAnalysisSettings&) = delete;
  ProxAnalysisSettings& operator=(const ProxAnalysisSettings&) = delete;
  ~ProxAnalysisSettings();
};

// What a run hands the settings load.
struct ProxSettingsSource {
  const ProxyProfile* profile = nullptr;  // its file gives the description and log format
  const char* language = nullptr;         // report language; null is "english"
  time_t start = 0, end = 0;
  const char* reportPath = "";
  ReportTemplateSession templates;        // the content choices for the working template
  const char* templateName = "template.var";
  int realtimePeriods = 0;                // 12 or 24 in the real-time report's modes
  bool workTemplate = true;               // false: no working template, no section selected
};

// Loads the run's settings into a fresh record. Missing REPORT.INI,
// language file, module INI keys, company files, VXINTRA.TXT or profile file
// give the built-in values; a template that cannot be read leaves every
// section unselected. 1 done, 0 when memory ran out.
int ProxLoadAnalysisSettings(const ProxSettingsSource& source, ProxAnalysisSettings& settings);

// The settings of a run whose tables come from stored intervals, copied
// from a run that loaded its own: everything but the run start time, with
// the sections selected again from the source's working template and the
// company file opened anew. 1 done, 0 when memory ran out.
int ProxCloneAnalysisSettings(const ProxAnalysisSettings& source, ProxAnalysisSettings& settings);

// Interval count, kind and length of a report from start to end.
void ProxChooseReportIntervals(ProxAnalysisSettings& settings, time_t start, time_t end, int realtimePeriods);

// The words of a [Defaults] list of the module INI, at most 100.
std::vector<std::string> ProxReadTypeList(IniSections& moduleIni, const char* key, const char* fallback);
