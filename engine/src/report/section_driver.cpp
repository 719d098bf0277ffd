// ResolveSectionVariable: the suffixes of a section's variables, tested in
// a fixed order; the first that matches answers.
#include "section_driver.h"

#include <cstdio>
#include <cstring>

#include "checked_format.h"
#include "company_names.h"
#include "engine_register.h"
#include "engine_text_cache.h"
#include "report_frame.h"
#include "report_language.h"
#include "report_sections.h"
#include "report_session.h"
#include "report_vars.h"
#include "report_writer.h"
#include "report_writer_pending.h"
#include "section_charts.h"
#include "settings_copy.h"
#include "table_access.h"
#include "vx_ui.h"

namespace {

char g_announced[128] = "";

bool IsPageSection(const char* name) {
  return Starts(name, "TopDocuments") || Starts(name, "TopBottom") || Starts(name, "TopEntry") ||
         Starts(name, "TopExit") || Starts(name, "TopSinglePage");
}

std::string KB(double bytes) { return FormatThousands(static_cast<double>(static_cast<uint64_t>((bytes + 1023) / 1024))); }

int Flagged(std::string& out, int* flag) {
  out.clear();
  *flag = 1;
  return 0;
}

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
  if (_stricmp(labelScheme.c_str(), homeScheme.c_str()) == 0) return label;
  if (_stricmp(homeScheme.c_str(), "file") == 0) return homeScheme + "://" + PathOf(home) + PathOf(label);
  return homeScheme + "://" + HostOf(home) + PathOf(label);
}

std::string CompanyTitle(AnalysisTables* t, const std::string& domain) {
  if (!t->CompanyFile || t->CompanyFile == INVALID_HANDLE_VALUE) return "";
  CompanyRecord record{};
  if (LookupCompanyName(t, t->CompanyFileSize, domain.c_str(), &record) == 1)
    return record.KeyAndName + record.NameOffset;
  size_t last = domain.rfind('.');
  size_t second = last == std::string::npos || last == 0 ? std::string::npos : domain.rfind('.', last - 1);
  if (second == std::string::npos) return "";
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
  if (scheme.empty() && colon != std::string::npos && address.find('/') > colon) scheme = address.substr(0, colon);
  for (const char* bad : {"javascript", "vbscript", "data"})
    if (_stricmp(scheme.c_str(), bad) == 0) return "#";
  return HtmlAttribute(address);
}

std::string PathAnswer(AnalysisTables* t, const std::string& pathText, RIR_STATUS_CALLBACK status) {
  std::string out;
  size_t k = 0, at = 0;
  while (at < pathText.size()) {
    size_t end = pathText.find_first_of("\r\n", at);
    if (end == std::string::npos) end = pathText.size();
    const std::string address = pathText.substr(at, end - at);
    at = pathText.find_first_not_of("\r\n", end);
    if (at == std::string::npos) at = pathText.size();
    if (address.empty()) continue;
    if (k > 0) out += "<BR>";
    out += std::to_string(k + 1) + ".&nbsp;";
    ++k;
    char title[1032] = "";
    ReportPageFields& page = t->Report.page;
    if (RIR_GetHTML_Title(0, address.c_str(), &page.titleCache[0], &page.titleCache[1], title, status,
                          &page.titleFetchStop) &&
        title[0])
      out += "<B>" + PageText(t, title) + "</B>";
    out += "<BR>";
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
    if (dataFolder.empty() || (dataFolder.back() != '\\' && dataFolder.back() != '/')) text += '/';
    text += kept;
  }
  for (size_t i = text.size(); i-- > 5;) {
    if (text[i] == '\\') text[i] = '/';
    else if (text[i] == ':') text[i] = '|';
  }
  return text;
}

int ResolveSectionVariable(ReportSession* session, AnalysisTables* t, std::string& out, const char* name,
                           const char* section, SummaryTable* table, uint16_t sectionNumber, uint32_t firstRow,
                           int* flag, RIR_STATUS_CALLBACK status) {
  out.clear();
  const int bottom = Starts(name, "TopBottom") ? 1 : 0;
  if (status && strcmp(g_announced, section) != 0) {
    snprintf(g_announced, sizeof g_announced, "%s", section);
    char text[300];
    snprintf(text, sizeof text, CheckedFormat(EngineText(kTextSection), EngineBuiltInText(kTextSection)), section);
    status(0, text, 0);
  }
  const char* suffix = name + (strlen(name) >= strlen(section) ? strlen(section) : strlen(name));
  auto is = [suffix](const char* s) { return Starts(suffix, s); };
  const ReportSection* entry = sectionNumber < REPORT_SECTION_COUNT ? &ReportSectionList[sectionNumber] : nullptr;
  const bool empty = entry ? entry->Empty == 1 : true;

  if (is("BeginSection")) return out = "%%BookMark%%", *flag = 1, 0;
  if (is("EndSection")) return out = empty ? "%%Remove%%" : "%%Keep%%", *flag = 1, 0;
  if (is("BeginChapter")) return out = "%%BookMarkChapter%%", *flag = 1, 0;
  if (is("EndChapter")) return out = empty ? "%%RemoveChapter%%" : "%%Keep%%", *flag = 1, 0;
  if (!table) return Flagged(out, flag);

  const uint32_t N = ParseBracketNumber(name), M = ParseBracketSecondNumber(name);
  const uint32_t count = table->vxCount;
  const uint32_t h = entry ? entry->RowCount : 0;
  const uint32_t shownEnd = h + 1 < count ? h + 1 : count;
  const uint32_t allHits = SumHits(table, count, 0);
  // Requests without an extension count in a file-type row with no label;
  // the report names it in the report language.
  const bool unnamedType =
      Starts(name, "TopExtensions") && TableRow(table, bottom, N) && ItemLabel(table, bottom, N).empty();
  const std::string label =
      unnamedType ? LanguageGenericText(t->Language, kGenericNoExtension) : ItemLabel(table, bottom, N);
  const AnalysisProfile* profile = session ? session->profile : nullptr;
  const uint32_t servers = profile ? ServerList_Count(&profile->Servers) : 0;

  // A computed 0 shows as a value only for a row that exists.
  auto zeroRule = [&](uint32_t value, const std::string& text) {
    if (value == 0 && label.empty()) return Flagged(out, flag);
    out = text;
    return 0;
  };
  auto serverName = [&](int index) {
    if (index < 0 || static_cast<uint32_t>(index) >= servers) return Flagged(out, flag);
    char text[SERVERINFO_NAME_LEN * 2] = "";
    ServerList_GetServerName(&profile->Servers, static_cast<UINT32>(index), text);
    out = PageText(t, text);
    return 0;
  };
  auto flaggedIfEmpty = [&](const std::string& text, bool wordBreaks = false) {
    if (text.empty()) return Flagged(out, flag);
    out = PageText(t, text, wordBreaks);
    return 0;
  };

  if (is("Title")) {
    if (IsPageSection(name)) {
      if (label.empty() || label.size() >= 260) return Flagged(out, flag);
      if (t->Report.page.titleFetchStop == 0) {
        std::string title;
        GetPageTitleForURL(t, PageAddress(label, t->HomePageURL).c_str(), title, status);
        out = PageText(t, title);
      }
      return 0;
    }
    if (Starts(name, "TopCompanies")) {
      if (label.empty()) return Flagged(out, flag);
      out = PageText(t, CompanyTitle(t, label));
      return 0;
    }
    return flaggedIfEmpty(label);
  }

  // Search details: rows of one table carry the other table's entries.
  const char* const kEngineRows[] = {"TopSearchEnginesKeywordDetail", "TopSearchEnginesKeyPhraseDetail"};
  const char* const kKeywordRows[] = {"TopSearchKeywordsEngineDetail", "TopSearchKeyPhrasesEngineDetail"};
  const char* const kRowNames[2][2] = {{"EngineName", "EngineName"}, {"KeywordName", "KeyPhraseName"}};
  for (int engine = 1; engine >= 0; --engine)
    for (int phrase = 0; phrase < 2; ++phrase) {
      const std::string base = engine ? kEngineRows[phrase] : kKeywordRows[phrase];
      if (!Starts(name, base.c_str())) continue;
      const std::string own = base + kRowNames[engine ? 0 : 1][phrase];
      const std::string other = base + kRowNames[engine ? 1 : 0][phrase];
      if (Starts(name, own.c_str())) {
        std::string text = engine ? PrepareEngineDetailRow(table, N, M) : PrepareKeywordDetailRow(table, N, M);
        if (text.empty()) {
          if (M == 0) *flag = 1;
          return 0;
        }
        out = PageText(t, text);
        return 0;
      }
      if (Starts(name, other.c_str()))
        return flaggedIfEmpty(engine ? EngineDetailName(table, N, M) : KeywordDetailName(table, N, M));
      const bool hits = Starts(name, (base + "Hits").c_str()), percent = Starts(name, (base + "AsPercent").c_str()),
                 users = Starts(name, (base + "Users").c_str());
      if (!hits && !percent && !users) continue;
      uint32_t value = users ? (engine ? EngineDetailUsers(table, N, M) : KeywordDetailUsers(table, N, M))
                             : (engine ? EngineDetailHits(table, N, M) : KeywordDetailHits(table, N, M));
      if (value == 0) return Flagged(out, flag);
      out = percent ? FormatPercent(value, allHits) : FormatThousands(value);
      return 0;
    }

  if (is("XlateDesc")) {
    if (IsPageSection(name) || Starts(name, "TopDownloads") || Starts(name, "TopDirectory")) {
      std::string text = ConvertFileLink(label, Engine_DataFolder());
      if (t->Report.page.titleFetchStop == 0) {
        std::string view;
        ResolveDominoView(text.c_str(), view, status);
        text = view;
      }
      out = PageText(t, text, true);
      return 0;
    }
    return flaggedIfEmpty(label);
  }
  if (is("DescURL")) {
    if (label.empty()) return Flagged(out, flag);
    out = PageText(t, label.substr(0, label.find('\t')));
    return 0;
  }
  if (is("DescReferrer")) {
    size_t tab = label.find('\t');
    if (tab != std::string::npos) out = PageText(t, label.substr(tab + 1));
    return 0;
  }
  if (is("Desc2")) return flaggedIfEmpty(ItemLabel(table, bottom, M));
  if (is("Desc")) {
    if (Starts(name, "TopCountries") || Starts(name, "TopVisitors") || Starts(name, "TopStates")) {
      if (label.empty()) return Flagged(out, flag);
      std::string code = label.substr(0, 39);
      return flaggedIfEmpty(Starts(name, "TopStates") ? LookupUSStateName(t->Language, code.c_str())
                                                      : LookupCountryName(t->Language, code.c_str()));
    }
    if (Starts(name, "TopPaths")) return flaggedIfEmpty(ItemPathText(t, table, bottom, N));
    if (IsPageSection(name)) return flaggedIfEmpty(ConvertFileLink(label, Engine_DataFolder()));
    return flaggedIfEmpty(label);
  }
  if (is("Path")) {
    std::string pathText = ItemPathText(t, table, bottom, N);
    if (pathText.empty()) return Flagged(out, flag);
    out = PathAnswer(t, pathText, status);
    return 0;
  }

  auto serverCount = [&](uint32_t server) { return ItemServerCount(table, bottom, N, server); };
  if (is("ServerHits2")) return zeroRule(serverCount(M), FormatThousands(serverCount(M)));
  if (is("ServerHitsSorted")) {
    int index = NthLargestServer(table, N, bottom, M);
    uint32_t value = index < 0 ? 0 : serverCount(static_cast<uint32_t>(index));
    if (value == 0 && Starts(name, "TopCountriesServerHitsSorted")) return 0;
    return zeroRule(value, FormatThousands(value));
  }
  if (is("ServerHits")) {
    uint32_t value = serverCount(M);
    if (value == 0 && Starts(name, "Top404ErrorsServerHits")) return 0;
    return zeroRule(value, FormatThousands(value));
  }
  if (is("Hits")) {
    uint32_t value = ItemHits(table, bottom, N);
    return zeroRule(value, FormatThousands(value));
  }
  if (is("ServerAsPercent")) return zeroRule(serverCount(M), FormatPercent(serverCount(M), allHits));
  if (is("AsPercent")) {
    uint32_t value = ItemHits(table, bottom, N);
    return zeroRule(value, FormatPercent(value, allHits));
  }
  if (is("Users")) {
    uint32_t value = ItemUsers(table, bottom, N);
    return zeroRule(value, FormatThousands(value));
  }
  if (is("ServerName2Sorted")) return serverName(NthLargestServer(table, N, bottom, M));
  if (is("ServerName2")) return serverName(static_cast<int>(M));
  if (is("IntervalHits")) return out = FormatThousands(SumIntervalHits(table, N, firstRow)), 0;
  if (is("IntervalUsers")) return out = FormatThousands(SumIntervalUsers(table, N, firstRow)), 0;
  if (is("Time")) {
    uint32_t seconds = ItemAverageTime(table, bottom, N);
    const NameTable* row = TableRow(table, bottom, N);
    if (seconds) out = FormatDuration(seconds);
    else if (!row) *flag = 1;
    // A page that no other page followed within its visits has no time
    // on it; one left within its second has.
    else out = row->vxTimeOnPagesCount ? FormatDuration(0) : "N/A";
    return 0;
  }
  if (is("TotalHits")) return out = FormatThousands(SumHits(table, shownEnd, firstRow)), 0;
  if (is("TotalUsers")) return out = FormatThousands(SumUsers(table, shownEnd, firstRow)), 0;
  if (is("TotalAsPercent")) return out = FormatPercent(SumHits(table, shownEnd, firstRow), allHits), 0;
  if (is("Bytes")) {
    double bytes = ItemBytes(table, bottom, N);
    return zeroRule(bytes > 0 ? 1 : 0, KB(bytes));
  }
  if (is("TotalBytes")) return out = KB(SumBytes(table, shownEnd, firstRow)), 0;
  if (is("NonCachedAsPercent")) {
    uint32_t value = ItemNonCachedHits(table, bottom, N);
    return zeroRule(value, FormatPercent(value, ItemHits(table, bottom, N)));
  }
  if (is("NonCachedBytes")) {
    double bytes = ItemSlotBytesTotal(table, bottom, N);
    return zeroRule(bytes > 0 ? 1 : 0, KB(bytes));
  }
  if (is("TotalNonCachedBytes")) return out = KB(SumSlotBytesTotals(table, shownEnd, firstRow)), 0;
  if (is("DebugTableName")) {
    out = Starts(section, "DebugTable") ? section + 10 : section;
    return 0;
  }
  if (is("DebugElemCount")) return out = FormatThousands(table->vxCount), 0;
  if (is("DebugElemTopCount")) return out = FormatThousands(table->TopCount), 0;
  if (is("DebugElemDelCount")) return out = FormatThousands(table->DeleteCount), 0;
  if (is("DebugElemNameSize")) {
    uint64_t size = 0;
    for (uint32_t r = 0; table->ItemArray && r < count; ++r)
      if (table->ItemArray[r] && table->ItemArray[r]->vxString) size += strlen(table->ItemArray[r]->vxString) + 1;
    return out = FormatThousands(static_cast<double>(size)), 0;
  }
  if (is("DebugElemSize")) return out = FormatThousands(table->ItemArray ? 348.0 * count : 0), 0;
  if (is("Graph") || is("NoeditGraph"))
    return DrawSectionChart(session, t, out, name, section, table, sectionNumber, firstRow, flag, status), 0;
  return 0;
}
