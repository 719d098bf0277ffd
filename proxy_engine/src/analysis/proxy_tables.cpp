// The tables block of a proxy run: its life, the report period, the TopName
// sets of an item, and the three forms of finding and adding items.
#include "proxy_tables.h"

#include <windows.h>

#include <string.h>

#include <new>

#include "report_language.h"
#include "table_memory.h"

namespace {

// [Generic] Others, the overflow item's label.
constexpr int kGenericOthers = 2;

// Registered as the end callback in the Owner that ProxAllocAnalysisTables sets up, with the block
// itself as context, so the cast gets back the pointer stored there.
void EndSurfSession(void* context, uint32_t item) {
  ProxFinishVisit(static_cast<ProxAnalysisTables*>(context), item);
}

// Only users and sites keep links: the other tables' items end after the
// shared item, which on a log of many clients is a large part of memory.
size_t SectionItemBytes(uint32_t section) {
  // ProxLinksOf and ProxFreeSummaryTable read these sizes back to decide which link fields an item
  // has, so a section whose items start to carry links must get its size here.
  if (section == PROX_TopVisitedSites) return sizeof(ProxNameTable);
  if (section == PROX_TopUsers || section == PROX_TopAuthUsers) return sizeof(ProxUserItem);
  return sizeof(NameTable);
}

void PrepareTable(SummaryTable* table, size_t itemBytes) {
  // Without memory for the size the table keeps whole items.
  SetTableItemBytes(table, itemBytes);
  table->size = kProxTableSize;
  table->version = kProxVersionInMemory;
  // The lists hold item numbers and 0 is a valid one, so the zeroed block would not do: -1 marks
  // an empty list.
  table->DeleteListHead = table->DateListHead = table->DateListTail = -1;
  table->TopTableListHead = table->TopTableListTail = -1;
}

// Gives back the pointer array only, never the links it names. The size passed is the allocated
// room, not the count in use, and the reset leaves an empty array that holds no stale pointer.
void ReleaseLinkArray(SummaryTable* table, ProxLinkArray& array) {
  ReleaseDetailRoom(table, array.links, array.allocated * sizeof(UserOnSite*));
  array = ProxLinkArray{};
}

}  // namespace

ProxAnalysisTables* ProxAllocAnalysisTables() {
  auto* tables = new (std::nothrow) ProxAnalysisTables();
  if (!tables) return nullptr;
  tables->size = tables->Template.size = kProxBlockSize;
  tables->version = tables->Template.version = kProxVersionInMemory;
  // No day has closed yet: the quietest marks wait for the first.
  tables->Template.QuietestHitsDayHits = tables->Template.QuietestVisitsDayVisits = UINT32_MAX;
  for (uint32_t i = 0; i < PROX_SectionCount; ++i) PrepareTable(&tables->Sections[i], SectionItemBytes(i));
  PrepareTable(&tables->SurfSessions, sizeof(NameTable));
  tables->Template.TopTablesCount = PROX_SectionCount;
  tables->Template.TopTablesPtr = tables->Sections;
  tables->Template.TopUsersPtr = &tables->SurfSessions;
  // The context is the block's own address, so the block must stay where it was allocated.
  tables->Owner = TableOwner{tables, EndSurfSession, nullptr};
  return tables;
}

void ProxApplySettings(ProxAnalysisTables* tables) {
  const ProxAnalysisSettings& s = tables->Settings;
  tables->IntervalCount = s.intervalCount;
  tables->IntervalKind = s.intervalKind;
  tables->IntervalLength = s.intervalLength;
  tables->StartTime = static_cast<uint32_t>(s.reportStart);
  tables->IntervalBase = static_cast<uint32_t>(s.dayStart);
  tables->EndTime = static_cast<uint32_t>(s.reportEnd);
  // The period borrows the pointer while Settings keeps hold of the language, so this has to run
  // again if Settings.language is replaced.
  tables->Language = s.language.get();
  tables->Owner.overflowLabel = s.language ? LanguageGenericText(s.language.get(), kGenericOthers) : nullptr;
}

void ProxFreeSummaryTable(ProxAnalysisTables* tables, SummaryTable* table) {
  if (!table) return;
  // The report's copies name link arrays, which go now.
  if (tables) {
    // The copies are keyed by the address of an item's link array, so they cannot outlast the
    // items of any table.
    ProxFreeReportCopies(tables->ReportCopies);
    tables->ReportCopies = nullptr;
    if (table == &tables->Sections[PROX_TopVisitedSites]) tables->SpareLinkRooms = nullptr;
  }
  if (table->ItemArray) {
    // Deleted items keep their slots, so both counts make up the range to walk. It is capped at
    // the array's room: 90 live and 20 deleted with a ChunkSize of 100 walks 100 slots.
    uint32_t used = table->vxCount + table->DeleteCount;
    if (used > table->ChunkSize) used = table->ChunkSize;
    // Links live in the site table's memory and go with it; the arrays that
    // outgrew it are freed one by one.
    SummaryTable* sites = tables ? &tables->Sections[PROX_TopVisitedSites] : table;
    const size_t itemBytes = TableItemBytes(table);
    // Items shorter than ProxUserItem end before the link fields, and reading those would run past
    // their memory; for such tables the loop does not run at all.
    for (uint32_t i = 0; i < used && itemBytes >= sizeof(ProxUserItem); ++i) {
      ProxNameTable* item = ProxItem(table, i);
      if (!item) continue;
      ReleaseLinkArray(table, item->sites);
      item->currentLink = nullptr;
      if (itemBytes < sizeof(ProxNameTable)) continue;
      // ProxCountUserOnSite takes the room for both site-side arrays from the site table, so they
      // go back to that table.
      ReleaseLinkArray(sites, item->users);
      ReleaseLinkArray(sites, item->authUsers);
    }
  }
  FreeSummaryTableItems(table);
}

void ProxFreeAnalysisTables(ProxAnalysisTables* tables, int deleteTemplate) {
  if (!tables) return;
  ProxFreeLinkIndex(tables->Links);
  tables->Links = nullptr;
  // Section 10 goes before 27 and 29, so the user arrays then name links that are already gone.
  // That holds only because freeing a user table never follows its links.
  for (SummaryTable& table : tables->Sections) ProxFreeSummaryTable(tables, &table);
  ProxFreeSummaryTable(tables, &tables->SurfSessions);
  // The path belongs to Settings, so the file has to go before the block is deleted.
  if (deleteTemplate && !tables->Settings.templateWorkPath.empty())
    DeleteFileA(tables->Settings.templateWorkPath.c_str());
  delete tables;
}

// Nothing marks the session as counted, so a second call for the same item would add its time
// again.
void ProxFinishVisit(ProxAnalysisTables* tables, uint32_t number) {
  const SummaryTable& sessions = tables->SurfSessions;
  if (!sessions.ItemArray || number >= sessions.vxCount + sessions.DeleteCount || number >= sessions.ChunkSize) return;
  const NameTable* item = sessions.ItemArray[number];
  if (!item || item->vxOverflow || item->vxDeleted) return;
  // Sessions without time leave the sum and the count alone: sessions of 60 and 0 seconds give a
  // time of 60 and a count of 1.
  if (!item->vxLastPageTime || !item->vxTimeOnPagesCount || !item->vxTimeOnPages) return;
  tables->Template.UserSessionsTime += item->vxTimeOnPages;
  ++tables->Template.UserSessionsTimeCount;
}

// The result refers into the item, so it must not outlive it; the empty array is static so that
// references to it stay valid after the return.
ProxItemLinks ProxLinksOf(const SummaryTable& table, const ProxNameTable& item) {
  static const ProxLinkArray none{};
  const size_t bytes = TableItemBytes(&table);
  const bool user = bytes >= sizeof(ProxUserItem), site = bytes >= sizeof(ProxNameTable);
  return {user ? item.sites : none, site ? item.users : none, site ? item.authUsers : none,
          user ? item.currentLink : nullptr};
}

int ProxAllocTopNames(SummaryTable* table, NameTable* item) {
  if (item->vxTopNames) return 1;
  auto* entries = static_cast<TopNameTable*>(NewDetailRoom(table, kProxTopNameEntries * sizeof(TopNameTable)));
  if (!entries) return 0;
  memset(entries, 0, kProxTopNameEntries * sizeof(TopNameTable));
  for (uint32_t i = 0; i < kProxTopNameEntries; ++i) {
    // The stamp is the 14 bytes of the stored record, not the size of the entry in memory.
    entries[i].size = kProxTopNameSize;
    entries[i].version = kProxVersionInMemory;
  }
  item->vxTopNames = entries;
  item->vxTopNamesCount = kProxTopNameEntries;
  return 1;
}

// Each add searches the whole set, so its cost grows with the values already held.
int ProxAddTopNameValue(SummaryTable* table, NameTable* item, uint32_t entry, uint32_t value) {
  if (entry >= kProxTopNameEntries || !ProxAllocTopNames(table, item)) return 0;
  TopNameTable& set = static_cast<TopNameTable*>(item->vxTopNames)[entry];
  auto* values = static_cast<uint32_t*>(set.values);
  for (uint16_t i = 0; i < set.count; ++i)
    if (values[i] == value) return 0;
  // The count has 16 bits, and one more value would wrap it to 0 and lose the set.
  if (set.count == UINT16_MAX) return 0;
  // The room grows by exactly one value, from 12 to 16 bytes for the fourth. The set's pointer and
  // count change only once that has worked.
  values = static_cast<uint32_t*>(
      GrowDetailRoom(table, values, set.count * sizeof(uint32_t), (set.count + 1u) * sizeof(uint32_t)));
  if (!values) return 0;
  values[set.count++] = value;
  set.values = values;
  return 1;
}

uint32_t ProxAddTableItem(ProxAnalysisTables* tables, int finish, uint32_t* newItem, SummaryTable* table,
                          const char* label, const char* altLabel, uint32_t time, uint32_t ageLimit,
                          uint32_t topLimit) {
  // Without a block there is no owner to pass, so neither the overflow label nor the session
  // callback reaches the insert.
  return InsertTopItemEx(finish, newItem, tables ? &tables->Owner : nullptr, table, label, altLabel, time, ageLimit,
                         0, topLimit);
}

uint32_t ProxAddTableItemFrom(SummaryTable* table, const char* label, uint32_t firstPosition) {
  return InsertTopItemFrom(table, label, firstPosition);
}

uint32_t ProxAddTableItem(SummaryTable* table, const char* label) { return InsertTopItem(table, label); }
