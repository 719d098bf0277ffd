// Reading a proxy day back from its nine tables: one query per table for
// the whole day, each row put where its keys say. Positions, links, sort
// entries and slot numbers must name what the day's own rows declared, and
// every link must find its user's and its site's place empty; anything else
// fails the load (24) and nothing of it is kept.
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "error_display.h"
#include "odbc_api.h"
#include "odbc_row_batch.h"
#include "progress_hub.h"
#include "proxy_odbc.h"
#include "table_memory.h"

namespace {

constexpr int kStopped = 8;

void ReadError(const char* text) { Engine_ShowErrorOrBox("Reading ODBC Tables Error", text); }

// Runs a table's SELECT for the day and calls each(row) per row; each
// answers false to end the read as failed. False after a driver error.
template <class F>
bool ForEachRow(SQLHDBC dbc, int32_t start, int id, F each) {
  // The key row carries only the StartTime parameter, while the other is the buffer the columns
  // are bound to. Both must outlive the statement's use of them.
  const MirrorTable& table = ProxOdbcTable(id);
  MirrorRow key(table), row(table);
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return false;
  key.SetInt(0, start);
  // TopName rows grouped by their entry.
  std::string text = MirrorSelectText(table, 1, 0, id == kProxOdbcTopName ? "NameTableIndex, NameTableType" : "");
  if (!key.BindParameters(stmt.get(), 1) || !row.BindColumns(stmt.get())) return false;
  SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  if (!OdbcOk(ReportODBCError(r, "SQLExecute", dbc, stmt.get()))) return false;
  for (;;) {
    r = Odbc().SQLFetch(stmt.get());
    // Tested before the error check because running out of rows is the normal end. A day without
    // rows in this table therefore succeeds, and it is up to the caller to notice that something
    // is missing.
    if (r == SQL_NO_DATA) return true;
    if (!OdbcOk(ReportODBCError(r, "SQLFetch", dbc, stmt.get()))) return false;
    // Each fetch overwrites the same row, so the callback has to copy whatever it wants to keep.
    if (!each(row)) return false;
  }
}

// Lets the early returns of a load free a half-built day.
struct TablesDeleter {
  void operator()(ProxAnalysisTables* t) const { ProxFreeAnalysisTables(t, 0); }
};

// What the rows declared of an item's link arrays, checked against the links.
struct DeclaredLinks {
  // A user's item declares sites; a visited site's item declares users and auths. ReadItems notes
  // them and ReadLinks sizes the arrays by them.
  uint32_t sites = 0, users = 0, auths = 0;
};

// The state the readers hand on to one another: the template sets which tables exist, the
// summaries how many positions each has, the items what links to expect.
struct Build {
  std::unique_ptr<ProxAnalysisTables, TablesDeleter> tables{ProxAllocAnalysisTables()};
  uint32_t sectionCount = 0;
  bool hasSessions = false;
  std::vector<bool> seen;  // summary rows by table (PROX_SectionCount: surf sessions)
  std::vector<uint32_t> sortCount;
  // Indexed by Slot(type), then by item position.
  std::vector<std::vector<DeclaredLinks>> declared;

  // The surf sessions' type number is far too large for an index, so they take the place after the
  // last section. There is no range check here: a type must have passed Table() first.
  static size_t Slot(int32_t type) { return type == kMirrorTopUsersTable ? size_t{PROX_SectionCount} : static_cast<size_t>(type); }
  // Null means that the template does not hold the table. Most readers skip such rows instead of
  // failing the load.
  SummaryTable* Table(int32_t type) {
    if (type == kMirrorTopUsersTable) return hasSessions ? &tables->SurfSessions : nullptr;
    if (type < 0 || static_cast<uint32_t>(type) >= sectionCount) return nullptr;
    return &tables->Sections[type];
  }
  // Deleted items still occupy positions: 10 live and 2 deleted ones make positions 0 to 11 valid.
  static uint32_t UsedOf(const SummaryTable* t) { return t->vxCount + t->DeleteCount; }
  // Turns a type and position from a row into an item, or null if either is out of range. The sign
  // is tested before the cast, which would turn -1 into a huge position.
  ProxNameTable* Item(int32_t type, int32_t position) {
    SummaryTable* t = Table(type);
    if (!t || !t->ItemArray || position < 0 || static_cast<uint32_t>(position) >= UsedOf(t)) return nullptr;
    return ProxItem(t, static_cast<uint32_t>(position));
  }
};

// A missing day is not an error here: the result stays true and found stays false, which the load
// answers with kIntervalNothingStored.
bool ReadTemplate(SQLHDBC dbc, int32_t start, Build* b, bool* found) {
  *found = false;
  return ForEachRow(dbc, start, kProxOdbcTemplate, [&](const MirrorRow& row) {
    if (*found) return true;  // one row per day; a second is ignored
    *found = true;
    ProxTemplateTable& t = b->tables->Template;
    t.TodayDateTime = row.U32(1);
    strncpy(t.Today, row.Text(2), sizeof t.Today - 1);
    t.Today[sizeof t.Today - 1] = '\0';
    // Listed in column order, from column 3 to 11. The status code columns follow up to 25, which
    // leaves c at TopTablesCount (26) with the two Ptr columns behind it.
    uint32_t* fields[] = {&t.TodaysHits,   &t.TodaysUsers, &t.UserSessionsTimeCount, &t.UserSessionsTime,
                          &t.DocumentHits, &t.Failed1000,  &t.Failed10061,           &t.Failed10065,
                          &t.Failed11001};
    size_t c = 3;
    for (uint32_t* f : fields) *f = row.U32(c++);
    for (uint32_t& f : t.FailedServer) f = row.U32(c++);
    for (uint32_t& f : t.FailedClient) f = row.U32(c++);
    // The stored Ptr columns serve only as yes or no. With TopTablesPtr 0 the day has no sections,
    // whatever TopTablesCount says.
    b->sectionCount = row.Int(c + 1) ? row.U32(c) : 0;
    b->hasSessions = row.Int(c + 2) != 0;
    return true;
  });
}

bool ReadSummaries(SQLHDBC dbc, int32_t start, Build* b) {
  // Checked before anything is indexed, since Table() accepts each type below sectionCount and the
  // vectors below have one place per section plus the sessions.
  if (b->sectionCount > PROX_SectionCount) return false;
  b->seen.assign(PROX_SectionCount + 1, false);
  b->sortCount.assign(PROX_SectionCount + 1, 0);
  b->declared.assign(PROX_SectionCount + 1, {});
  bool ok = ForEachRow(dbc, start, kProxOdbcSummary, [&](const MirrorRow& row) {
    const int32_t type = row.Int(1);
    SummaryTable* table = b->Table(type);
    if (!table) return true;  // a table the template does not hold
    const size_t slot = Build::Slot(type);
    // A second row for the same table would set up its arrays again, so it fails the load.
    if (b->seen[slot]) return false;
    b->seen[slot] = true;
    if (!MirrorTakeSummary(row, row.U32(4), table)) return false;
    const uint32_t sorted = row.U32(11);
    // Only live items can be sorted: with vxCount 10 and DeleteCount 2 a count of 11 is refused,
    // though 12 positions exist.
    if (sorted > table->vxCount) return false;
    b->sortCount[slot] = sorted;
    // Added in 64 bits so that two large counts cannot wrap to a small size.
    b->declared[slot].assign(static_cast<size_t>(uint64_t{table->vxCount} + table->DeleteCount), DeclaredLinks{});
    return true;
  });
  if (!ok) return false;
  // Every table the template holds has its row.
  for (uint32_t i = 0; i < b->sectionCount; ++i)
    if (!b->seen[i]) return false;
  return !b->hasSessions || b->seen[PROX_SectionCount];
}

// Gives a surf session its entries, at least kProxTopNameEntries of them even if fewer were
// declared. A count of 0 succeeds with no entries; one above 65536 is refused before memory is
// asked for.
bool AllocTopNames(NameTable* item, uint32_t count) {
  item->vxTopNames = nullptr;
  item->vxTopNamesCount = 0;
  if (count == 0) return true;
  if (count > 0x10000) return false;
  const uint32_t slots = count > kProxTopNameEntries ? count : kProxTopNameEntries;
  auto* entries = static_cast<TopNameTable*>(calloc(slots, sizeof(TopNameTable)));
  if (!entries) return false;
  // Entries that receive no values later still need their size and version; calloc has already
  // made them empty.
  for (uint32_t i = 0; i < slots; ++i) {
    entries[i].size = kProxTopNameSize;
    entries[i].version = kProxVersionInMemory;
  }
  item->vxTopNames = entries;
  // Records the slots allocated, not the count declared, so ReadTopNames accepts rows for the
  // padded ones too.
  item->vxTopNamesCount = slots;
  return true;
}

// Needs the summaries first, as they give each table its item array and the range of positions. A
// null place in that array means not read yet, which is how a repeated position is caught.
bool ReadItems(SQLHDBC dbc, int32_t start, Build* b) {
  bool ok = ForEachRow(dbc, start, kProxOdbcName, [&](const MirrorRow& row) {
    const int32_t type = row.Int(1), position = row.Int(2);
    SummaryTable* table = b->Table(type);
    if (!table) return true;
    const uint32_t used = Build::UsedOf(table);
    if (position < 0 || static_cast<uint32_t>(position) >= used || table->ItemArray[position]) return false;
    auto* item = static_cast<ProxNameTable*>(NewTableItem(table));
    if (!item) return false;
    // Hooked into the table before the remaining checks, so a failure further down frees the item
    // with the rest of the day.
    table->ItemArray[position] = item;
    MirrorTakeItem(row, item, TableItemsHaveDetails(table));
    // The links chain items by position; one at or past the used count would lead out of the
    // array.
    if (!IsStoredLink(item->vxPrevLink, used) || !IsStoredLink(item->vxNextLink, used)) return false;
    // The rows cannot tell an empty label from none: items on the free
    // list get none.
    const char* label = row.Text(20);
    if (*label || !item->vxDeleted) {
      item->vxString = CopyTableLabel(table, label);
      if (!item->vxString) return false;
    }
    // Kept aside until ReadLinks, because links can be placed only when users and sites are all
    // there.
    DeclaredLinks& d = b->declared[Build::Slot(type)][position];
    d.users = row.U32(22);
    d.auths = row.U32(24);
    d.sites = row.U32(26);
    return AllocTopNames(item, type == kMirrorTopUsersTable ? row.U32(19) : 0);
  });
  if (!ok) return false;
  // Repeated and out-of-range positions were refused above, so a null place here is an item
  // without a row. The later steps rely on this and use items without testing them for null.
  auto complete = [](const SummaryTable& t) {
    for (uint32_t i = 0; i < t.vxCount + t.DeleteCount; ++i)
      if (!t.ItemArray[i]) return false;
    return true;
  };
  for (uint32_t i = 0; i < b->sectionCount; ++i)
    if (!complete(b->tables->Sections[i])) return false;
  return !b->hasSessions || complete(b->tables->SurfSessions);
}

// Rows exist only for non-zero slots, so an absent one means 0 and nothing is checked for
// completeness.
bool ReadIntervals(SQLHDBC dbc, int32_t start, Build* b) {
  ProxTemplateTable& t = b->tables->Template;
  uint32_t unused[INTERVAL_SLOTS] = {};
  // Indexed by the row's DataType, 0 to 8. Type 5 has no counter in the template: its rows are
  // accepted and their values dropped.
  uint32_t* arrays[] = {t.NewSessions, t.HomeSessions, t.ForeignSessions, t.UnknownSessions, t.Hits,
                        unused,        t.CachedHits,   t.OtherSourceHits, t.OtherMethodHits};
  bool illegal = false;
  bool ok = ForEachRow(dbc, start, kProxOdbcDword, [&](const MirrorRow& row) {
    const int32_t type = row.Int(1), order = row.Int(2), dataType = row.Int(3), slot = row.Int(4);
    if (slot < 0 || slot >= INTERVAL_SLOTS) {
      illegal = true;
      return false;
    }
    // Rows of the template's own arrays carry the marker both as type and as position; one without
    // the other fails.
    if (type == kMirrorTemplateArrays) {
      if (order != kMirrorTemplateArrays || dataType < 0 || dataType > 8) return false;
      arrays[dataType][slot] = row.U32(5);
      return true;
    }
    // Tested apart from the item: a row of a table not held is skipped, but a bad position in a
    // held table fails the load.
    if (!b->Table(type)) return true;
    NameTable* item = b->Item(type, order);
    if (!item || (dataType != 9 && dataType != 10)) return false;
    (dataType == 9 ? SetIntervalHits : SetIntervalUsers)(item, static_cast<uint32_t>(slot), row.U32(5));
    return true;
  });
  // This table is expected to hold a single array, type 11, with the byte counts as text; any
  // other row fails.
  ok = ok && ForEachRow(dbc, start, kProxOdbcDouble, [&](const MirrorRow& row) {
    const int32_t type = row.Int(1), order = row.Int(2), dataType = row.Int(3), slot = row.Int(4);
    if (slot < 0 || slot >= INTERVAL_SLOTS) {
      illegal = true;
      return false;
    }
    if (type != kMirrorTemplateArrays || order != kMirrorTemplateArrays || dataType != 11) return false;
    t.InternetBytes[slot] = ParseODBCDouble(row.Text(5));
    return true;
  });
  // Shown after the queries, so once at most; the other failures here return without a message.
  if (illegal) ReadError("Illegal value for interval number.");
  return ok;
}

// Fills each table's sort index and proves that it has no gaps or repeats. With 3 entries
// declared, rows for orders 0 and 2 alone count 2 and fail.
bool ReadSortIndexes(SQLHDBC dbc, int32_t start, Build* b) {
  std::vector<std::vector<bool>> filled(PROX_SectionCount + 1);
  bool ok = ForEachRow(dbc, start, kProxOdbcSortIndex, [&](const MirrorRow& row) {
    const int32_t type = row.Int(1);
    SummaryTable* table = b->Table(type);
    if (!table) return true;
    const size_t slot = Build::Slot(type);
    const int32_t order = row.Int(2);
    const uint32_t value = row.U32(3);
    std::vector<bool>& f = filled[slot];
    // The first row of a table sets the size and later ones change nothing. A table without rows
    // keeps an empty list, which matches only a declared count of 0.
    f.resize(b->sortCount[slot], false);
    if (order < 0 || static_cast<uint32_t>(order) >= b->sortCount[slot] || f[order]) {
      ReadError("Actual sort index count is larger than expected count.");
      return false;
    }
    // The value is an item position, so it must be one that ReadItems has filled.
    if (value >= Build::UsedOf(table)) return false;
    f[order] = true;
    table->SortIndex[order] = value;
    return true;
  });
  if (!ok) return false;
  for (size_t slot = 0; slot < filled.size(); ++slot)
    if (std::count(filled[slot].begin(), filled[slot].end(), true) != static_cast<long>(b->sortCount[slot]))
      return false;
  return true;
}

// Surf sessions' entries: the values of one entry in their row order.
bool ReadTopNames(SQLHDBC dbc, int32_t start, Build* b) {
  // Keyed by session position and entry number; the values of one key stay in the order in which
  // they were fetched.
  std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> values;
  bool ok = ForEachRow(dbc, start, kProxOdbcTopName, [&](const MirrorRow& row) {
    values[{row.Int(1), row.Int(2)}].push_back(row.U32(3));
    return true;
  });
  if (!ok) return false;
  for (auto& [key, list] : values) {
    // Unlike the other readers, this one does not skip rows when the template holds no surf
    // sessions: Item() answers null and the load fails.
    NameTable* item = b->Item(kMirrorTopUsersTable, key.first);
    if (!item || !item->vxTopNames || key.second < 0 || static_cast<uint32_t>(key.second) >= item->vxTopNamesCount)
      return false;
    auto& entry = static_cast<TopNameTable*>(item->vxTopNames)[key.second];
    size_t count = list.size();
    // For instance 7 values in entry 11 keep 6 and are stored as 3 pairs, while a lone value
    // leaves the entry empty.
    if (key.second == 11) count &= ~size_t{1};  // pairs: an odd count has a torn pair
    const size_t stored = key.second == 11 ? count / 2 : count;
    // The entry's count has 16 bits, so more than 65535 would be cut short by the cast below.
    if (stored > UINT16_MAX) return false;
    if (count == 0) continue;
    void* block = malloc(count * sizeof(uint32_t));
    if (!block) return false;
    memcpy(block, list.data(), count * sizeof(uint32_t));
    entry.values = block;
    entry.count = static_cast<uint16_t>(stored);
  }
  return true;
}

// Answers null only when memory runs out; with a count of 0 the array is returned untouched. The
// links start as null because ReadLinks takes a null place for an empty one.
ProxLinkArray* NewLinkArray(SummaryTable* table, ProxLinkArray* array, uint32_t count) {
  if (count == 0) return array;
  array->links = static_cast<UserOnSite**>(NewDetailRoom(table, count * sizeof(UserOnSite*)));
  if (!array->links) return nullptr;
  memset(array->links, 0, count * sizeof(UserOnSite*));
  array->count = array->allocated = count;
  return array;
}

// The links of both user sections. Each row's site is found by its label;
// its place in the user's site array and in the site's array must lie
// inside what the items declared and be empty, and at the end every place
// declared must hold a link.
bool ReadLinks(SQLHDBC dbc, int32_t start, Build* b) {
  // Without the users' section the link table is not even queried.
  if (b->sectionCount <= PROX_TopUsers) return true;
  SummaryTable* sites = &b->tables->Sections[PROX_TopVisitedSites];
  std::unordered_map<std::string, uint32_t> siteByLabel;
  // Labels are cut to 249 characters as in the link rows, so a longer one is still found. Of equal
  // labels the first position is kept.
  for (uint32_t i = 0; i < Build::UsedOf(sites); ++i) {
    const ProxNameTable* site = ProxItem(sites, i);
    if (site->vxString) siteByLabel.emplace(std::string(site->vxString, strnlen(site->vxString, 249)), i);
  }
  // All arrays are made before the first link is read, so rows may come in any order. The sites
  // are visited twice, once for their users and once for their authUsers.
  for (int32_t section : {static_cast<int32_t>(PROX_TopUsers), static_cast<int32_t>(PROX_TopAuthUsers)}) {
    SummaryTable* users = &b->tables->Sections[section];
    const bool auth = section == PROX_TopAuthUsers;
    for (uint32_t i = 0; i < Build::UsedOf(users); ++i)
      if (!NewLinkArray(users, &ProxItem(users, i)->sites, b->declared[section][i].sites)) return false;
    for (uint32_t i = 0; i < Build::UsedOf(sites); ++i) {
      ProxNameTable* site = ProxItem(sites, i);
      const DeclaredLinks& d = b->declared[PROX_TopVisitedSites][i];
      if (!NewLinkArray(sites, auth ? &site->authUsers : &site->users, auth ? d.auths : d.users)) return false;
    }
  }
  bool ok = ForEachRow(dbc, start, kProxOdbcUserOnSite, [&](const MirrorRow& row) {
    const int32_t section = row.Int(1);
    if (section != PROX_TopUsers && section != PROX_TopAuthUsers) return false;
    ProxNameTable* user = b->Item(section, row.Int(2));
    const int32_t j = row.Int(3), k = row.Int(4);
    // A place already taken means two rows claim it, and the second would overwrite a link.
    if (!user || j < 0 || static_cast<uint32_t>(j) >= user->sites.count || user->sites.links[j]) return false;
    auto found = siteByLabel.find(row.Text(12));
    if (found == siteByLabel.end()) {
      Engine_ShowError("Error", "Could not find site when reading UserOnSite records");
      return false;
    }
    ProxNameTable* site = ProxItem(sites, found->second);
    ProxLinkArray& array = section == PROX_TopAuthUsers ? site->authUsers : site->users;
    if (k < 0 || static_cast<uint32_t>(k) >= array.count || array.links[k]) return false;
    // One link serves both sides: the user's array and the site's array point to the same block,
    // so a change made through one is seen through the other.
    auto* link = static_cast<UserOnSite*>(NewDetailRoom(sites, sizeof(UserOnSite)));
    if (!link) return false;
    *link = UserOnSite{site,         user,         row.U32(5),  row.U32(6), ParseODBCDouble(row.Text(7)),
                       row.U32(8),   row.U32(9),   row.U32(10), row.U32(11)};
    user->sites.links[j] = link;
    array.links[k] = link;
    return true;
  });
  if (!ok) return false;
  // Catches links that were declared but had no row. Both sides are walked, since the counts of
  // users and of sites were declared separately and may disagree.
  for (int32_t section : {static_cast<int32_t>(PROX_TopUsers), static_cast<int32_t>(PROX_TopAuthUsers)}) {
    SummaryTable* users = &b->tables->Sections[section];
    for (uint32_t i = 0; i < Build::UsedOf(users); ++i) {
      ProxNameTable* user = ProxItem(users, i);
      for (uint32_t j = 0; j < user->sites.count; ++j)
        if (!user->sites.links[j]) return false;
    }
  }
  for (uint32_t i = 0; i < Build::UsedOf(sites); ++i) {
    const ProxNameTable* site = ProxItem(sites, i);
    for (const ProxLinkArray* array : {&site->users, &site->authUsers})
      for (uint32_t k = 0; k < array->count; ++k)
        if (!array->links[k]) return false;
  }
  return true;
}

// Asked only between steps of the load, not per row, so a stop takes effect at the next of these
// points.
bool Stopped() { return ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) == kHubStop; }

}  // namespace

// The order of the steps is fixed: template, summaries and items each set the ranges that the next
// checks against, and the last four need the finished items. Until the end the day belongs to the
// local Build, so each early return frees it and leaves *out null.
int ProxODBC_LoadDay(MasterDB* db, const MasterRecord& record, ProxAnalysisTables** out) {
  *out = nullptr;
  OdbcMirror* mirror = MirrorOf(db);
  if (!mirror) return kIntervalReadError;
  const int32_t start = static_cast<int32_t>(record.StartTime);
  Build b;
  if (!b.tables) return kIntervalReadError;
  bool found = false;
  if (!ReadTemplate(mirror->dbc, start, &b, &found)) return kIntervalReadError;
  if (!found) return kIntervalNothingStored;
  if (!ReadSummaries(mirror->dbc, start, &b) || !ReadItems(mirror->dbc, start, &b)) return kIntervalReadError;
  if (Stopped()) return kStopped;
  if (!ReadIntervals(mirror->dbc, start, &b) || !ReadSortIndexes(mirror->dbc, start, &b) ||
      !ReadTopNames(mirror->dbc, start, &b) || !ReadLinks(mirror->dbc, start, &b))
    return kIntervalReadError;
  // A stop drops even a day that has been read completely.
  if (Stopped()) return kStopped;
  *out = b.tables.release();
  return kIntervalLoaded;
}
