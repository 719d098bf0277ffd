// A growing squid log for the real-time database tests, and the figures a
// report's tables give, to compare one database or report with another.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "proxy_database.h"
#include "proxy_tables.h"

namespace realtime_log {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kT0 = 1717977600 + 6 * 3600;  // 2024-06-10 06:00 UTC

struct Line {
  uint32_t at;
  std::string text;
};

// Four and a half days of squid native lines: a few lines share each
// second, clients and sites repeat, some hits come from the cache and some
// fail.
inline std::vector<Line> MakeLog() {
  static const char* const kClients[] = {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5"};
  static const char* const kSites[] = {"www.example.com", "news.example.org", "cdn.example.net", "mail.example.com",
                                       "shop.example.org", "img.example.net"};
  static const char* const kResults[] = {"TCP_MISS/200", "TCP_HIT/200", "TCP_MISS/404", "TCP_MISS/503",
                                         "TCP_REFRESH_HIT/304"};
  std::vector<Line> lines;
  uint32_t t = kT0;
  for (int i = 0; t < kT0 + 4 * kDay + kDay / 2; ++i) {
    char text[300];
    snprintf(text, sizeof text, "%u.%03d %d %s %s %d GET http://%s/p%d.html - DIRECT/- text/html\r\n", t, i % 1000,
             50 + i % 7, kClients[i % 5], kResults[(i / 3) % 5], 200 + (i * 37) % 5000, kSites[(i / 2) % 6], i % 9);
    lines.push_back({t, text});
    // Two or three lines a second, then a gap.
    if (i % 3 == 2) t += 571 + (i % 11) * 13;
  }
  return lines;
}

// The profile's stored days, in master order (`create` as the database is
// opened).
inline std::vector<MasterRecord> Records(ProxyProfile* p, int create = 0) {
  std::vector<MasterRecord> records;
  MasterDB* db = ProxMasterDB_Open(p, 0, 0, create);
  if (!db) return records;
  MasterRecord r;
  MasterDB_SeekRecord(db, 0);
  while (MasterDB_ReadRecord(db, &r)) records.push_back(r);
  MasterDB_Close(db);
  return records;
}

inline std::string Join(const std::vector<Line>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) text += lines[i].text;
  return text;
}

struct Totals {
  std::vector<uint32_t> counts;
  std::vector<uint32_t> shown;  // sections with something to show
  uint64_t hits = 0, cached = 0;
  double bytes = 0;
  uint32_t serverErrors = 0, clientErrors = 0;
  std::map<std::string, std::pair<uint32_t, double>> users, sites;
};

inline Totals Of(const ProxAnalysisTables* t) {
  Totals r;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
    r.hits += t->Template.Hits[s];
    r.cached += t->Template.CachedHits[s];
    r.bytes += t->Template.InternetBytes[s];
  }
  for (uint32_t e : t->Template.FailedServer) r.serverErrors += e;
  for (uint32_t e : t->Template.FailedClient) r.clientErrors += e;
  auto table = [](const SummaryTable& table, std::map<std::string, std::pair<uint32_t, double>>& out) {
    for (uint32_t i = 0; i < table.vxCount + table.DeleteCount; ++i) {
      const NameTable* item = table.ItemArray[i];
      if (item->vxDeleted || !item->vxString) continue;
      auto& f = out[item->vxString];
      f.first += item->vxTotalByHits;
      f.second += item->vxTotalBytes;
    }
  };
  for (const SummaryTable& section : t->Sections) r.counts.push_back(section.vxCount);
  for (const ProxSectionEntry& e : t->Settings.sections.entries) r.shown.push_back(e.empty ? 0 : 1);
  table(t->Sections[PROX_TopUsers], r.users);
  table(t->Sections[PROX_TopVisitedSites], r.sites);
  return r;
}

}  // namespace realtime_log
