// Writing a proxy day into its nine tables: the day's old rows are deleted
// and the new ones inserted inside one transaction with the master row, so
// a failure (a lost connection, a stop) leaves the old day whole.
//
// Order of rows: the user-site links of section 29, then of section 27;
// for each section table, then the surf-session table: per item its
// TopName values, its hit and user slots and the item row, then the
// table's sort index and the table row; then the template's slot arrays
// and the template row. Only non-zero slots make rows. Rows go through the
// shared batches, several to a statement.
#include <memory>
#include <string>
#include <unordered_map>

#include "error_display.h"
#include "odbc_api.h"
#include "odbc_row_batch.h"
#include "progress_hub.h"
#include "proxy_odbc.h"
#include "table_memory.h"

namespace {

// Null means no hook is set. Otherwise Execute asks the hook before it hands over each row, and a
// false answer ends the save.
ProxOdbcRowHook g_rowHook = nullptr;
void* g_rowHookContext = nullptr;

int32_t I32(uint32_t value) { return static_cast<int32_t>(value); }

// Counts the positions in use, deleted ones included. The sum is made in 64 bits so that it cannot
// wrap, then held to ChunkSize: 90 counted and 20 deleted in a chunk of 100 give 100. A table
// without an ItemArray gives 0, so no loop over it starts.
uint32_t Used(const SummaryTable& table) {
  if (!table.ItemArray) return 0;
  uint64_t used = uint64_t{table.vxCount} + table.DeleteCount;
  return static_cast<uint32_t>(used < table.ChunkSize ? used : table.ChunkSize);
}

// Writes one day through one connection. WriteDay needs Prepare first, because the rows and
// batches do not exist before it, and Flush must follow WriteDay before a commit, because Execute
// only adds rows to a batch. Each table has one MirrorRow that is filled again for every record.
class ProxDayWriter {
 public:
  ProxDayWriter(OdbcMirror* mirror, uint32_t start) : mirror_(mirror), start_(I32(start)) {}

  bool Prepare() {
    const bool arrays = OdbcMirror_TakesColumnArrays(mirror_);
    for (int id = kProxOdbcTemplate; id < kProxOdbcTableCount; ++id) {
      const MirrorTable& table = ProxOdbcTable(id);
      rows_[id] = std::make_unique<MirrorRow>(table);
      batches_[id] = std::make_unique<MirrorRowBatch>(mirror_->dbc, table, table.columns.size(), arrays);
      // Column 0 is the day's start in each table. It is set once here and stays in the reused
      // row, so the write methods fill columns from 1 on and must leave column 0 alone.
      rows_[id]->SetInt(0, start_);
    }
    return true;
  }

  bool DeleteOldRows() {
    for (int id = kProxOdbcTemplate; id < kProxOdbcTableCount; ++id) {
      OdbcStatement stmt;
      if (!stmt.Alloc(mirror_->dbc)) return false;
      int32_t start = start_;
      SQLLEN ind = 0;
      // ODBC reads a bound parameter only when the statement executes, so start and ind have to
      // stay alive until SQLExecDirect below has returned.
      Odbc().SQLBindParameter(stmt.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &start, 0, &ind);
      std::string text = std::string("DELETE FROM ") + ProxOdbcTable(id).name + " WHERE StartTime = ?";
      SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      // A DELETE that matches no row answers SQL_NO_DATA. That is the normal case for a day stored
      // for the first time, so it does not count as a failure.
      if (r != SQL_NO_DATA && !OdbcOk(ReportODBCError(r, "SQLExecDirect", mirror_->dbc, stmt.get()))) return false;
    }
    return true;
  }

  bool WriteDay(const ProxAnalysisTables& tables) {
    const SummaryTable& sites = tables.Sections[PROX_TopVisitedSites];
    if (!WriteLinks(tables.Sections[PROX_TopUsers], sites, PROX_TopUsers, false) ||
        !WriteLinks(tables.Sections[PROX_TopAuthUsers], sites, PROX_TopAuthUsers, true))
      return false;
    // The section number is also the type stored in its rows. Stopped is asked after each table,
    // so a cancel during a long save takes effect between two tables.
    for (uint32_t i = 0; i < PROX_SectionCount; ++i)
      if (!WriteTable(tables.Sections[i], I32(i), false) || Stopped()) return false;
    if (!WriteTable(tables.SurfSessions, kMirrorTopUsersTable, true)) return false;

    const ProxTemplateTable& t = tables.Template;
    // The index in this list is stored as the data type, so the order is part of the stored
    // format. The all-zero kNoSlots makes no rows but holds place 5, which keeps CachedHits at 6.
    // Types 9 and 10 are used by WriteItem and 11 by the bytes below.
    const uint32_t* arrays[] = {t.NewSessions, t.HomeSessions, t.ForeignSessions,
                                t.UnknownSessions, t.Hits, kNoSlots,
                                t.CachedHits, t.OtherSourceHits, t.OtherMethodHits};
    for (int k = 0; k < 9; ++k)
      if (!WriteDwords(arrays[k], kMirrorTemplateArrays, kMirrorTemplateArrays, k)) return false;
    if (!WriteDoubles(t.InternetBytes, kMirrorTemplateArrays, kMirrorTemplateArrays, 11)) return false;

    MirrorRow& row = *rows_[kProxOdbcTemplate];
    row.SetInt(1, I32(t.TodayDateTime));
    // strnlen keeps the read inside the array even if Today fills it without a closing zero.
    row.SetText(2, std::string(t.Today, strnlen(t.Today, sizeof t.Today)).c_str());
    const uint32_t values[] = {t.TodaysHits, t.TodaysUsers, t.UserSessionsTimeCount, t.UserSessionsTime,
                               t.DocumentHits, t.Failed1000, t.Failed10061, t.Failed10065, t.Failed11001};
    // The column runs on through the lists: the nine values take columns 3 to 11, FailedServer
    // starts at 12 and FailedClient follows it. A value added in the middle moves all the columns
    // after it.
    size_t c = 3;
    for (uint32_t v : values) row.SetInt(c++, I32(v));
    for (uint32_t v : t.FailedServer) row.SetInt(c++, I32(v));
    for (uint32_t v : t.FailedClient) row.SetInt(c++, I32(v));
    // The day always has its tables; the pointers only say so.
    row.SetInt(c++, I32(PROX_SectionCount));
    row.SetInt(c++, 1);
    row.SetInt(c++, 1);
    return Execute(kProxOdbcTemplate, "Write TemplateTable");
  }

  // Sends the rows still waiting in the batches. A false answer here means that rows already
  // accepted by Execute did not all reach the database.
  bool Flush() {
    for (int id = kProxOdbcTemplate; id < kProxOdbcTableCount; ++id)
      if (batches_[id] && !batches_[id]->Flush()) return false;
    return true;
  }

  // A stop answer is kept in the stop flag: the caller tells a cancel from
  // a failed write by it.
  bool Stopped() const {
    if (ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) != kHubStop) return false;
    ProgressHub_SetStop();
    return true;
  }

 private:
  static constexpr uint32_t kNoSlots[INTERVAL_SLOTS] = {};

  // The single way for a row into a batch. The hook gets the number of rows handed over before
  // this one, so it sees 0 for the first. A true result does not yet prove that the row was
  // executed.
  bool Execute(int id, const char* context) {
    if (g_rowHook && !g_rowHook(g_rowHookContext, sent_)) {
      ShowOdbcMessage((std::string(context) + ": the write was broken off").c_str());
      return false;
    }
    ++sent_;
    return batches_[id]->Add(*rows_[id], context);
  }

  bool WriteDwords(const uint32_t* counters, int32_t type, int32_t order, int32_t dataType) {
    return MirrorSlotRows(*rows_[kProxOdbcDword], counters, type, order, dataType,
                          [this] { return Execute(kProxOdbcDword, "Write DwordInterval Table"); });
  }

  bool WriteDoubles(const double* values, int32_t type, int32_t order, int32_t dataType) {
    return MirrorByteSlotRows(*rows_[kProxOdbcDouble], values, type, order, dataType,
                              [this] { return Execute(kProxOdbcDouble, "Write DoubleInterval Table"); });
  }

  // The links of the users of one section: per user in item order, per
  // link in the user's site order, with the link's place in its site's
  // user (or auth-user) array.
  bool WriteLinks(const SummaryTable& users, const SummaryTable& sites, int32_t section, bool auth) {
    // Maps each link to its index in its site's array, so the loop below need not search that
    // array for each link. If a link stands there twice, emplace keeps the first place.
    std::unordered_map<const UserOnSite*, uint32_t> placeInSite;
    for (uint32_t i = 0, n = Used(sites); i < n; ++i) {
      const ProxNameTable* site = ProxItem(&sites, i);
      if (!site) continue;
      const ProxLinkArray& array = auth ? site->authUsers : site->users;
      for (uint32_t k = 0; k < array.count; ++k) placeInSite.emplace(array.links[k], k);
    }
    MirrorRow& row = *rows_[kProxOdbcUserOnSite];
    row.SetInt(1, section);
    for (uint32_t i = 0, n = Used(users); i < n; ++i) {
      const ProxNameTable* user = ProxItem(&users, i);
      if (!user) continue;
      for (uint32_t j = 0; j < user->sites.count; ++j) {
        const UserOnSite* link = user->sites.links[j];
        auto place = placeInSite.find(link);
        // Both sides must know the link: one that a user holds but no site lists has no place to
        // store. The save then fails as a whole rather than storing half a relation.
        if (!link || !link->site || place == placeInSite.end()) {
          Engine_ShowError("Error", "Bad news in DBWriteUserOnSiteTables");
          return false;
        }
        // Columns 2 to 4 give the user's position, the link's index among the user's sites and its
        // index in the site's array, so the row records the link from both ends.
        row.SetInt(2, I32(i));
        row.SetInt(3, I32(j));
        row.SetInt(4, I32(place->second));
        row.SetInt(5, I32(link->vxHits));
        row.SetInt(6, I32(link->vxSessions));
        row.SetText(7, FormatODBCDouble(link->vxBytes).c_str());
        row.SetInt(8, I32(link->vxTime));
        row.SetInt(9, I32(link->vxLastTime));
        row.SetInt(10, I32(link->vxFirstTime));
        row.SetInt(11, I32(link->vxOpen));
        row.SetText(12, link->site->vxString ? link->site->vxString : "");
        row.SetText(13, user->vxString ? user->vxString : "");
        if (!Execute(kProxOdbcUserOnSite, "Write UserOnSiteTable")) return false;
      }
    }
    return true;
  }

  // A surf session's entries (entry 11 holds pairs: twice its count).
  bool WriteTopNames(const NameTable& item, int32_t position) {
    MirrorRow& row = *rows_[kProxOdbcTopName];
    const auto* entries = static_cast<const TopNameTable*>(item.vxTopNames);
    row.SetInt(1, position);
    for (uint32_t e = 0; e < item.vxTopNamesCount; ++e) {
      const auto* values = static_cast<const uint32_t*>(entries[e].values);
      const uint32_t count = e == 11 ? entries[e].count * 2u : entries[e].count;
      // An entry without values makes no rows, though column 19 of the item row still counts it.
      if (!values) continue;
      row.SetInt(2, I32(e));
      for (uint32_t k = 0; k < count; ++k) {
        row.SetInt(3, I32(values[k]));
        if (!Execute(kProxOdbcTopName, "Write TopNameTable")) return false;
      }
    }
    return true;
  }

  bool WriteItem(const SummaryTable& table, const ProxNameTable* item, int32_t type, int32_t position,
                 bool sessions) {
    MirrorRow& row = *rows_[kProxOdbcName];
    row.SetInt(1, type);
    row.SetInt(2, position);
    // An unused position still gets a row, so the stored positions run without gaps and the sort
    // index and list links, which are positions, keep their meaning.
    if (!item) {
      MirrorPutEmptyItem(row);
      return Execute(kProxOdbcName, "Write NameTable");
    }
    // Only surf sessions keep TopName entries: the rows name no table.
    const bool topNames = sessions && item->vxTopNames && item->vxTopNamesCount;
    if (topNames && !WriteTopNames(*item, position)) return false;
    uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
    ExpandIntervals(item, hits, users);
    // The slot rows carry the item's type and position, with data type 9 for hits and 10 for
    // users.
    if (!WriteDwords(hits, type, position, 9) || !WriteDwords(users, type, position, 10)) return false;
    MirrorPutItem(row, *item, TableItemsHaveDetails(&table));
    row.SetInt(19, topNames ? I32(item->vxTopNamesCount) : 0);
    const ProxItemLinks links = ProxLinksOf(table, *item);
    // Each link count fills two neighbouring columns: users 22 and 23, authUsers 24 and 25, sites
    // 26 and 27.
    const uint32_t counts[] = {links.users.count, links.users.count, links.authUsers.count,
                               links.authUsers.count, links.sites.count, links.sites.count};
    for (size_t c = 0; c < 6; ++c) row.SetInt(22 + c, I32(counts[c]));
    return Execute(kProxOdbcName, "Write NameTable");
  }

  bool WriteTable(const SummaryTable& table, int32_t type, bool sessions) {
    const uint32_t used = Used(table);
    for (uint32_t p = 0; p < used; ++p)
      if (!WriteItem(table, ProxItem(&table, p), type, I32(p), sessions)) return false;
    // Holding count to used keeps used - count from going below zero. With a vxCount of 120 and a
    // chunk of 100, used and count are both 100 and the deleted count stored is 0.
    uint32_t count = table.vxCount < used ? table.vxCount : used;
    uint32_t sorted = 0;
    // Without an index, or with no live items, sorted stays 0. The table row stores sorted last,
    // so it tells how many sort index rows belong to the table.
    if (table.SortIndex && count) {
      UpdateSortIndex(&table);
      MirrorRow& row = *rows_[kProxOdbcSortIndex];
      row.SetInt(1, type);
      for (; sorted < count; ++sorted) {
        row.SetInt(2, I32(sorted));
        row.SetInt(3, I32(table.SortIndex[sorted]));
        if (!Execute(kProxOdbcSortIndex, "Write SortIndex Table")) return false;
      }
    }
    MirrorRow& row = *rows_[kProxOdbcSummary];
    const int32_t values[] = {type,
                              I32(table.TopCount),
                              I32(count),
                              I32(used - count),
                              MirrorStoredLink(table.DeleteListHead),
                              MirrorStoredLink(table.DateListHead),
                              MirrorStoredLink(table.DateListTail),
                              MirrorStoredLink(table.TopTableListHead),
                              MirrorStoredLink(table.TopTableListTail),
                              I32(kProxTableChunk),
                              I32(sorted)};
    for (size_t c = 0; c < 11; ++c) row.SetInt(1 + c, values[c]);
    return Execute(kProxOdbcSummary, "Write SummaryTable");
  }

  OdbcMirror* mirror_;
  int32_t start_;
  uint32_t sent_ = 0;
  // Both arrays are indexed by table id and hold null until Prepare fills them.
  std::unique_ptr<MirrorRow> rows_[kProxOdbcTableCount];
  std::unique_ptr<MirrorRowBatch> batches_[kProxOdbcTableCount];
};

}  // namespace

// The context is kept as a bare pointer and handed back on each call, so it must live as long as
// the hook is set.
void ProxODBC_SetRowHook(ProxOdbcRowHook hook, void* context) {
  g_rowHook = hook;
  g_rowHookContext = context;
}

int ProxODBC_SaveDay(MasterDB* db, const MasterRecord& record, const ProxAnalysisTables* tables) {
  OdbcMirror* mirror = MirrorOf(db);
  if (!mirror || !tables) return kIntervalOdbcError;
  bool saved = false;
  {
    // Declared before the writer, so the writer and its batches are destroyed first, while the
    // transaction still exists.
    MirrorTransaction transaction(mirror->dbc);
    ProxDayWriter writer(mirror, record.StartTime);
    // Each step runs only if the one before it succeeded. Flush comes before the commit so that
    // the waiting rows are part of it, and Stopped is asked once more so that a late cancel still
    // prevents the commit.
    saved = transaction.ok() && writer.DeleteOldRows() && writer.Prepare() && writer.WriteDay(*tables) &&
            writer.Flush() && !writer.Stopped();
    // The master row goes inside the same transaction; the entry pointer
    // stays where the caller's master walk left it.
    const uint32_t entry = mirror->entryPointer;
    saved = saved && OdbcMaster_WriteRecord(db, &record) && transaction.Commit();
    mirror->entryPointer = entry;
  }
  return saved ? kIntervalSaved : kIntervalOdbcError;
}
