// Loading the settings of a proxy analysis run (see proxy_analysis_settings.h).
#include "proxy_analysis_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brokkan_profile.h"
#include "file_text.h"
#include "ini_sections.h"
#include "quillan_ini.h"
#include "report_language_cache.h"
#include "report_language_paths.h"

namespace {

// Fills the settings record of one run from the report language, the module INI, the profile file
// and the lists in the program folder. The language comes first and has its interval kinds
// completed, because the choice of intervals reads them. The interval length then decides where
// the first day starts, and the working template must be written before the sections are selected
// from it. Sources other than the language fall back to defaults, so only the language can make a
// load fail. A clone copies the loaded values but opens its own company file.
constexpr time_t kDay = 86400;

// The interval kinds of the product's REPORT.INI: a language file that
// lacks some of the kinds taken by number gets these in their place.
struct BuiltInKind {
  // A kind covers count slots of seconds each: "Day by Hours" is 24 slots of 3600 seconds, 86400
  // in all.
  const char* name;
  uint16_t count;
  uint32_t seconds;
  const char* pointFormat;
  const char* rangeFormat;
};
// A row's index is its kind number, so rows may not be moved or inserted: 9 to 12 are the kinds by
// days and 17 and 18 the real-time ones.
const BuiltInKind kBuiltInKinds[] = {
    {"Day by Hours", 24, 3600, "%H:%M", "%D %T"},
    {"Two Days", 24, 7200, "%d %H:%M", "%D %T"},
    {"Three Days", 24, 10800, "%d %H:%M", "%D %T"},
    {"Four Days", 32, 10800, "%d %H:%M", "%D %T"},
    {"Week", 28, 21600, "%D %H:%M", "%D %T"},
    {"Two Weeks", 28, 43200, "%D %H:%M", "%D %T"},
    {"Month", 31, 86400, "%D", "%D"},
    {"Two Months", 31, 172800, "%D", "%D"},
    {"Three Months", 31, 259200, "%D", "%D"},
    {"Week by Days", 7, 86400, "%A", "%D"},
    {"Two Weeks by Days", 14, 86400, "%D", "%D"},
    {"Four Weeks by Days", 28, 86400, "%D", "%D"},
    {"Month by Days", 31, 86400, "%D", "%D"},
    {"Four Months", 30, 345600, "%D", "%D"},
    {"Half Year", 26, 604800, "%D", "%D"},
    {"Year", 27, 1209600, "%D", "%D"},
    {"Two Years", 26, 2419200, "%D", "%D"},
    {"Twelve Months", 12, 2592000, "%B %Y", "%B %Y"},
    {"Twenty-four Months", 24, 2592000, "%B %Y", "%B %Y"},
};
constexpr uint16_t kNeededKinds = kProxKindRealtime24 + 1;
static_assert(sizeof kBuiltInKinds / sizeof *kBuiltInKinds == kNeededKinds);

// Runs of separators give no empty words: "htm, txt" with " ;," gives "htm" and "txt". Words
// beyond max are dropped.
std::vector<std::string> SplitWords(const char* text, const char* separators, size_t max) {
  std::vector<std::string> words;
  const std::string s = text;
  size_t pos = 0;
  while (pos < s.size() && words.size() < max) {
    size_t end = s.find_first_of(separators, pos);
    if (end == std::string::npos) end = s.size();
    if (end > pos) words.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

char* Dup(const char* text) { return text ? _strdup(text) : nullptr; }

// Kinds the engine takes by number must exist, and no kind may have more
// slots than the tables hold. 0 when memory ran out.
int CompleteIntervalKinds(ReportLanguage& lang) {
  if (lang.intervalCount < kNeededKinds) {
    // If realloc fails, the old array is untouched and still belongs to lang, so returning 0 loses
    // nothing.
    auto* grown = static_cast<IntervalScale*>(realloc(lang.intervals, kNeededKinds * sizeof(IntervalScale)));
    if (!grown) return 0;
    lang.intervals = grown;
    for (uint16_t k = lang.intervalCount; k < kNeededKinds; ++k) {
      const BuiltInKind& b = kBuiltInKinds[k];
      IntervalScale& scale = grown[k];
      // The grown part of the array holds garbage. Clearing the kind first makes a copy that fails
      // below leave null pointers, not stray ones, in the record.
      scale = IntervalScale{};
      scale.stepSeconds = b.seconds;
      scale.stepCount = b.count;
      scale.name = Dup(b.name);
      scale.pointFormat = Dup(b.pointFormat);
      scale.rangeFormat = Dup(b.rangeFormat);
      lang.intervalCount = static_cast<uint16_t>(k + 1);  // freed with the record from here on
      if (!scale.name || !scale.pointFormat || !scale.rangeFormat) return 0;
    }
  }
  // Applies to the language file's own kinds as well: one with 40 slots is cut to 32, the size of
  // the per-slot arrays.
  for (uint16_t k = 0; k < lang.intervalCount; ++k)
    lang.intervals[k].stepCount = std::min(lang.intervals[k].stepCount, kProxMaxSlots);
  return 1;
}

// The number at the start of a module INI value of up to 49 characters;
// an empty value keeps the default, one not starting with a digit gives 0.
uint32_t ReadLimit(IniSections& moduleIni, const char* key, uint32_t fallback) {
  const std::string value = moduleIni.Get("Defaults", key, "", 50);
  if (value.empty()) return fallback;
  uint32_t n = 0;
  // Stops at the first character that is no digit, so "500 lines" gives 500.
  for (const char* p = value.c_str(); *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<uint32_t>(*p - '0');
  return n;
}

void ReadOrgTypes(IniSections& moduleIni, ProxAnalysisSettings& settings) {
  // The index in this list is the type number stored with each word, so the order must stay as the
  // header gives it, 0 gov to 7 com.
  static const char* const kKeys[] = {"gov", "mil", "net", "org", "int", "arpa", "edu", "com"};
  settings.orgTypes.clear();
  for (uint16_t type = 0; type < 8; ++type) {
    char key[32];
    snprintf(key, sizeof key, "%s_OrgType", kKeys[type]);
    // A missing key stands for its own name, and a value may list several words:
    // com_OrgType=com;co gives both words type 7.
    const std::string value = moduleIni.Get("Defaults", key, kKeys[type], 300);
    for (std::string& word : SplitWords(value.c_str(), " ;,", SIZE_MAX)) settings.orgTypes.push_back({std::move(word), type});
  }
}

void ReadProfile(const ProxyProfile* profile, ProxAnalysisSettings& settings) {
  // Without a profile, or when its file cannot be read, the description stays empty and the log
  // format keeps the value set before this call.
  if (!profile) return;
  char path[MAX_PATH] = "";
  // The passed profile only yields the file name. The values come from the file, read into a
  // record of its own that is freed below.
  BuildProxyProfileFilename(path, profile);
  ProxyProfile* record = ProxyProfile_New();
  if (!record) return;
  if (ReadProxyProfile(path, record, 1)) {
    settings.logFormat = record->LogFileFormat;
    // The length is bounded by the array, so a description that fills it without a NUL is not read
    // past its end.
    settings.description.assign(record->Description, strnlen(record->Description, sizeof record->Description));
  }
  ProxyProfile_Free(record);
}

void OpenCompanyFile(ProxAnalysisSettings& settings) {
  // COMPANY.SML is tried only when COMPANY.BIG cannot be opened. With neither, the handle stays
  // invalid and the size 0.
  for (const char* name : {"COMPANY.BIG", "COMPANY.SML"}) {
    const std::string path = ReportFiles_ProgramFolder() + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    // From here the settings own the handle, and their destructor closes it.
    settings.companyFile = h;
    settings.companyFileSize = GetFileSize(h, nullptr);
    return;
  }
}

// One VXINTRA.TXT line: six fields at the first five commas, the last split
// at its dots. False for a line with fewer than five commas.
bool ParseIntranetLine(const std::string& line, ProxIntranetEntry& entry) {
  // The fields in the order they stand in the line. "a.com,Sales,Paris,,FR,10.1.*" leaves state
  // empty and gives the pattern parts "10", "1" and "*".
  std::string* fields[5] = {&entry.domain, &entry.description, &entry.city, &entry.state, &entry.country};
  size_t pos = 0;
  for (std::string* field : fields) {
    size_t comma = line.find(',', pos);
    // The entry may be partly filled by now, so the caller must drop it on false.
    if (comma == std::string::npos) return false;
    *field = line.substr(pos, comma - pos);
    pos = comma + 1;
  }
  const std::string pattern = line.substr(pos);
  size_t start = 0;
  for (;;) {
    size_t dot = pattern.find('.', start);
    // Empty parts are kept, so "10..5" gives three parts and an empty pattern gives one empty
    // part. An entry that was accepted has at least one.
    entry.patternParts.push_back(pattern.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

// Lines are taken 299 bytes at a time, the way the stored lists have always
// been read: a rest shorter than 11 bytes is no line.
void ReadIntranetList(ProxAnalysisSettings& settings) {
  const std::string path = ReportFiles_ProgramFolder() + "VXINTRA.TXT";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string text;
  const bool read = ReadWholeFile(h, text);
  CloseHandle(h);
  if (!read) return;
  size_t offset = 0;
  while (offset < text.size()) {
    const size_t got = std::min<size_t>(299, text.size() - offset);
    if (got < 11) break;
    std::string window = text.substr(offset, got);
    // Text behind a NUL is ignored up to the end of this window, including any line end there, as
    // next then stays at offset + got.
    window.resize(strnlen(window.c_str(), window.size()));  // the buffer ends at a NUL
    size_t end = window.find_first_of("\r\n");
    // Without a line end in the window, the next one starts right behind it, so the rest of a line
    // over 299 bytes is read as a line of its own.
    size_t next = offset + got;
    if (end != std::string::npos) {
      // With CR LF at 40 and 41, next is offset + 42. If the window ends between the two, the LF
      // starts the next window as an empty line, which has no commas and is dropped.
      next = offset + end + 1;
      if (end + 1 < window.size() && (window[end + 1] == '\r' || window[end + 1] == '\n') &&
          window[end + 1] != window[end])
        ++next;  // CR LF or LF CR is one line end
      window.resize(end);
    }
    offset = next;
    ProxIntranetEntry entry;
    if (ParseIntranetLine(window, entry)) settings.intranet.push_back(std::move(entry));
  }
}

// Appends to the folder in path the first "TEMP%d.HTM" that names no file.
// False when none fits.
bool MakeFreeTempName(char* path, size_t size) {
  // Each try writes over the former name from this position, so path must hold the folder with its
  // closing backslash.
  const size_t folder = strlen(path);
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    const int written = snprintf(path + folder, size - folder, "TEMP%u.HTM", n);
    if (written < 0 || folder + static_cast<size_t>(written) >= size) break;
    // Only the name is chosen; no file is created here.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return true;
  }
  // Gives the caller back the bare folder, without the last name tried.
  path[folder] = '\0';
  return false;
}

// The working template: the template trimmed to the run's content choices,
// in the template folder. A template that cannot be opened is left for the
// report writer to report; the sections then stay unselected.
void PrepareTemplateFiles(const ProxSettingsSource& source, ProxAnalysisSettings& settings) {
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%sBase\\Images\\", ReportFiles_ProgramFolder().c_str());
  if (MakeFreeTempName(path, sizeof path)) settings.imagePagePath = path;
  snprintf(path, sizeof path, "%s", ReportFiles_TemplateFolder().c_str());
  if (!MakeFreeTempName(path, sizeof path)) return;
  const std::string templatePath = ReportFiles_TemplateFolder() + source.templateName;
  // Leaving before templateWorkPath is set keeps it empty, and the section selection then gets a
  // null path.
  if (GetFileAttributesA(templatePath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  settings.templateWorkPath = path;
  TrimSections(path, source.templates, source.templateName);
}

}  // namespace

ProxAnalysisSettings::~ProxAnalysisSettings() {
  // The only member that does not free itself. The record cannot be copied, so the handle is
  // closed once.
  if (companyFile != INVALID_HANDLE_VALUE) CloseHandle(companyFile);
}

std::vector<std::string> ProxReadTypeList(IniSections& moduleIni, const char* key, const char* fallback) {
  return SplitWords(moduleIni.Get("Defaults", key, fallback, 300).c_str(), " ;,", kProxMaxListWords);
}

// Tries three ways in turn: the real-time periods, then one slot per day for reports of over a day
// that end within 31 days of the first midnight, then the first language kind that is long enough.
void ProxChooseReportIntervals(ProxAnalysisSettings& settings, time_t start, time_t end, int realtimePeriods) {
  const ReportLanguage* lang = settings.language.get();
  auto take = [&](uint16_t kind, uint32_t count, uint32_t length) {
    settings.intervalKind = kind;
    settings.intervalCount = static_cast<uint16_t>(std::min<uint32_t>(count, kProxMaxSlots));
    settings.intervalLength = length;
  };
  auto kindOf = [&](uint16_t kind) -> const IntervalScale* {
    return lang && kind < lang->intervalCount ? &lang->intervals[kind] : nullptr;
  };
  if (realtimePeriods == 12 || realtimePeriods == 24) {
    const uint16_t kind = realtimePeriods == 12 ? kProxKindRealtime12 : kProxKindRealtime24;
    const IntervalScale* scale = kindOf(kind);
    // The language supplies only the slot length; the count is the number of periods asked for.
    take(kind, static_cast<uint32_t>(realtimePeriods), scale ? scale->stepSeconds : kBuiltInKinds[kind].seconds);
    return;
  }
  // Midnight before start, on the clock that start counts in: 100000 gives 86400.
  const time_t dayStart = start - start % kDay;
  if (end - start > kDay && end - dayStart < 31 * kDay) {
    // Rounds up to whole days. With start 100000 and end 300000, 213600 seconds from midnight make
    // 3 days: kind 9 with three slots, not its usual seven. The test above keeps days at 31 or
    // less, within the 32 slots.
    const uint32_t days = static_cast<uint32_t>((end - dayStart + kDay - 1) / kDay);
    const uint16_t kind = days <= 7 ? 9 : days <= 14 ? 10 : days <= 28 ? 11 : kProxKindMonthByDays;
    take(kind, days, static_cast<uint32_t>(kDay));
    return;
  }
  const uint64_t span = end > dayStart ? static_cast<uint64_t>(end - dayStart) : 0;
  // Takes the first kind that fits, not the tightest, so the language's order matters. With the
  // built-in kinds, 24 hours from noon reach 129600 seconds past midnight: kind 0 covers 86400,
  // too little, so kind 1 gives 24 slots of two hours.
  for (uint16_t k = 0; lang && k < lang->intervalCount; ++k) {
    const IntervalScale& scale = lang->intervals[k];
    // Kinds without slots cover nothing; the product is the 32-bit one the
    // stored reports were made with.
    if (scale.stepCount == 0) continue;
    if (static_cast<uint32_t>(scale.stepSeconds * scale.stepCount) >= span) {
      take(k, scale.stepCount, scale.stepSeconds);
      return;
    }
  }
  // Reached when no kind is long enough or there is no language: kind 0 is used, in the language's
  // form if it has one.
  const IntervalScale* first = kindOf(0);
  if (first)
    take(0, first->stepCount, first->stepSeconds);
  else
    take(0, kBuiltInKinds[0].count, kBuiltInKinds[0].seconds);
}

int ProxLoadAnalysisSettings(const ProxSettingsSource& source, ProxAnalysisSettings& settings) {
  settings.topDocsCutoff = static_cast<uint32_t>(GetModuleProfileInt("defaults", "TopDocsCutoff", 1000));
  settings.runStart = time(nullptr);
  settings.logFormat = 1;

  ReportLanguage* lang = nullptr;
  const int loaded = LoadReportLanguageCached(ReportFiles_ModuleFolder(), source.language ? source.language : "english",
                                              &lang);
  // Taken over before the checks, so the language is freed with the settings when the load returns
  // 0.
  settings.language.reset(lang);
  if (!loaded || !lang || !CompleteIntervalKinds(*lang)) return 0;

  // The module INI's [Defaults] section read once: key by key each value
  // costs an open of the file, and every real-time pass loads settings.
  IniSections moduleIni(ReportFiles_ModuleIniPath());
  settings.documentTypes = ProxReadTypeList(moduleIni, "DocumentTypes", "htm txt mdl shtml htmls html");
  settings.downloadTypes = ProxReadTypeList(moduleIni, "DownloadTypes", "exe com zip pdf arc bin sit tar gz z arj");
  settings.usDomains = ProxReadTypeList(moduleIni, "USDomains", "com edu net org gov mil int arpa");
  settings.fetchTitleTypes = ProxReadTypeList(moduleIni, "FetchTitleTypes", "htm html asp cfm shtml");
  ReadOrgTypes(moduleIni, settings);

  char country[40] = "";
  GetBaseProfileString("Language", "Country", "US", country, sizeof country);
  settings.country = country;

  ProxChooseReportIntervals(settings, source.start, source.end, source.realtimePeriods);
  settings.reportStart = source.start;
  // Slots of one day must start at midnight to match calendar days; with other lengths the first
  // slot starts at the report's own start.
  settings.dayStart = settings.intervalLength == kDay ? source.start - source.start % kDay : source.start;
  settings.reportEnd = source.end;

  ReadProfile(source.profile, settings);
  settings.reportPath = source.reportPath ? source.reportPath : "";
  if (source.workTemplate) PrepareTemplateFiles(source, settings);
  // Must follow the template step, which sets the path. Without a working template it gets null.
  ProxLoadSectionSelection(settings.sections,
                           settings.templateWorkPath.empty() ? nullptr : settings.templateWorkPath.c_str());

  settings.maxTopCount = ReadLimit(moduleIni, "MaxTopCount", 500);
  settings.maxCachedCount = ReadLimit(moduleIni, "MaxCachedCount", 4000);
  settings.cachedTime = ReadLimit(moduleIni, "CachedTime", 1800);
  OpenCompanyFile(settings);
  ReadIntranetList(settings);
  return 1;
}

int ProxCloneAnalysisSettings(const ProxAnalysisSettings& source, ProxAnalysisSettings& settings) {
  ReportLanguage* lang = nullptr;
  const int copied = CopyReportLanguage(source.language.get(), &lang);
  // Owned before the check, as in the load, so nothing leaks when the copy fails.
  settings.language.reset(lang);
  if (!copied) return 0;
  settings.documentTypes = source.documentTypes;
  settings.downloadTypes = source.downloadTypes;
  settings.usDomains = source.usDomains;
  settings.fetchTitleTypes = source.fetchTitleTypes;
  settings.orgTypes = source.orgTypes;
  settings.country = source.country;
  settings.topDocsCutoff = source.topDocsCutoff;
  settings.intervalCount = source.intervalCount;
  settings.intervalKind = source.intervalKind;
  settings.intervalLength = source.intervalLength;
  settings.reportStart = source.reportStart;
  settings.dayStart = source.dayStart;
  settings.reportEnd = source.reportEnd;
  settings.description = source.description;
  settings.reportPath = source.reportPath;
  settings.imagePagePath = source.imagePagePath;
  settings.templateWorkPath = source.templateWorkPath;
  settings.maxTopCount = source.maxTopCount;
  settings.maxCachedCount = source.maxCachedCount;
  settings.cachedTime = source.cachedTime;
  // Reads the source's working template file again, so that file must still exist when a run is
  // cloned.
  ProxLoadSectionSelection(settings.sections,
                           settings.templateWorkPath.empty() ? nullptr : settings.templateWorkPath.c_str());
  // Each record closes its own handle; sharing the source's would close it twice.
  OpenCompanyFile(settings);
  settings.intranet = source.intranet;
  return 1;
}
