// Loading and cloning the analysis settings of a session's tables.
#include "analysis_settings.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "file_types.h"
#include "folders.h"
#include "ini_sections.h"
#include "log_paths.h"
#include "quillan_profile.h"
#include "quillan_profile_file.h"
#include "quillan_time.h"
#include "realtime_slots.h"
#include "report_intervals.h"
#include "report_language.h"
#include "report_language_cache.h"
#include "report_language_paths.h"
#include "report_sections.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kMonth31 = 2678400;
constexpr uint32_t kMarker = 0xFFFFFFFF;
constexpr int kIntlDayFormat = 3;
// The position in this list is also the index into the language's suffixTexts and into
// kSuffixRows, so reordering it would give the domain types each other's names.
const char* const kDomainTypes[8] = {"gov", "mil", "net", "org", "int", "arpa", "edu", "com"};

void CopyField(char* field, size_t size, const char* text) { vxw::CopyBounded(field, size, text); }

// Null is copied as an empty text, so a null result means that memory ran out. CopyList relies on
// this to tell failure from an empty item.
char* CopyText(const char* text) { return vxw::DuplicateText(text ? text : ""); }

// Module INI [Defaults] limit: the default unless the text is not empty.
uint32_t ReadLimit(IniSections& moduleIni, const char* key, uint32_t fallback) {
  // Only an empty value takes the fallback. Text that does not start with a number, such as "abc",
  // gives 0 instead.
  std::string value = moduleIni.Get("Defaults", key, "", 32);
  return value.empty() ? fallback : static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
}

// A [Defaults] value split into one of the lists.
template <class List, class Split>
List ReadList(IniSections& moduleIni, const char* key, const char* fallback, size_t size, uint16_t* count,
              Split split) {
  // The splitter gets writable text that lives only until this function returns, so the list it
  // builds must not point into it.
  std::string value = moduleIni.Get("Defaults", key, fallback, size);
  return split(value.data(), count);
}

// Tries COMPANY.BIG first and settles for COMPANY.SML. The handle stays open in the tables; with
// neither file it is INVALID_HANDLE_VALUE, which is not an error for the load. The name is simply
// appended, so topFolder must end with its separator.
void OpenCompanyFile(AnalysisTables* tables, const char* topFolder) {
  tables->CompanyFile = INVALID_HANDLE_VALUE;
  tables->CompanyFileSize = 0;
  for (const char* name : {"COMPANY.BIG", "COMPANY.SML"}) {
    std::string path = std::string(topFolder ? topFolder : "") + name;
    // Shared reading lets a cloned set of tables open the same file while the source still holds
    // it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    tables->CompanyFile = file;
    tables->CompanyFileSize = GetFileSize(file, nullptr);
    tables->CompanyFileIsBig = strcmp(name, "COMPANY.BIG") == 0;
    return;
  }
}

// Appends the upper-cased words of text to a NUL-separated pattern area.
void AddPatterns(char* area, size_t size, uint16_t* count, const char* text) {
  // The area keeps no length, so its end is found by stepping over the strings counted so far:
  // "GO" and "AD" take 3 bytes each with their terminators, and the next word goes to offset 6.
  size_t used = 0;
  for (uint16_t i = 0; i < *count; ++i) used += strlen(area + used) + 1;
  std::string words = text ? text : "";
  size_t pos = 0;
  while (pos < words.size()) {
    size_t end = words.find(' ', pos);
    if (end == std::string::npos) end = words.size();
    size_t length = end - pos;
    // Runs of spaces give words of length 0, which are skipped. A word that does not fit together
    // with its terminator is left out uncounted, while a shorter one after it may still be added.
    if (length > 0 && used + length + 1 <= size) {
      for (size_t i = 0; i < length; ++i) area[used + i] = static_cast<char>(toupper(static_cast<unsigned char>(words[pos + i])));
      area[used + length] = '\0';
      used += length + 1;
      ++*count;
    }
    pos = end + 1;
  }
}

void LoadAdViews(AnalysisTables* tables) {
  FILE* stream = RIR_OpenAdViewsDataFile();
  if (!stream) return;
  static char name[kAdViewsFieldSize], views[kAdViewsFieldSize], clicks[kAdViewsFieldSize];
  int result;
  // The description column of the file becomes the ad's name. A bad line ends the loop with -1,
  // and the ads added before it stay in the tables.
  while ((result = RIR_GetAdViewsEntry(stream, name, views, clicks)) > 0)
    if (name[0] || views[0] || clicks[0]) AddAdViewEntry(tables, name, views, clicks);
  // A bad line has closed the stream already.
  if (result == 0) RIR_CloseAdViewsDataFile(stream);
}

void SetReportTexts(AnalysisTables* tables, uint32_t start, uint32_t end) {
  time_t now = time(nullptr);
  const ReportLanguage* language = tables->Language;
  // The language's own wording for row 2 is used when it has one, otherwise the built-in row at
  // the same index.
  const char* created = language && language->intlTexts[2] ? language->intlTexts[2] : kIntlRows[2].text;
  FormatIntlDateTime(tables->ReportCreatedText, sizeof tables->ReportCreatedText, created, GetLocalTm(&now),
                     language);
  char from[50] = "", to[50] = "";
  time_t a = start, b = end;
  // GetGmTm hands out one shared record, so the start must be formatted before the end is asked
  // for. UTC conversion shows the stored seconds without a shift for the local zone, unlike the
  // creation time above.
  FormatIntlDateTime(from, sizeof from, "%D %T", GetGmTm(&a), language);
  FormatIntlDateTime(to, sizeof to, "%D %T", GetGmTm(&b), language);
  snprintf(tables->ReportPeriodText, sizeof tables->ReportPeriodText, "%s - %s", from, to);
}

// The host part of a site address ("http://www.example.com/shop" gives
// "www.example.com"); empty for a folder that is no address.
std::string WebDomainOf(const std::string& site) {
  size_t scheme = site.find("://");
  if (scheme == std::string::npos) return "";
  std::string host = site.substr(scheme + 3);
  return host.substr(0, host.find_first_of("/\\?#"));
}

// Reads the profile into a temporary record and copies what the tables need, since the record is
// freed at the end. When no profile is named or it can't be read, the fields keep what they held,
// so the caller must have given them their empty values before.
void ReadProfileSettings(AnalysisTables* tables, const AnalysisSettingsSource& source) {
  if (!source.profileFilePath || !source.profileFilePath[0]) return;
  AnalysisProfile* profile = AnalysisProfile_New();
  if (!profile) return;
  if (ReadCyberFile(source.profileFilePath, profile) != 0) {
    CopyField(tables->ReportTitle, sizeof tables->ReportTitle, profile->Description);
    // The header's description and site rows show what the profile names.
    CopyField(tables->LogDescription, sizeof tables->LogDescription, profile->Description);
    const char* base = profile->HomePageBaseDir[0] ? profile->HomePageBaseDir : "/";
    CopyField(tables->HomePageBase, sizeof tables->HomePageBase, base);
    if (source.reportPath && source.reportPath[0]) {
      char path[MAX_PATH];
      // NormalizeLogPath changes its first argument in place, so it works on a local copy with
      // MAX_PATH room and not on the profile's text.
      CopyField(path, sizeof path, base);
      NormalizeLogPath(path, source.reportPath);
      CopyField(tables->HomePageBase, sizeof tables->HomePageBase, path);
    }
    CopyField(tables->HomePageURL, sizeof tables->HomePageURL, profile->HomePageBaseDir);
    VXUI_StripEndSlash(tables->HomePageURL);
    CopyField(tables->WebDomain, sizeof tables->WebDomain, WebDomainOf(tables->HomePageURL).c_str());
    CopyField(tables->HomePageUser, sizeof tables->HomePageUser, profile->HomePageUsername);
    CopyField(tables->HomePagePassword, sizeof tables->HomePagePassword, profile->HomePagePassword);
    FilterStringToStruct(profile->HomePageDefaults, &tables->DefaultPages, 1);
  }
  AnalysisProfile_Free(profile);
}

// Sets the flag as soon as one default page has a document extension: for "index.htm" the type
// asked about is "htm". Pages without a dot are passed over. DocumentTypes and DefaultPages must
// both be filled in before this runs.
void SetDefaultPageIsDocument(AnalysisTables* tables) {
  tables->DefaultPageIsDocument = 0;
  for (const FilterString* page = tables->DefaultPages; page; page = page->next) {
    const char* dot = page->text ? strrchr(page->text, '.') : nullptr;
    if (dot && IsDocumentURL(tables->DocumentTypesCount, tables->DocumentTypes, page->text, dot + 1)) {
      tables->DefaultPageIsDocument = 1;
      return;
    }
  }
}

void InitSummaryMarkers(AnalysisTables* tables) {
  // The quietest-day counts start at the largest 32-bit value because 0 could be the real count of
  // a quiet day.
  tables->Template.QuietestHitsDayHits = kMarker;
  tables->Template.QuietestVisitsDayVisits = kMarker;
  tables->LogFormatCode = 1;
}

// With tableFlag 0 no tables are made, and that counts as success.
bool AllocTables(int tableFlag, AnalysisTables* tables) {
  return !tableFlag || (AllocSummaryTables(tables) && AllocTopUsersTable(tables));
}

// Makes the tables' global block and locks it. On success the lock is kept, since *tables is only
// valid under it, until ReleaseAnalysisTables unlocks; on failure both outputs are null.
bool NewBlock(HGLOBAL* handle, AnalysisTables** tables) {
  *handle = AllocAnalysisTables();
  *tables = *handle ? static_cast<AnalysisTables*>(GlobalLock(*handle)) : nullptr;
  if (*handle && !*tables) {
    GlobalFree(*handle);
    *handle = nullptr;
  }
  // Zero is not the "no file" value of a handle. This is set at once because a failed language
  // load releases the block before OpenCompanyFile has run.
  if (*tables) (*tables)->CompanyFile = INVALID_HANDLE_VALUE;
  return *tables != nullptr;
}

// Copies a list item by item through copy, so that both sides own their items. A null source list
// is a success that leaves the target as it was, and null items stay null in their places. The new
// array has at least kWordListSlots slots, even for a short list.
template <class T, class Copy>
bool CopyList(T** from, uint16_t count, T**& to, uint16_t& toCount, Copy copy) {
  if (!from) return true;
  to = static_cast<T**>(calloc(count > kWordListSlots ? count : kWordListSlots, sizeof(T*)));
  if (!to) return false;
  for (uint16_t i = 0; i < count; ++i) {
    if (from[i] && !(to[i] = copy(from[i]))) return false;
    // The count follows the copying, so a failure leaves it covering just the finished slots: if
    // the third of five copies fails, toCount is 2.
    toCount = static_cast<uint16_t>(i + 1);
  }
  toCount = count;
  return true;
}

}  // namespace

int AllocSummaryTables(AnalysisTables* tables) {
  // A second call keeps the existing tables and reports success, so counts already in them are not
  // lost.
  if (tables->Template.TopTablesPtr) return 1;
  auto* sections = static_cast<SummaryTable*>(calloc(REPORT_SECTION_COUNT, sizeof(SummaryTable)));
  if (!sections) return 0;
  for (int i = 0; i < REPORT_SECTION_COUNT; ++i) {
    sections[i].size = SUMMARY_TABLE_SIZE;
    sections[i].version = TABLES_VERSION;
  }
  // The pointer is stored only once each section carries its size and version, so the tables never
  // show a half-prepared array.
  tables->Template.TopTablesPtr = sections;
  tables->Template.TopTablesCount = REPORT_SECTION_COUNT;
  return 1;
}

int AllocTopUsersTable(AnalysisTables* tables) {
  if (tables->Template.TopUsersPtr) return 1;
  auto* users = static_cast<SummaryTable*>(calloc(1, sizeof(SummaryTable)));
  if (!users) return 0;
  users->size = SUMMARY_TABLE_SIZE;
  users->version = TABLES_VERSION;
  tables->Template.TopUsersPtr = users;
  return 1;
}

// Splits text at spaces, semicolons and commas and adds one suffix per word, each with the same
// name. SuffixKeys and SuffixNames are parallel arrays: "ac, edu" adds two keys, and the name is
// stored twice, as a separate copy for each.
void AddTokensToList(const char* name, AnalysisTables* tables, const char* text) {
  std::string words = text ? text : "";
  size_t pos = 0;
  while ((pos = words.find_first_not_of(" ;,", pos)) != std::string::npos) {
    size_t end = words.find_first_of(" ;,", pos);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(pos, end - pos);
    pos = end;
    // SuffixCount has 16 bits; stopping at its highest value keeps it from wrapping to 0.
    if (tables->SuffixCount == UINT16_MAX) return;
    size_t grown = tables->SuffixCount + 1u;
    auto** keys = static_cast<char**>(realloc(tables->SuffixKeys, grown * sizeof(char*)));
    if (!keys) return;
    // Each grown array is stored right away because realloc may have freed the old one. If the
    // second growth fails, the keys merely have a spare slot and the count still fits both arrays.
    tables->SuffixKeys = keys;
    auto** names = static_cast<char**>(realloc(tables->SuffixNames, grown * sizeof(char*)));
    if (!names) return;
    tables->SuffixNames = names;
    keys[tables->SuffixCount] = CopyText(word.c_str());
    names[tables->SuffixCount] = CopyText(name);
    ++tables->SuffixCount;
  }
}

// Takes a line of six comma-separated fields: name, company, city, state, country and address.
// Returns null with fewer than five commas or without memory for the entry; otherwise the caller
// owns the entry and its texts.
IntranetEntry* ParseIntranetLine(const char* line) {
  std::string text = line ? line : "";
  std::string fields[6];
  size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos && i < 5) return nullptr;
    // The last field runs to the end of the line, or to a sixth comma, after which the rest is
    // ignored. Fields may be empty and then become empty texts.
    fields[i] = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    pos = comma + 1;
  }
  auto* entry = static_cast<IntranetEntry*>(calloc(1, sizeof(IntranetEntry)));
  if (!entry) return nullptr;
  char** texts[5] = {&entry->name, &entry->company, &entry->city, &entry->state, &entry->country};
  for (int i = 0; i < 5; ++i) *texts[i] = CopyText(fields[i].c_str());
  VXUI_ADDRESS_PAIR pair{};
  // The order decides the kind: the address is tried as a subnet, then as a range, and whatever
  // neither parser accepts is taken as a host name.
  if (VXUI_ParseSubnetString(fields[5].c_str(), &pair)) {
    entry->kind = INTRANET_SUBNET;
    entry->subnet[0] = pair.first;
    entry->subnet[1] = pair.second;
  } else if (VXUI_ParseAddressRangeString(fields[5].c_str(), &pair)) {
    entry->kind = INTRANET_RANGE;
    entry->range[0] = pair.first;
    entry->range[1] = pair.second;
  } else {
    entry->kind = INTRANET_HOSTNAME;
    entry->labels = CopyText(fields[5].c_str());
    if (entry->labels && *entry->labels) {
      entry->labelCount = 1;
      for (char* p = entry->labels; *p; ++p)
        if (*p == '.') {
          *p = '\0';
          ++entry->labelCount;
        }
    }
  }
  return entry;
}

// Reads the whole file first and then adds one entry for each line that ParseIntranetLine accepts.
// A file that can't be opened leaves the list as it is, and a refused line is skipped without
// ending the read.
void ReadIntranetList(const char* path, AnalysisTables* tables) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);

  // At most this many bytes are looked at for one line. Of a line of 400 bytes the first 299 are
  // parsed as one line and the other 101 as the next.
  const size_t kStep = 299;
  size_t offset = 0;
  while (offset < content.size()) {
    size_t available = content.size() - offset < kStep ? content.size() - offset : kStep;
    // A short tail is not parsed.
    if (available < 11) break;
    const char* start = content.data() + offset;
    size_t length = 0;
    while (length < available && start[length] != '\r' && start[length] != '\n') ++length;
    size_t advance = length;
    if (length < available) {
      char first = start[length];
      ++advance;
      if (offset + advance < content.size()) {
        char second = content[offset + advance];
        // Two different line-end characters in a row, as in "\r\n", count as one line end. Two
        // equal ones are two line ends, and the empty line between them is refused by the parser
        // for want of commas.
        if ((second == '\r' || second == '\n') && second != first) ++advance;
      }
    }
    offset += advance;
    std::string line(start, length);
    IntranetEntry* entry = ParseIntranetLine(line.c_str());
    if (!entry) continue;
    auto** grown = static_cast<IntranetEntry**>(
        realloc(tables->Intranet, (tables->IntranetCount + 1u) * sizeof(IntranetEntry*)));
    // The array may have been moved even when the count is full, so the new pointer is kept in
    // that case too. The entry never reached the list and has to be freed here with its texts.
    if (!grown || tables->IntranetCount == UINT16_MAX) {
      if (grown) tables->Intranet = grown;
      for (char* t : {entry->name, entry->company, entry->city, entry->state, entry->country}) free(t);
      free(entry->labels);
      free(entry);
      continue;
    }
    tables->Intranet = grown;
    tables->Intranet[tables->IntranetCount++] = entry;
  }
}

int AddAdViewEntry(AnalysisTables* tables, const char* name, const char* views, const char* clicks) {
  if (tables->AdViewCount == UINT16_MAX) return 0;
  auto** grown = static_cast<AdViewEntry**>(realloc(tables->AdViews, (tables->AdViewCount + 1u) * sizeof(AdViewEntry*)));
  if (!grown) return 0;
  tables->AdViews = grown;
  auto* entry = static_cast<AdViewEntry*>(calloc(1, sizeof(AdViewEntry)));
  // A failed entry keeps its slot empty; the list goes on.
  grown[tables->AdViewCount++] = entry;
  if (!entry) return 0;
  CopyField(entry->Name, sizeof entry->Name, name);
  // The entry comes from calloc, so both counts start at 0 and AddPatterns begins at the start of
  // each area. The patterns are kept in upper case; the name keeps its case.
  AddPatterns(entry->ViewPatterns, sizeof entry->ViewPatterns, &entry->ViewCount, views);
  AddPatterns(entry->ClickPatterns, sizeof entry->ClickPatterns, &entry->ClickCount, clicks);
  return 1;
}

// Frees only the language texts; the rest goes with the block in ReleaseAnalysisTables. The
// pointer is cleared so that nothing afterwards finds the freed texts.
void FreeAnalysisSettings(AnalysisTables* tables) {
  if (!tables) return;
  FreeReportLanguage(tables->Language);
  tables->Language = nullptr;
}

// The order matters: the language is reached through the locked block, so it is freed first, then
// the block is unlocked and freed. Both of the caller's variables end up null, and null arguments
// or an already released block are accepted.
void ReleaseAnalysisTables(HGLOBAL* handle, AnalysisTables** tables) {
  if (tables && *tables) FreeAnalysisSettings(*tables);
  if (handle && *handle) {
    if (tables && *tables) GlobalUnlock(*handle);
    FreeAnalysisTables(*handle);
  }
  if (handle) *handle = nullptr;
  if (tables) *tables = nullptr;
}

// Builds the tables from the INI files, the profile and the data files. Without a block or a
// language it returns 0 and leaves both outputs null. If only the summary tables can't be made it
// also returns 0, but the block stays in *handle and *out for the caller to release. Absent
// company, ad or intranet files do not make it fail.
int LoadAnalysisSettingsFrom(const AnalysisSettingsSource& source, int tableFlag, HGLOBAL* handle,
                             AnalysisTables** out) {
  if (!NewBlock(handle, out)) return 0;
  AnalysisTables* tables = *out;
  tables->CreationTime = static_cast<uint32_t>(time(nullptr));
  InitSummaryMarkers(tables);
  if (!LoadReportLanguageCached(ReportFiles_ModuleFolder(), source.language ? source.language : "english",
                                &tables->Language)) {
    ReleaseAnalysisTables(handle, out);
    return 0;
  }

  // The module INI's [Defaults] section read once: key by key each value
  // costs an open of the file, and every real-time day is a session.
  IniSections moduleIni(ReportFiles_ModuleIniPath());
  tables->DocumentTypes = ReadList<FileType**>(moduleIni, "DocumentTypes", "htm txt mdl shtml htmls html",
                                               kFileTypeValueSize, &tables->DocumentTypesCount, FileTypesFromText);
  tables->DownloadTypes = ReadList<FileType**>(moduleIni, "DownloadTypes", "exe com zip pdf arc bin sit tar gz z arj",
                                               kFileTypeValueSize, &tables->DownloadTypesCount, FileTypesFromText);
  tables->USDomains = ReadList<char**>(moduleIni, "USDomains", "com edu net org gov mil int arpa", kWordListValueSize,
                                       &tables->USDomainsCount, WordListFromText);
  tables->FetchTitleTypes = ReadList<char**>(moduleIni, "FetchTitleTypes", "htm html asp cfm shtml",
                                             kWordListValueSize, &tables->FetchTitleTypesCount, WordListFromText);
  // Each type has a key such as "gov_OrgType" listing its suffixes, by default just the type
  // itself. The displayed name comes from the language, which must therefore be loaded by now,
  // with the built-in row as fallback.
  for (int i = 0; i < 8; ++i) {
    char key[32];
    snprintf(key, sizeof key, "%s_OrgType", kDomainTypes[i]);
    std::string value = moduleIni.Get("Defaults", key, kDomainTypes[i], 300);
    const char* name = tables->Language->suffixTexts[i] ? tables->Language->suffixTexts[i] : kSuffixRows[i].text;
    AddTokensToList(name, tables, value.data());
  }
  char baseIni[MAX_PATH];
  GetBaseIniFilePath(baseIni);
  GetPrivateProfileStringA("Language", "Country", "US", tables->HomeCountry, sizeof tables->HomeCountry, baseIni);

  const RealtimeMonthTables& months = Realtime_MonthTables();
  // This sets IntervalLength, which IntervalBase below depends on. The last argument is 12 when
  // byMonths is set, even if twoYears is set too, 24 for twoYears alone and 0 for neither.
  ChooseIntervalsForPeriod(tables, source.start, source.end, months.byMonths ? 12 : months.twoYears ? 24 : 0);
  tables->StartTime = source.start;
  tables->EndTime = source.end;
  // Day intervals start on a whole day: a start of 100000 is 13600 seconds into its day, so the
  // base is 86400. Other interval lengths count from the start itself.
  tables->IntervalBase = tables->IntervalLength == kDay ? source.start - source.start % kDay : source.start;

  // Cleared before the profile is read, since ReadProfileSettings leaves them alone when there is
  // no profile.
  tables->LogDescription[0] = '\0';
  tables->WebDomain[0] = '\0';
  ReadProfileSettings(tables, source);
  SetDefaultPageIsDocument(tables);

  SetReportTexts(tables, source.start, source.end);
  // The tables' ReportPath is the text folder. The source's own reportPath was only used for the
  // home page base.
  CopyField(tables->ReportPath, sizeof tables->ReportPath, source.textFolder);

  tables->MaxTopCount = ReadLimit(moduleIni, "MaxTopCount", 500);
  tables->MaxCachedCount = ReadLimit(moduleIni, "MaxCachedCount", 4000);
  tables->CachedTime = ReadLimit(moduleIni, "CachedTime", 1800);

  OpenCompanyFile(tables, source.topFolder);
  LoadAdViews(tables);
  ReadIntranetList((std::string(source.topFolder ? source.topFolder : "") + "VXINTRA.TXT").c_str(), tables);
  return AllocTables(tableFlag, tables) ? 1 : 0;
}

// Makes tables with the source's settings, without reading the INI files or the profile again. A
// null source returns 0 with the outputs untouched. A failed list copy also returns 0 but leaves
// the partly filled block in *out, for the caller to release.
int CloneAnalysisSettingsFrom(const AnalysisTables* source, const char* topFolder, int tableFlag, HGLOBAL* handle,
                              AnalysisTables** out) {
  if (!source || !NewBlock(handle, out)) return 0;
  AnalysisTables* tables = *out;
  tables->CreationTime = static_cast<uint32_t>(time(nullptr));
  InitSummaryMarkers(tables);
  // The language texts come from the source: the same files are not read again.
  if (!CopyReportLanguage(source->Language, &tables->Language)) {
    ReleaseAnalysisTables(handle, out);
    return 0;
  }
  auto copyFileType = [](FileType* t) {
    auto* copy = static_cast<FileType*>(malloc(sizeof(FileType)));
    if (copy) *copy = *t;
    return copy;
  };
  // The chain stops at the first list that fails. With ok false the suffix, ad and intranet loops
  // below do nothing, while the plain fields are still copied.
  bool ok = CopyList(source->DocumentTypes, source->DocumentTypesCount, tables->DocumentTypes,
                     tables->DocumentTypesCount, copyFileType) &&
            CopyList(source->DownloadTypes, source->DownloadTypesCount, tables->DownloadTypes,
                     tables->DownloadTypesCount, copyFileType) &&
            CopyList(source->FetchTitleTypes, source->FetchTitleTypesCount, tables->FetchTitleTypes,
                     tables->FetchTitleTypesCount, CopyText) &&
            CopyList(source->USDomains, source->USDomainsCount, tables->USDomains, tables->USDomainsCount, CopyText);
  for (uint16_t i = 0; ok && i < source->SuffixCount; ++i) {
    // Each name is the same domain type's name in the new language copy.
    const char* name = source->SuffixNames[i];
    for (int k = 0; k < 8; ++k)
      if (source->Language && source->Language->suffixTexts[k] && name &&
          strcmp(source->Language->suffixTexts[k], name) == 0 && tables->Language->suffixTexts[k])
        name = tables->Language->suffixTexts[k];
    uint16_t before = tables->SuffixCount;
    AddTokensToList(name, tables, source->SuffixKeys[i]);
    // A stored key is a single word without separators, so it must add just one entry; an
    // unchanged count means that memory ran out.
    ok = tables->SuffixCount == before + 1;
  }
  memcpy(tables->HomeCountry, source->HomeCountry, sizeof tables->HomeCountry);
  tables->IntervalCount = source->IntervalCount;
  tables->IntervalKind = source->IntervalKind;
  tables->IntervalLength = source->IntervalLength;
  tables->StartTime = source->StartTime;
  tables->IntervalBase = source->IntervalBase;
  tables->EndTime = source->EndTime;
  memcpy(tables->ReportTitle, source->ReportTitle, sizeof tables->ReportTitle);
  memcpy(tables->HomePageBase, source->HomePageBase, sizeof tables->HomePageBase);
  memcpy(tables->HomePageURL, source->HomePageURL, sizeof tables->HomePageURL);
  memcpy(tables->HomePageUser, source->HomePageUser, sizeof tables->HomePageUser);
  memcpy(tables->HomePagePassword, source->HomePagePassword, sizeof tables->HomePagePassword);
  // The pages are linked through pointers, so they need a copy of the list and not of its first
  // address.
  tables->DefaultPages = CopyStringStruct(source->DefaultPages);
  tables->DefaultPageIsDocument = source->DefaultPageIsDocument;
  memcpy(tables->ReportPath, source->ReportPath, sizeof tables->ReportPath);
  memcpy(tables->TemplatePath, source->TemplatePath, sizeof tables->TemplatePath);
  tables->MaxTopCount = source->MaxTopCount;
  tables->MaxCachedCount = source->MaxCachedCount;
  tables->CachedTime = source->CachedTime;
  OpenCompanyFile(tables, topFolder);
  for (uint16_t i = 0; ok && i < source->AdViewCount; ++i) {
    const AdViewEntry* from = source->AdViews[i];
    auto** grown = static_cast<AdViewEntry**>(realloc(tables->AdViews, (tables->AdViewCount + 1u) * sizeof(AdViewEntry*)));
    if (!grown) break;
    tables->AdViews = grown;
    // An entry holds its name and patterns in its own arrays, so plain assignment copies it whole.
    // An empty slot of the source stays an empty slot, which keeps the positions equal.
    AdViewEntry* copy = from ? static_cast<AdViewEntry*>(malloc(sizeof(AdViewEntry))) : nullptr;
    if (copy) *copy = *from;
    grown[tables->AdViewCount++] = copy;
  }
  for (uint16_t i = 0; ok && i < source->IntranetCount; ++i) {
    const IntranetEntry* from = source->Intranet[i];
    if (!from) continue;
    auto* copy = static_cast<IntranetEntry*>(calloc(1, sizeof(IntranetEntry)));
    auto** grown = static_cast<IntranetEntry**>(
        realloc(tables->Intranet, (tables->IntranetCount + 1u) * sizeof(IntranetEntry*)));
    // Either allocation may have failed alone. Freeing a null copy does nothing, and an array that
    // did grow must be stored because the old one may be gone.
    if (!copy || !grown) {
      free(copy);
      if (grown) tables->Intranet = grown;
      break;
    }
    tables->Intranet = grown;
    *copy = *from;
    // The assignment above brought over the source's pointers. Each text gets its own copy, or
    // both entries would refer to the same memory.
    copy->name = CopyText(from->name);
    copy->company = CopyText(from->company);
    copy->city = CopyText(from->city);
    copy->state = CopyText(from->state);
    copy->country = CopyText(from->country);
    // Cleared first, so that a failed allocation leaves null and not the source's pointer.
    copy->labels = nullptr;
    if (from->labels) {
      size_t size = 0;
      // The labels lie one after another, so their size is the sum of the parts: "www", "example"
      // and "com" take 4 + 8 + 4 = 16 bytes. With no labels the single terminator is copied.
      for (uint16_t l = 0; l < from->labelCount; ++l) size += strlen(from->labels + size) + 1;
      copy->labels = static_cast<char*>(malloc(size ? size : 1));
      if (copy->labels) memcpy(copy->labels, from->labels, size ? size : 1);
    }
    grown[tables->IntranetCount++] = copy;
  }
  return ok && AllocTables(tableFlag, tables) ? 1 : 0;
}
