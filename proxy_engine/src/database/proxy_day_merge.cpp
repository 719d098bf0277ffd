// Merging a day's proxy tables into a report's (see proxy_day_merge.h).
#include "proxy_day_merge.h"

#include <cstring>

#include "day_summary.h"
#include "proxy_sections.h"
#include "report_intervals.h"

namespace {

constexpr uint32_t kDaySlots = 24;

// Report slot of each of the day's slots (-1: outside the report).
struct SlotMap {
  int to[INTERVAL_SLOTS];
};

SlotMap MapSlots(const ProxAnalysisTables* report, uint32_t dayStart, uint32_t slotLength, ProxSlotFinder finder) {
  SlotMap map;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s)
    map.to[s] = s < kDaySlots ? finder(report, dayStart + s * slotLength) : -1;
  return map;
}

template <typename T>
void AddSlots(T* into, const T* from, const SlotMap& map) {
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s)
    if (map.to[s] >= 0) into[map.to[s]] += from[s];
}

// Two parts of one day: the day's own counts add up, and the day is still
// one day of the report that merges it later.
void AddSameDay(DaySummary& into, const DaySummary& from) {
  into.TodaysHits += from.TodaysHits;
  into.TodaysUsers += from.TodaysUsers;
  if (from.TodayDateTime && (!into.TodayDateTime || from.TodayDateTime < into.TodayDateTime)) {
    into.TodayDateTime = from.TodayDateTime;
    memcpy(into.Today, from.Today, sizeof into.Today);
  }
}

void MergeTemplate(ProxTemplateTable& report, const ProxTemplateTable& day, const SlotMap& map, bool sameDay) {
  if (sameDay)
    AddSameDay(report, day);
  else
    MergeDaySummary(&report, &day);
  AddSlots(report.NewSessions, day.NewSessions, map);
  AddSlots(report.HomeSessions, day.HomeSessions, map);
  AddSlots(report.ForeignSessions, day.ForeignSessions, map);
  AddSlots(report.UnknownSessions, day.UnknownSessions, map);
  AddSlots(report.Hits, day.Hits, map);
  AddSlots(report.CachedHits, day.CachedHits, map);
  AddSlots(report.InternetBytes, day.InternetBytes, map);
  AddSlots(report.OtherSourceHits, day.OtherSourceHits, map);
  AddSlots(report.OtherMethodHits, day.OtherMethodHits, map);
  report.DocumentHits += day.DocumentHits;
  report.UserSessionsTime += day.UserSessionsTime;
  report.UserSessionsTimeCount += day.UserSessionsTimeCount;
  // Every error the day counted is the report's too: a report of stored
  // days shows what a report over the log shows.
  report.Failed1000 += day.Failed1000;
  report.Failed10061 += day.Failed10061;
  report.Failed10065 += day.Failed10065;
  report.Failed11001 += day.Failed11001;
  for (int i = 0; i < 6; ++i) report.FailedServer[i] += day.FailedServer[i];
  for (int i = 0; i < 8; ++i) report.FailedClient[i] += day.FailedClient[i];
}

void MergeItemCounters(NameTable* into, const NameTable* from, const SlotMap& map) {
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s)
    if (map.to[s] >= 0) AddIntervalCounts(into, map.to[s], IntervalHits(from, s), IntervalUsers(from, s));
  into->vxTotalByHits += from->vxTotalByHits;
  into->vxTotalByUsers += from->vxTotalByUsers;
  into->vxTimeOnPages += from->vxTimeOnPages;
  into->vxTimeOnPagesCount += from->vxTimeOnPagesCount;
  into->vxNonCachedTotalByHits += from->vxNonCachedTotalByHits;
  into->vxTotalBytes += from->vxTotalBytes;
  if (from->vxLastDateTime > into->vxLastDateTime) into->vxLastDateTime = from->vxLastDateTime;
}

bool Live(const NameTable* item) { return item && !item->vxDeleted && item->vxString && item->vxString[0]; }

// Items by label; false when memory ran out (the table keeps what it got).
bool MergeTable(SummaryTable* into, const SummaryTable* from, const SlotMap& map) {
  const uint32_t n = from->vxCount + from->DeleteCount;
  for (uint32_t i = 0; i < n && from->ItemArray; ++i) {
    const NameTable* item = from->ItemArray[i];
    if (!Live(item)) continue;
    const uint32_t number = ProxAddTableItem(into, item->vxString);
    if (!number) return false;
    NameTable* target = into->ItemArray[number - 1];
    if (item->vxOverflow) target->vxOverflow = 1;
    MergeItemCounters(target, item, map);
  }
  return true;
}

// The day's links of one user table, found again by their labels in the
// report.
bool MergeLinks(ProxAnalysisTables* report, const ProxAnalysisTables* day, ProxUserTable userTable,
                std::string* error) {
  const SummaryTable& users = day->Sections[userTable];
  SummaryTable* reportUsers = &report->Sections[userTable];
  SummaryTable* reportSites = &report->Sections[PROX_TopVisitedSites];
  const uint32_t n = users.vxCount + users.DeleteCount;
  // A block without hashed links yet takes at least the day's: its hash is
  // sized for them once instead of doubling all the way.
  if (!report->Links && !ProxReserveHashedLinks(report, users)) {
    *error = "Out of memory while accumulating UserOnSite records";
    return false;
  }
  for (uint32_t i = 0; i < n && users.ItemArray; ++i) {
    const auto* user = static_cast<const ProxNameTable*>(users.ItemArray[i]);
    if (!Live(user)) continue;
    // The user's report item, looked up once at the first link: the sites
    // added for the links go into another table and leave it where it is.
    ProxNameTable* ru = nullptr;
    for (uint32_t k = 0; k < user->sites.count; ++k) {
      const UserOnSite* link = user->sites.links[k];
      if (!link || !link->site || !link->site->vxString || !link->site->vxString[0]) continue;
      const uint32_t site = ProxAddTableItem(reportSites, link->site->vxString);
      if (!site) {
        *error = "Could not find site when accumulating UserOnSite records";
        return false;
      }
      if (!ru) {
        const uint32_t who = ProxAddTableItem(reportUsers, user->vxString);
        if (!who) {
          *error = "Could not find user when accumulating UserOnSite records";
          return false;
        }
        ru = ProxItem(reportUsers, who - 1);
      }
      auto* rs = ProxItem(reportSites, site - 1);
      UserOnSite* into = ProxFindUserOnSite(report, ru, rs);
      if (!into) {
        // A new link starts from nothing and takes the day's figures.
        if (!ProxCountUserOnSite(report, ru, rs, link->vxLastTime, 0, userTable) ||
            !(into = ProxFindUserOnSite(report, ru, rs))) {
          *error = "Out of memory while accumulating UserOnSite records";
          return false;
        }
        into->vxHits = into->vxSessions = into->vxTime = into->vxLastTime = into->vxFirstTime = 0;
        into->vxBytes = 0;
      }
      ProxAddUserOnSite(into, link);
      into->vxOpen = 0;
    }
  }
  return true;
}

bool DocumentsCut(const ProxAnalysisTables* report) {
  return report->Sections[PROX_TopDocuments].vxCount > report->Settings.topDocsCutoff;
}

bool CompaniesCut(const ProxAnalysisTables* report) {
  return report->Sections[PROX_TopCompanies].vxCount > GetBigTableCutoff();
}

void LeaveOut(ProxAnalysisTables* report, ProxSection section) {
  report->Settings.sections.entries[section].selected = 0;
  report->Settings.sections.entries[section].empty = 1;
}

}  // namespace

int ProxSlotOfTime(const ProxAnalysisTables* report, uint32_t time) {
  if (!report->IntervalLength || time < report->IntervalBase) return -1;
  const uint32_t slot = (time - report->IntervalBase) / report->IntervalLength;
  return slot < report->IntervalCount && slot < INTERVAL_SLOTS ? static_cast<int>(slot) : -1;
}

int ProxMergeIntervalTables(ProxAnalysisTables* report, const ProxAnalysisTables* day, uint32_t dayStart,
                            uint32_t slotLength, ProxSlotFinder finder, bool sameDay, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (!report || !day) return 0;
  const SlotMap map = MapSlots(report, dayStart, slotLength, finder ? finder : ProxSlotOfTime);
  MergeTemplate(report->Template, day->Template, map, sameDay);
  bool ok = true;
  for (uint32_t i = 0; i < PROX_SectionCount; ++i) {
    // A report's documents past the cutoff take no more days: the section
    // is left out, as the analysis of a log leaves it out.
    if (!sameDay && i == PROX_TopDocuments && DocumentsCut(report)) continue;
    // A companies table past the big-table cutoff would only grow slower
    // to merge and sort for a section that is left out anyway.
    if (!sameDay && i == PROX_TopCompanies && CompaniesCut(report)) {
      LeaveOut(report, PROX_TopCompanies);
      continue;
    }
    ok = MergeTable(&report->Sections[i], &day->Sections[i], map) && ok;
  }
  ok = MergeTable(&report->SurfSessions, &day->SurfSessions, map) && ok;
  if (!ok) *error = "Out of memory while merging a stored day";
  if (!MergeLinks(report, day, PROX_USERS, error)) ok = false;
  if (!MergeLinks(report, day, PROX_AUTH_USERS, error)) ok = false;
  return ok ? 1 : 0;
}

void ProxMarkMergedSections(ProxAnalysisTables* report) {
  for (uint32_t i = 0; i < PROX_SectionCount; ++i)
    if (report->Sections[i].vxCount > 0) report->Settings.sections.entries[i].empty = 0;
  if (DocumentsCut(report)) LeaveOut(report, PROX_TopDocuments);
  if (CompaniesCut(report)) LeaveOut(report, PROX_TopCompanies);
}
