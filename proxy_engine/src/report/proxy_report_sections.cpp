// The section variables of a proxy report (see proxy_report_sections.h).
#include "proxy_report_sections.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "company_names.h"
#include "engine_text_cache.h"
#include "engine_register.h"
#include "proxy_hit_analysis.h"
#include "proxy_report_charts.h"
#include "report_numbers.h"
#include "table_access.h"

namespace {

bool Starts(const char* name, const char* prefix) { return _strnicmp(name, prefix, strlen(prefix)) == 0; }
bool StartsAny(const char* name, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (Starts(name, p)) return true;
  return false;
}

std::string Number(long long v) { return std::to_string(v); }

std::string Kilobytes(double bytes) { return bytes <= 0 ? "0" : FormatThousands((bytes + 1023) / 1024); }

std::string HourMinSec(uint32_t t) {
  char out[40];
  snprintf(out, sizeof out, "%02lu:%02lu:%02lu", static_cast<unsigned long>(t / 3600),
           static_cast<unsigned long>(t % 3600 / 60), static_cast<unsigned long>(t % 60));
  return out;
}

// A row of the table as the template counts it: from the end for the
// bottom lists.
const ProxNameTable* Row(const SummaryTable* t, bool reverse, uint32_t row) {
  if (!t || !t->ItemArray || row >= t->vxCount) return nullptr;
  return ProxItem(t, reverse ? t->vxCount - row - 1 : row);
}

std::string Label(const ProxNameTable* item) { return item && item->vxString ? item->vxString : ""; }

uint32_t RowTime(const SummaryTable* table, const ProxNameTable* item) {
  if (!item) return 0;
  if (const ProxLinkArray& sites = ProxLinksOf(*table, *item).sites; sites.count) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < sites.count; ++k) sum += sites.links[k]->vxTime;
    return sum;
  }
  return item->vxTimeOnPages && item->vxTimeOnPagesCount ? item->vxTimeOnPages / item->vxTimeOnPagesCount : 0;
}

uint32_t AllHits(const SummaryTable* t) {
  uint32_t sum = 0;
  for (uint32_t i = 0; t && t->ItemArray && i < t->vxCount; ++i) sum += t->ItemArray[i]->vxTotalByHits;
  return sum;
}

struct RowSums {
  uint32_t hits = 0, users = 0;
  double bytes = 0;
};
// Rows start up to min(end, item count) - 1.
RowSums SumRows(const SummaryTable* t, uint32_t end, uint32_t start) {
  RowSums s;
  if (!t || !t->ItemArray) return s;
  if (end > t->vxCount) end = t->vxCount;
  for (uint32_t i = start; i < end; ++i) {
    s.hits += t->ItemArray[i]->vxTotalByHits;
    s.users += t->ItemArray[i]->vxTotalByUsers;
    s.bytes += t->ItemArray[i]->vxTotalBytes;
  }
  return s;
}

// Link `sub` of the report's sorted copy of a link list (by time spent,
// longest first).
const UserOnSite* Link(ProxAnalysisTables* tables, const ProxNameTable* item, ProxLinkArray ProxNameTable::*list,
                       uint32_t sub) {
  if (!item) return nullptr;
  const ProxLinkArray& array = item->*list;
  if (sub >= array.count) return nullptr;
  UserOnSite* const* links = ProxReportLinks(tables, &array);
  return links ? links[sub] : nullptr;
}

// "file:" links of a document row: a relative path moves under the
// datfiles folder; separators become '/', drive colons '|'.
std::string DocumentLink(std::string label) {
  if (_strnicmp(label.c_str(), "file:", 5) != 0) return label;
  if (label.compare(5, 5, "///..") == 0) {
    std::string folder = Engine_DataFolder();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '/';
    label = "file:" + folder + label.substr(8);
  }
  for (size_t k = 5; k < label.size(); ++k) {
    if (label[k] == '\\') label[k] = '/';
    else if (label[k] == ':') label[k] = '|';
  }
  return label;
}

}  // namespace

void ProxCellIndex(const char* name, uint32_t* row, uint32_t* sub) {
  *row = *sub = 0;
  const char* open = strrchr(name, '[');
  if (!open) return;
  auto digits = [](const char* p) {
    uint64_t v = 0;
    for (int n = 0; n < 19 && *p >= '0' && *p <= '9'; ++n, ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
    return static_cast<uint32_t>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v);
  };
  *row = digits(open + 1);
  if (const char* comma = strchr(open, ',')) *sub = digits(comma + 1);
}

int ProxExpandSection(const ProxReportRun& run, const char* name, const char* section, SummaryTable* table,
                      uint16_t index, uint16_t firstRow, std::string& v, int* markerFlag) {
  v.clear();
  auto drop = [&] {
    v.clear();
    if (markerFlag) *markerFlag = 1;
    return 1;
  };
  auto marker = [&](const char* text) {
    v = text;
    if (markerFlag) *markerFlag = 1;
    return 1;
  };
  auto page = [&](const std::string& text) { return run.html ? HtmlText(text) : text; };
  const bool reverse = Starts(name, "TopBottom");
  if (run.status) {
    std::string line = LoadEngineString(5598);  // filled in, never used as a format
    const size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, section);
    run.status(0, line.c_str(), 0);
  }
  const size_t sectionLength = strlen(section);
  const char* suffix = strlen(name) >= sectionLength ? name + sectionLength : "";
  const ProxSectionEntry* entry =
      index < PROX_SectionCount ? &run.tables->Settings.sections.entries[index] : nullptr;
  const bool empty = !entry || entry->empty;
  uint32_t rowNumber = 0, sub = 0;
  ProxCellIndex(name, &rowNumber, &sub);
  const ProxNameTable* row = Row(table, reverse, rowNumber);
  const std::string label = Label(row);

  if (Starts(suffix, "BeginSection")) return marker("%%BookMark%%");
  if (Starts(suffix, "EndSection")) return marker(empty ? "%%Remove%%" : "%%Keep%%");
  if (Starts(suffix, "BeginChapter")) return marker("%%BookMarkChapter%%");
  if (Starts(suffix, "EndChapter")) return marker(empty ? "%%RemoveChapter%%" : "%%Keep%%");
  if (Starts(suffix, "Title")) {
    if (label.empty()) return drop();
    if (Starts(section, "TopDocuments")) return 1;  // page titles are not fetched
    if (Starts(section, "TopCompanies")) {
      const ProxAnalysisSettings& s = run.tables->Settings;
      if (s.companyFile == INVALID_HANDLE_VALUE) return 1;
      CompanyRecord record{};
      std::string key = label;
      int found = ProxLookupDomain(run.tables, s.companyFile, s.companyFileSize, 0, key.c_str(), &record);
      if (!found) {
        const size_t last = key.rfind('.');
        const size_t second = last == std::string::npos || last == 0 ? std::string::npos : key.rfind('.', last - 1);
        if (second != std::string::npos) {
          key = key.substr(second + 1);
          found = ProxLookupDomain(run.tables, s.companyFile, s.companyFileSize, 0, key.c_str(), &record);
        }
      }
      if (found && record.NameOffset < sizeof record.KeyAndName) {
        record.KeyAndName[sizeof record.KeyAndName - 1] = '\0';
        v = page(record.KeyAndName + record.NameOffset);
      }
      return 1;
    }
    v = page(label);
    return 1;
  }

  // The detail tables: a site with its users, a user with his sites.
  struct Detail {
    const char* prefix;
    ProxLinkArray ProxNameTable::*list;
    bool siteRows;
  };
  static const Detail kDetails[] = {
      {"TopVisitedSitesAuthUsersDetail", &ProxNameTable::authUsers, true},
      {"TopVisitedSitesUserDetail", &ProxNameTable::users, true},
      {"TopAuthUsersSiteDetail", &ProxNameTable::sites, false},
      {"TopUsersSiteDetail", &ProxNameTable::sites, false},
  };
  for (const Detail& d : kDetails) {
    if (!Starts(name, d.prefix)) continue;
    const char* cell = name + strlen(d.prefix);
    const UserOnSite* link = Link(run.tables, row, d.list, sub);
    if (Starts(cell, d.siteRows ? "SiteName" : "UserName")) {
      if (sub > 0) return 1;
      if (label.empty()) return drop();
      v = page(label);
      return 1;
    }
    if (Starts(cell, d.siteRows ? "UserName" : "SiteName")) {
      const ProxNameTable* other = link ? (d.siteRows ? link->user : link->site) : nullptr;
      const std::string text = Label(other);
      if (text.empty()) return drop();
      v = page(text);
      return 1;
    }
    const uint32_t hits = link ? link->vxHits : 0;
    if (Starts(cell, "Hits")) {
      if (hits == 0) return drop();
      v = Number(hits);
    } else if (Starts(cell, "Bandwidth")) {
      v = Kilobytes(link ? link->vxBytes : 0);
    } else if (Starts(cell, "AsPercent")) {
      if (hits == 0) return drop();
      v = FormatPercent(hits, AllHits(table));
    } else if (Starts(cell, "Users")) {
      if (!link || link->vxSessions == 0) return drop();
      v = Number(link->vxSessions);
    } else if (Starts(cell, "Time")) {
      if (link && link->vxTime) v = HourMinSec(link->vxTime);
    } else {
      break;  // the section's own suffixes below
    }
    return 1;
  }

  const uint32_t top = entry ? entry->topRow : 0;
  if (Starts(suffix, "Desc")) {
    if (StartsAny(name, {"TopCountries", "TopVisitors"}))
      v = LookupCountryName(run.tables->Language, label.substr(0, 39).c_str());
    else if (Starts(name, "TopStates"))
      v = LookupUSStateName(run.tables->Language, label.substr(0, 39).c_str());
    else if (StartsAny(name, {"TopDocuments", "TopBottom", "TopEntry", "TopExit", "TopSinglePage", "TopDownloads",
                              "TopDirectory"}))
      v = DocumentLink(label);
    else
      v = label;
    if (v.empty()) return drop();
    v = page(v);
    return 1;
  }
  // Totals before the row cells whose suffixes they begin with.
  if (Starts(suffix, "TotalHits")) v = Number(SumRows(table, top + 1u, firstRow).hits);
  else if (Starts(suffix, "TotalUsers")) v = Number(SumRows(table, top + 1u, firstRow).users);
  else if (Starts(suffix, "TotalAsPercent")) v = FormatPercent(SumRows(table, top + 1u, firstRow).hits, AllHits(table));
  else if (Starts(suffix, "TotalBytes")) v = Kilobytes(SumRows(table, top + 1u, firstRow).bytes);
  else if (Starts(suffix, "Hits")) {
    if (!row || row->vxTotalByHits == 0) return label.empty() ? drop() : (v = "0", 1);
    v = Number(row->vxTotalByHits);
  } else if (Starts(suffix, "AsPercent")) {
    if (!row || row->vxTotalByHits == 0) return label.empty() ? drop() : (v = "0%", 1);
    v = FormatPercent(row->vxTotalByHits, AllHits(table));
  } else if (Starts(suffix, "Users")) {
    if (!row || row->vxTotalByUsers == 0) return label.empty() ? drop() : (v = "0", 1);
    v = Number(row->vxTotalByUsers);
  } else if (Starts(suffix, "Time")) {
    const uint32_t t = RowTime(table, row);
    if (t == 0) return label.empty() ? drop() : 1;
    v = HourMinSec(t);
  } else if (Starts(suffix, "Bytes") || Starts(suffix, "NonCachedBytes")) {
    if (!row || row->vxTotalBytes <= 0) return label.empty() ? drop() : (v = "0", 1);
    v = Kilobytes(row->vxTotalBytes);
  } else if (Starts(suffix, "NonCachedAsPercent")) {
    if (!row || row->vxNonCachedTotalByHits == 0) return label.empty() ? drop() : (v = "0%", 1);
    v = FormatPercent(row->vxNonCachedTotalByHits, row->vxTotalByHits);
  } else if (Starts(suffix, "DebugTableName")) {
    v = Starts(section, "DebugTable") ? section + 10 : section;
  } else if (Starts(suffix, "DebugElem")) {
    const uint32_t count = table && table->ItemArray ? table->vxCount : 0;
    if (Starts(suffix, "DebugElemCount")) v = Number(count);
    else if (Starts(suffix, "DebugElemTopCount")) v = Number(table ? table->TopCount : 0);
    else if (Starts(suffix, "DebugElemDelCount")) v = Number(table ? table->DeleteCount : 0);
    else if (Starts(suffix, "DebugElemNameSize")) {
      uint64_t size = 0;
      for (uint32_t i = 0; i < count; ++i)
        if (table->ItemArray[i]->vxString) size += strlen(table->ItemArray[i]->vxString) + 1;
      v = Number(static_cast<long long>(size));
    } else if (Starts(suffix, "DebugElemSize")) v = Number(static_cast<long long>(count) * 400);
  } else if (Starts(suffix, "Graph") || Starts(suffix, "NoeditGraph")) {
    return ProxDrawSectionChart(run, name, section, table, index, firstRow, v, markerFlag);
  }
  return 1;
}
