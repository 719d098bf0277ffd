// ResolveSectionVariable: the suffixes of a section's variables, in a table
// tested in a fixed order; the first that matches answers.
#include "section_driver.h"

#include <cstdio>
#include <cstring>

#include "analysis_run_caches.h"
#include "analysis_tables_report.h"
#include "checked_format.h"
#include "company_names.h"
#include "engine_register.h"
#include "engine_text_cache.h"
#include "report_frame.h"
#include "report_language.h"
#include "report_sections.h"
#include "report_session.h"
#include "run_context.h"
#include "report_vars.h"
#include "report_writer.h"
#include "report_writer_pending.h"
#include "section_charts.h"
#include "settings_copy.h"
#include "table_memory.h"
#include "section_access.h"
#include "vx_ui.h"

namespace {

// Turns one template variable of a report section into text: ResolveSectionVariable cuts the
// section name off the variable name and looks up the rest in a table of suffix handlers. Section
// and chapter markers are answered first, because they work without a table; then the bracket
// numbers, row label and server list are gathered into a SectionVar that the handlers share.
// Search detail names are tried before the general suffix table, except for titles. A handler
// writes its answer to out, and sets the caller's flag where a value is to count as absent.
// Section totals are kept in the tables object between calls.
bool IsPageSection(const char* name) {
  return Starts(name, "TopDocuments") || Starts(name, "TopBottom") || Starts(name, "TopEntry") ||
         Starts(name, "TopExit") || Starts(name, "TopSinglePage");
}

// Rounds up to whole kilobytes: 1 byte gives 1024 / 1024 = 1, 1025 bytes give 2, and 0 bytes give
// 1023 / 1024, which the integer cast cuts to 0.
std::string KB(double bytes) { return FormatThousands(static_cast<double>(static_cast<uint64_t>((bytes + 1023) / 1024))); }

// The 0 is the handlers' normal return value; the caller learns that there is nothing to show from
// the flag, not from the return.
int Flagged(std::string& out, int* flag) {
  out.clear();
  *flag = 1;
  return 0;
}

// Knows a scheme by "://" alone, so "mailto:x" and "/a.htm" both count as having none.
std::string SchemeOf(const std::string& url) {
  size_t at = url.find("://");
  return at == std::string::npos ? "" : url.substr(0, at);
}

// Path part of a URL: after "scheme://host", or the whole text without a scheme.
std::string PathOf(const std::string& url) {
  size_t at = url.find("://");
  if (at == std::string::npos) return url;
  size_t slash = url.find('/', at + 3);
  return slash == std::string::npos ? "" : url.substr(slash);
}

std::string HostOf(const std::string& url) {
  size_t at = url.find("://");
  if (at == std::string::npos) return "";
  size_t slash = url.find('/', at + 3);
  return url.substr(at + 3, slash == std::string::npos ? std::string::npos : slash - at - 3);
}

// Page address of a label: relative labels are joined to the home page.
std::string PageAddress(const std::string& label, const std::string& home) {
  const std::string labelScheme = SchemeOf(label), homeScheme = SchemeOf(home);
  // Two texts without a scheme compare equal as well, so with a home page that has no scheme a
  // relative label comes back unchanged.
  if (_stricmp(labelScheme.c_str(), homeScheme.c_str()) == 0) return label;
  if (_stricmp(homeScheme.c_str(), "file") == 0) return homeScheme + "://" + PathOf(home) + PathOf(label);
  return homeScheme + "://" + HostOf(home) + PathOf(label);
}

std::string CompanyTitle(AnalysisTables* t, const std::string& domain) {
  // Both a null handle and INVALID_HANDLE_VALUE mean that no company file is open; the title is
  // then empty.
  if (!t->CompanyFile || t->CompanyFile == INVALID_HANDLE_VALUE) return "";
  CompanyRecord record{};
  if (LookupCompanyName(t, t->CompanyFileSize, domain.c_str(), &record) == 1)
    return record.KeyAndName + record.NameOffset;
  size_t last = domain.rfind('.');
  // When the full name is unknown, the last two parts are tried: "a.b.example.com" becomes
  // "example.com". A name with fewer than two dots has nothing shorter to try. The test for last
  // == 0 keeps last - 1 from wrapping around.
  size_t second = last == std::string::npos || last == 0 ? std::string::npos : domain.rfind('.', last - 1);
  if (second == std::string::npos) return "";
  // Cleared again so that nothing the first lookup wrote can show up in the second answer.
  record = CompanyRecord{};
  if (LookupCompanyName(t, t->CompanyFileSize, domain.substr(second + 1).c_str(), &record) == 1)
    return record.KeyAndName + record.NameOffset;
  return "";
}

// An address from a log goes into HREF only with a scheme that cannot run
// script in the reader's browser.
std::string SafeHref(const std::string& address) {
  std::string scheme = SchemeOf(address);
  size_t colon = address.find(':');
  // SchemeOf misses schemes written without slashes, so the text before a colon is taken when no
  // slash comes earlier. "javascript:x" gives "javascript", while "/a:b" has its slash first and
  // gives none.
  if (scheme.empty() && colon != std::string::npos && address.find('/') > colon) scheme = address.substr(0, colon);
  for (const char* bad : {"javascript", "vbscript", "data"})
    if (_stricmp(scheme.c_str(), bad) == 0) return "#";
  return HtmlAttribute(address);
}

// Builds the numbered list of pages for one visitor path, whose addresses are separated by line
// breaks. The result is finished page markup, so callers must not escape it again.
std::string PathAnswer(AnalysisTables* t, const std::string& pathText, RIR_STATUS_CALLBACK status) {
  std::string out;
  size_t k = 0, at = 0;
  while (at < pathText.size()) {
    size_t end = pathText.find_first_of("\r\n", at);
    if (end == std::string::npos) end = pathText.size();
    const std::string address = pathText.substr(at, end - at);
    // Skips a whole run of line breaks, so CR LF pairs and blank lines make no entries of their
    // own.
    at = pathText.find_first_not_of("\r\n", end);
    if (at == std::string::npos) at = pathText.size();
    // Still needed for a text that begins with a line break; skipping before k is raised keeps the
    // numbering without gaps.
    if (address.empty()) continue;
    if (k > 0) out += "<BR>";
    out += std::to_string(k + 1) + ".&nbsp;";
    ++k;
    char title[1032] = "";
    // The stop field belongs to the report, not to this path, and its address is handed to the
    // fetch. TitleRow and XlateDescRow look at the same field before they do their own work.
    ReportPageFields& page = t->Report.page;
    if (RIR_GetHTML_Title(0, address.c_str(), t->HomePageUser, t->HomePagePassword, title, status,
                          &page.titleFetchStop) &&
        title[0])
      out += "<B>" + PageText(t, title) + "</B>";
    out += "<BR>";
    // Only the visible text is the resolved view; the link itself keeps the address as it stood in
    // the path.
    std::string display;
    ResolveDominoView(address.c_str(), display, status);
    out += "&nbsp;&nbsp;&nbsp;&nbsp;<I><A HREF=\"" + SafeHref(address) + "\">" + PageText(t, display, true) +
           "</A></I>";
  }
  return out;
}

}  // namespace

std::string ConvertFileLink(const std::string& label, const std::string& dataFolder) {
  if (_strnicmp(label.c_str(), "file:", 5) != 0) return label;
  std::string text = label;
  if (text.compare(5, 5, "///..") == 0) {
    std::string kept = text.substr(8);
    text = "file:///" + dataFolder;
    // The empty test must come first, since back() may not be called on an empty string.
    if (dataFolder.empty() || (dataFolder.back() != '\\' && dataFolder.back() != '/')) text += '/';
    text += kept;
  }
  // Runs from the last character down to position 5, which leaves the colon of "file:" at position
  // 4 untouched while a drive's colon becomes '|'.
  for (size_t i = text.size(); i-- > 5;) {
    if (text[i] == '\\') text[i] = '/';
    else if (text[i] == ':') text[i] = '|';
  }
  return text;
}

namespace {

// One variable of a section and what its handlers share. The section's
// totals are summed once (ReportSectionTotals), not per variable.
struct SectionVar {
  // ResolveSectionVariable fills the members from here to empty by position, so a member added or
  // moved among them needs the same change in that initialiser.
  ReportSession* session;
  AnalysisTables* t;
  // The caller's own string, cleared before any handler runs. A handler that returns without
  // writing therefore answers with empty text and leaves the flag alone.
  std::string& out;
  const char* name;
  const char* section;
  SummaryTable* table;
  uint16_t sectionNumber;
  uint32_t firstRow;
  int* flag;
  RIR_STATUS_CALLBACK status;
  // 1 for the "TopBottom" names and 0 otherwise; passed to the row accessors along with the row
  // number.
  int bottom;
  const ReportSection* entry;
  bool empty;
  // Set for sections with a table:
  uint32_t N = 0, M = 0, count = 0, shownEnd = 0;
  std::string label;
  const AnalysisProfile* profile = nullptr;
  uint32_t servers = 0;

  int Flag() { return Flagged(out, flag); }
  // A computed 0 shows as a value only for a row that exists.
  int ZeroRule(uint32_t value, const std::string& text) {
    // A row with a label and no hits answers "0"; the same count without a label is flagged. A
    // value above 0 shows even when the label is empty.
    if (value == 0 && label.empty()) return Flag();
    out = text;
    return 0;
  }
  int ServerName(int index) {
    // Catches the negative index NthLargestServer gives when there is no such server. Without a
    // profile servers is 0, so the profile pointer is never used below this line.
    if (index < 0 || static_cast<uint32_t>(index) >= servers) return Flag();
    char text[SERVERINFO_NAME_LEN * 2] = "";
    ServerList_GetServerName(&profile->Servers, static_cast<UINT32>(index), text);
    out = PageText(t, text);
    return 0;
  }
  int FlaggedIfEmpty(const std::string& text, bool wordBreaks = false) {
    if (text.empty()) return Flag();
    out = PageText(t, text, wordBreaks);
    return 0;
  }
  uint32_t ServerCount(uint32_t server) const { return ItemServerCount(table, bottom, N, server); }

  // One bit for each sum, set in the totals' known mask once that sum has been made.
  enum : uint32_t { kAllHits = 1, kShownHits = 2, kShownUsers = 4, kShownBytes = 8, kShownSlotBytes = 16 };
  // Returns the report's kept totals with the sum for bit filled in. The reference points into
  // shared state that a call for another section overwrites, so take the number out at once.
  ReportSectionTotals& Totals(uint32_t bit) {
    ReportSectionTotals& k = t->Report.totals;
    const auto key = reinterpret_cast<uintptr_t>(table);
    // The table's address alone is not enough: rows may be added or deleted under the same
    // address, and the shown range may differ. Any difference drops all sums together with the
    // known mask.
    if (k.table != key || k.count != count || k.deleted != table->DeleteCount || k.firstRow != firstRow ||
        k.shownEnd != shownEnd) {
      k = ReportSectionTotals{};
      k.table = key;
      k.count = count;
      k.deleted = table->DeleteCount;
      k.firstRow = firstRow;
      k.shownEnd = shownEnd;
    }
    // A sum is made when first asked for, so a section that shows no byte columns never pays for
    // adding up bytes.
    if (!(k.known & bit)) {
      switch (bit) {
        case kAllHits: k.allHits = SumHits(table, count, 0); break;
        case kShownHits: k.shownHits = SumHits(table, shownEnd, firstRow); break;
        case kShownUsers: k.shownUsers = SumUsers(table, shownEnd, firstRow); break;
        case kShownBytes: k.shownBytes = SumBytes(table, shownEnd, firstRow); break;
        default: k.shownSlotBytes = SumSlotBytesTotals(table, shownEnd, firstRow); break;
      }
      k.known |= bit;
    }
    return k;
  }
  // Percentages are taken of all rows of the table, not just those shown, so the shown rows need
  // not add up to 100 percent.
  uint32_t AllHits() { return Totals(kAllHits).allHits; }
};

using SuffixHandler = int (*)(SectionVar& v);
// Plain function pointers, so the lambdas in the tables cannot capture; what they need has to be
// in SectionVar.
struct SuffixRow {
  const char* suffix;
  SuffixHandler handler;
};

// Takes the text as it is. Text that comes from a log has to go through PageText first.
int Answer(SectionVar& v, const std::string& text) {
  v.out = text;
  return 0;
}

// The section's markers, answered with or without a table.
const SuffixRow kMarkerRows[] = {
    {"BeginSection", [](SectionVar& v) { return v.out = "%%BookMark%%", *v.flag = 1, 0; }},
    {"EndSection", [](SectionVar& v) { return v.out = v.empty ? "%%Remove%%" : "%%Keep%%", *v.flag = 1, 0; }},
    {"BeginChapter", [](SectionVar& v) { return v.out = "%%BookMarkChapter%%", *v.flag = 1, 0; }},
    {"EndChapter", [](SectionVar& v) { return v.out = v.empty ? "%%RemoveChapter%%" : "%%Keep%%", *v.flag = 1, 0; }},
};

int TitleRow(SectionVar& v) {
  if (IsPageSection(v.name)) {
    if (v.label.empty() || v.label.size() >= 260) return v.Flag();
    // Once the stop field is set no more titles are fetched, and the cell stays empty without the
    // flag.
    if (v.t->Report.page.titleFetchStop == 0) {
      std::string title;
      GetPageTitleForURL(v.t, PageAddress(v.label, v.t->HomePageURL).c_str(), title, v.status);
      v.out = PageText(v.t, title);
    }
    return 0;
  }
  if (Starts(v.name, "TopCompanies")) {
    if (v.label.empty()) return v.Flag();
    // The label is the company's domain here; one that is not in the company file gives an empty
    // cell, not a flagged one.
    v.out = PageText(v.t, CompanyTitle(v.t, v.label));
    return 0;
  }
  return v.FlaggedIfEmpty(v.label);
}

// The label of a row; the "Others" row into which pages past the numbers a
// visitor's entries keep were folded says how many there are.
std::string RowLabel(SectionVar& v) {
  const uint32_t folded = AnalysisRunCaches_FoldedCount(v.t, v.sectionNumber);
  // The folded count belongs to the section, not to a row, so the label comparison is what keeps
  // the number off the ordinary rows.
  if (folded == 0 || v.label != AnalysisOthersLabel(v.t)) return v.label;
  return v.label + " (" + FormatThousands(folded) + ")";
}

int XlateDescRow(SectionVar& v) {
  if (IsPageSection(v.name) || Starts(v.name, "TopDownloads") || Starts(v.name, "TopDirectory")) {
    std::string text = ConvertFileLink(RowLabel(v), Engine_DataFolder());
    // The view is resolved only while fetching has not been stopped; after that the label is shown
    // as it stands. This branch never sets the flag, even for an empty label.
    if (v.t->Report.page.titleFetchStop == 0) {
      std::string view;
      ResolveDominoView(text.c_str(), view, v.status);
      text = view;
    }
    v.out = PageText(v.t, text, true);
    return 0;
  }
  return v.FlaggedIfEmpty(v.label);
}

int DescRow(SectionVar& v) {
  const char* name = v.name;
  if (Starts(name, "TopCountries") || Starts(name, "TopVisitors") || Starts(name, "TopStates")) {
    if (v.label.empty()) return v.Flag();
    // For these sections the label is a code, cut to 39 characters before the lookup. A code the
    // lookup has no name for ends up flagged.
    std::string code = v.label.substr(0, 39);
    return v.FlaggedIfEmpty(Starts(name, "TopStates") ? LookupUSStateName(v.t->Language, code.c_str())
                                                      : LookupCountryName(v.t->Language, code.c_str()));
  }
  // A path row is described by its page list, not by its label. It is plain escaped text here,
  // while the "Path" suffix makes the numbered list with links.
  if (Starts(name, "TopPaths")) return v.FlaggedIfEmpty(ItemPathText(v.t, v.table, v.bottom, v.N));
  if (IsPageSection(name)) return v.FlaggedIfEmpty(ConvertFileLink(RowLabel(v), Engine_DataFolder()));
  return v.FlaggedIfEmpty(RowLabel(v));
}

int ServerHitsSortedRow(SectionVar& v) {
  // M is a rank here, not a server number: the count shown belongs to the server in that place by
  // size for this row.
  int index = NthLargestServer(v.table, v.N, v.bottom, v.M);
  uint32_t value = index < 0 ? 0 : v.ServerCount(static_cast<uint32_t>(index));
  // For countries a zero leaves the cell blank and the flag unset, where ZeroRule would print 0 or
  // flag it.
  if (value == 0 && Starts(v.name, "TopCountriesServerHitsSorted")) return 0;
  return v.ZeroRule(value, FormatThousands(value));
}

int ServerHitsRow(SectionVar& v) {
  uint32_t value = v.ServerCount(v.M);
  if (value == 0 && Starts(v.name, "Top404ErrorsServerHits")) return 0;
  return v.ZeroRule(value, FormatThousands(value));
}

int TimeRow(SectionVar& v) {
  uint32_t seconds = ItemAverageTime(v.table, v.bottom, v.N);
  // An average of 0 cannot tell a missing row from one without a measured time, so the row itself
  // is looked up too.
  const NameTable* row = TableRow(v.table, v.bottom, v.N);
  if (seconds) v.out = FormatDuration(seconds);
  else if (!row) *v.flag = 1;
  // A page that no other page followed within its visits has no time
  // on it; one left within its second has.
  else v.out = TableItemsHaveDetails(v.table) && row->vxTimeOnPagesCount ? FormatDuration(0) : "N/A";
  return 0;
}

int DebugElemNameSizeRow(SectionVar& v) {
  uint64_t size = 0;
  const SummaryTable* table = v.table;
  // Adds one for the terminator of each name: "abc" and "de" count 4 + 3 = 7. Empty slots and rows
  // without a name are passed over.
  for (uint32_t r = 0; table->ItemArray && r < v.count; ++r)
    if (table->ItemArray[r] && table->ItemArray[r]->vxString) size += strlen(table->ItemArray[r]->vxString) + 1;
  return Answer(v, FormatThousands(static_cast<double>(size)));
}

int GraphRow(SectionVar& v) {
  // The comma drops the chart's return value, so the handler always answers 0.
  return DrawSectionChart(v.session, v.t, v.out, v.name, v.section, v.table, v.sectionNumber, v.firstRow, v.flag,
                          v.status),
         0;
}

// Tested in this order: the first suffix the name's suffix begins with
// answers ("Desc2" before "Desc", "ServerHits2" before "ServerHits").
const SuffixRow kRows[] = {
    {"Title", TitleRow},
    {"XlateDesc", XlateDescRow},
    {"DescURL",
     [](SectionVar& v) { return v.label.empty() ? v.Flag() : Answer(v, PageText(v.t, v.label.substr(0, v.label.find('\t')))); }},
    {"DescReferrer",
     [](SectionVar& v) {
       // These labels hold two texts with a tab between them: "DescURL" shows the part before it
       // and this one the part after it. Without a tab the cell stays empty and unflagged.
       size_t tab = v.label.find('\t');
       if (tab != std::string::npos) v.out = PageText(v.t, v.label.substr(tab + 1));
       return 0;
     }},
    {"Desc2", [](SectionVar& v) { return v.FlaggedIfEmpty(ItemLabel(v.table, v.bottom, v.M)); }},
    {"Desc", DescRow},
    {"Path",
     [](SectionVar& v) {
       std::string pathText = ItemPathText(v.t, v.table, v.bottom, v.N);
       if (pathText.empty()) return v.Flag();
       return Answer(v, PathAnswer(v.t, pathText, v.status));
     }},
    {"ServerHits2", [](SectionVar& v) { return v.ZeroRule(v.ServerCount(v.M), FormatThousands(v.ServerCount(v.M))); }},
    {"ServerHitsSorted", ServerHitsSortedRow},
    {"ServerHits", ServerHitsRow},
    {"Hits",
     [](SectionVar& v) {
       uint32_t value = ItemHits(v.table, v.bottom, v.N);
       return v.ZeroRule(value, FormatThousands(value));
     }},
    {"ServerAsPercent",
     [](SectionVar& v) { return v.ZeroRule(v.ServerCount(v.M), FormatPercent(v.ServerCount(v.M), v.AllHits())); }},
    {"AsPercent",
     [](SectionVar& v) {
       uint32_t value = ItemHits(v.table, v.bottom, v.N);
       return v.ZeroRule(value, FormatPercent(value, v.AllHits()));
     }},
    {"Users",
     [](SectionVar& v) {
       uint32_t value = ItemUsers(v.table, v.bottom, v.N);
       return v.ZeroRule(value, FormatThousands(value));
     }},
    {"ServerName2Sorted", [](SectionVar& v) { return v.ServerName(NthLargestServer(v.table, v.N, v.bottom, v.M)); }},
    {"ServerName2", [](SectionVar& v) { return v.ServerName(static_cast<int>(v.M)); }},
    {"IntervalHits", [](SectionVar& v) { return Answer(v, FormatThousands(SumIntervalHits(v.table, v.N, v.firstRow))); }},
    {"IntervalUsers",
     [](SectionVar& v) { return Answer(v, FormatThousands(SumIntervalUsers(v.table, v.N, v.firstRow))); }},
    {"Time", TimeRow},
    {"TotalHits", [](SectionVar& v) { return Answer(v, FormatThousands(v.Totals(SectionVar::kShownHits).shownHits)); }},
    {"TotalUsers",
     [](SectionVar& v) { return Answer(v, FormatThousands(v.Totals(SectionVar::kShownUsers).shownUsers)); }},
    {"TotalAsPercent",
     [](SectionVar& v) {
       // With 300 hits in the shown rows and 1200 in the whole table this gives 25 percent.
       uint32_t shown = v.Totals(SectionVar::kShownHits).shownHits;
       return Answer(v, FormatPercent(shown, v.AllHits()));
     }},
    {"Bytes",
     [](SectionVar& v) {
       double bytes = ItemBytes(v.table, v.bottom, v.N);
       // ZeroRule takes a 32-bit count, so the byte total is passed as just 1 or 0; a large total
       // cannot overflow and a fraction cannot be cut to zero.
       return v.ZeroRule(bytes > 0 ? 1 : 0, KB(bytes));
     }},
    {"TotalBytes", [](SectionVar& v) { return Answer(v, KB(v.Totals(SectionVar::kShownBytes).shownBytes)); }},
    {"NonCachedAsPercent",
     [](SectionVar& v) {
       uint32_t value = ItemNonCachedHits(v.table, v.bottom, v.N);
       // Measured against the row's own hits, unlike "AsPercent": 50 of the row's 200 hits give 25
       // percent.
       return v.ZeroRule(value, FormatPercent(value, ItemHits(v.table, v.bottom, v.N)));
     }},
    {"NonCachedBytes",
     [](SectionVar& v) {
       double bytes = ItemSlotBytesTotal(v.table, v.bottom, v.N);
       return v.ZeroRule(bytes > 0 ? 1 : 0, KB(bytes));
     }},
    {"TotalNonCachedBytes",
     [](SectionVar& v) { return Answer(v, KB(v.Totals(SectionVar::kShownSlotBytes).shownSlotBytes)); }},
    {"DebugTableName",
     [](SectionVar& v) { return Answer(v, Starts(v.section, "DebugTable") ? v.section + 10 : v.section); }},
    {"DebugElemCount", [](SectionVar& v) { return Answer(v, FormatThousands(v.table->vxCount)); }},
    {"DebugElemTopCount", [](SectionVar& v) { return Answer(v, FormatThousands(v.table->TopCount)); }},
    {"DebugElemDelCount", [](SectionVar& v) { return Answer(v, FormatThousands(v.table->DeleteCount)); }},
    {"DebugElemNameSize", DebugElemNameSizeRow},
    {"DebugElemSize",
     [](SectionVar& v) { return Answer(v, FormatThousands(v.table->ItemArray ? 348.0 * v.count : 0)); }},
    {"Graph", GraphRow},
    {"NoeditGraph", GraphRow},
};

template <size_t n>
const SuffixRow* FindRow(const SuffixRow (&rows)[n], const char* suffix) {
  // The suffix still carries its bracket numbers, which is why a row matches by its beginning. An
  // entry that begins with another entry's text must stand before it.
  for (const SuffixRow& row : rows)
    if (Starts(suffix, row.suffix)) return &row;
  return nullptr;
}

// Search details: rows of one table carry the other table's entries. -1
// when the name is none of them.
int SearchDetailRow(SectionVar& v) {
  const char* name = v.name;
  const char* const kEngineRows[] = {"TopSearchEnginesKeywordDetail", "TopSearchEnginesKeyPhraseDetail"};
  const char* const kKeywordRows[] = {"TopSearchKeywordsEngineDetail", "TopSearchKeyPhrasesEngineDetail"};
  const char* const kRowNames[2][2] = {{"EngineName", "EngineName"}, {"KeywordName", "KeyPhraseName"}};
  SummaryTable* table = v.table;
  const uint32_t N = v.N, M = v.M;
  // engine is 1 for the sections whose rows are engines with search terms beneath them, and 0 for
  // the reverse; phrase chooses key phrases over keywords.
  for (int engine = 1; engine >= 0; --engine)
    for (int phrase = 0; phrase < 2; ++phrase) {
      const std::string base = engine ? kEngineRows[phrase] : kKeywordRows[phrase];
      if (!Starts(name, base.c_str())) continue;
      // own is the name column of the row's own entry, other that of the entries beneath it. For
      // engine 1 and phrase 0 they end in "EngineName" and "KeywordName"; for engine 0 the two
      // change places.
      const std::string own = base + kRowNames[engine ? 0 : 1][phrase];
      const std::string other = base + kRowNames[engine ? 1 : 0][phrase];
      if (Starts(name, own.c_str())) {
        std::string text = engine ? PrepareEngineDetailRow(table, N, M) : PrepareKeywordDetailRow(table, N, M);
        if (text.empty()) {
          // Only the first line of an entry is flagged when it has no name. On later lines, with M
          // above 0, the cell is left blank.
          if (M == 0) *v.flag = 1;
          return 0;
        }
        v.out = PageText(v.t, text);
        return 0;
      }
      if (Starts(name, other.c_str()))
        return v.FlaggedIfEmpty(engine ? EngineDetailName(table, N, M) : KeywordDetailName(table, N, M));
      const bool hits = Starts(name, (base + "Hits").c_str()), percent = Starts(name, (base + "AsPercent").c_str()),
                 users = Starts(name, (base + "Users").c_str());
      // Other suffixes of these sections, such as markers of graphs or totals, fall through to the
      // -1 and are answered by the general table.
      if (!hits && !percent && !users) continue;
      uint32_t value = users ? (engine ? EngineDetailUsers(table, N, M) : KeywordDetailUsers(table, N, M))
                             : (engine ? EngineDetailHits(table, N, M) : KeywordDetailHits(table, N, M));
      if (value == 0) return v.Flag();
      v.out = percent ? FormatPercent(value, v.AllHits()) : FormatThousands(value);
      return 0;
    }
  return -1;
}

}  // namespace

int ResolveSectionVariable(ReportSession* session, AnalysisTables* t, std::string& out, const char* name,
                           const char* section, SummaryTable* table, uint16_t sectionNumber, uint32_t firstRow,
                           int* flag, RIR_STATUS_CALLBACK status) {
  out.clear();
  RunContext* run = session ? session->run : nullptr;
  // The status text is sent when the section changes, not for each variable; announced remembers
  // the last section sent.
  if (status && run && strcmp(run->announced, section) != 0) {
    snprintf(run->announced, sizeof run->announced, "%s", section);
    char text[300];
    snprintf(text, sizeof text, CheckedFormat(EngineText(kTextSection), EngineBuiltInText(kTextSection)), section);
    status(0, text, 0);
  }
  // "TopHoursHits[3]" in section "TopHours" leaves "Hits[3]". A name shorter than the section
  // gives an empty suffix instead of a pointer past the end.
  const char* suffix = name + (strlen(name) >= strlen(section) ? strlen(section) : strlen(name));
  // Without an entry the section counts as empty, so its end markers ask for removal.
  const ReportSection* entry =
      sectionNumber < REPORT_SECTION_COUNT && t ? &AnalysisTables_Run(t).sections[sectionNumber] : nullptr;
  SectionVar v{session, t, out, name, section, table, sectionNumber, firstRow, flag, status,
               Starts(name, "TopBottom") ? 1 : 0, entry, entry ? entry->Empty == 1 : true};
  if (const SuffixRow* row = FindRow(kMarkerRows, suffix)) return row->handler(v);
  if (!table) return Flagged(out, flag);

  v.N = ParseBracketNumber(name);
  v.M = ParseBracketSecondNumber(name);
  v.count = table->vxCount;
  const uint32_t h = entry ? entry->RowCount : 0;
  // One row more than the section's RowCount, held to the table's size: RowCount 10 gives 11 for a
  // table of 50 rows and 5 for one of 5.
  v.shownEnd = h + 1 < v.count ? h + 1 : v.count;
  // Requests without an extension count in a file-type row with no label;
  // the report names it in the report language.
  const bool unnamedType =
      Starts(name, "TopExtensions") && TableRow(table, v.bottom, v.N) && ItemLabel(table, v.bottom, v.N).empty();
  // A filled-in label also makes ZeroRule treat the row as existing, so a count of 0 there is
  // shown instead of flagged.
  v.label = unnamedType ? LanguageGenericText(t->Language, kGenericNoExtension) : ItemLabel(table, v.bottom, v.N);
  v.profile = session ? session->profile : nullptr;
  v.servers = v.profile ? ServerList_Count(&v.profile->Servers) : 0;

  // The search details are named by section, and come after the title.
  if (!Starts(suffix, "Title")) {
    int answered = SearchDetailRow(v);
    if (answered >= 0) return answered;
  }
  if (const SuffixRow* row = FindRow(kRows, suffix)) return row->handler(v);
  // An unknown suffix is no error: the text is empty and the flag stays as the caller set it.
  return 0;
}
