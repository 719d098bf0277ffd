// Writing a day's tables into the mirror. The day's old rows are deleted and
// the new ones inserted inside one transaction, so a failure (or a stop)
// leaves the old day whole; the master row is updated in place.
//
// Order of rows: for each section table 0 to 44, then the top-users table:
// for each item in position order its detail rows, its byte totals
// (section 37), its hit and user counters and the item row; then the
// table's sort-index rows and the table row; then the template's counter
// arrays and the template row. Only non-zero counters, server counts and
// byte totals make rows.
//
// Rows go in batches, one multi-row INSERT per table per batch, so a data
// source across a network costs one round trip per batch rather than per
// row; a driver that refuses multi-row statements gets one row at a time.
// PostgreSQL takes a batch as one array per column instead: a statement of a
// few parameters that the server unpacks, several times faster there than
// hundreds of parameters in a VALUES list.
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "odbc_api.h"
#include "odbc_mirror.h"
#include "odbc_row_batch.h"
#include "progress_hub.h"
#include "report_sections.h"
#include "search_engines.h"
#include "table_memory.h"
#include "top_lists.h"

namespace {

MirrorRowHook g_rowHook = nullptr;
void* g_rowHookContext = nullptr;

int32_t I32(uint32_t value) { return static_cast<int32_t>(value); }

class DayWriter {
 public:
  DayWriter(OdbcMirror* mirror, uint32_t start) : dbc_(mirror->dbc), mirror_(mirror), start_(I32(start)) {}

  bool Prepare() {
    for (int id = kMirrorTemplate; id < kMirrorTableCount; ++id) {
      Slot& slot = slots_[id];
      const MirrorTable& table = MirrorTableDef(id);
      slot.row = std::make_unique<MirrorRow>(table);
      slot.batch = std::make_unique<MirrorRowBatch>(dbc_, table, OdbcMirror_Columns(mirror_, id),
                                              OdbcMirror_TakesColumnArrays(mirror_));
      slot.row->SetInt(0, start_);
    }
    return true;
  }

  // Sends every row still waiting.
  bool Flush() {
    for (int id = kMirrorTemplate; id < kMirrorTableCount; ++id)
      if (slots_[id].batch && !slots_[id].batch->Flush()) return false;
    return true;
  }

  bool DeleteOldRows() {
    for (int id = kMirrorTemplate; id < kMirrorTableCount; ++id) {
      OdbcStatement stmt;
      if (!stmt.Alloc(dbc_)) return false;
      int32_t start = start_;
      SQLLEN ind = 0;
      Odbc().SQLBindParameter(stmt.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &start, 0, &ind);
      std::string text = std::string("DELETE FROM ") + MirrorTableDef(id).name + " WHERE StartTime = ?";
      SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      if (r != SQL_NO_DATA && !OdbcOk(ReportODBCError(r, "SQLExecDirect", dbc_, stmt.get()))) return false;
    }
    return true;
  }

  bool WriteTemplate(const TemplateTable& t) {
    uint32_t count = t.TopTablesPtr ? t.TopTablesCount : 0;
    if (count > REPORT_SECTION_COUNT) count = REPORT_SECTION_COUNT;
    for (uint32_t i = 0; i < count; ++i)
      if (!WriteTable(t.TopTablesPtr[i], I32(i), false)) return false;
    if (!t.TopUsersPtr || !WriteTable(*t.TopUsersPtr, kMirrorTopUsersTable, true)) return false;
    if (Stopped()) return false;
    const uint32_t* arrays[] = {t.IntervalVisits,    t.IntervalDomesticVisits, t.IntervalInternationalVisits,
                                t.IntervalUnresolvedVisits, t.IntervalHits,  t.IntervalHomePageHits,
                                t.IntervalCachedHits, t.IntervalFailedHits,    t.IntervalOtherMethodHits};
    for (int k = 0; k < 9; ++k)
      if (!WriteDwords(arrays[k], kMirrorTemplateArrays, kMirrorTemplateArrays, k)) return false;
    if (!WriteDoubles(t.IntervalBytes, kMirrorTemplateArrays, kMirrorTemplateArrays, 11)) return false;

    MirrorRow& row = Row(kMirrorTemplate);
    const uint32_t values[] = {t.TodayDateTime, 0,           t.TodaysHits, t.TodaysUsers, t.UserSessionsTimeCount,
                               t.UserSessionsTime, t.DocumentHits, t.FormHits, t.FailedFormHits, t.Failed500,
                               t.Failed501, t.Failed502, t.Failed503, t.Failed400, t.Failed401, t.Failed402,
                               t.Failed403, t.Failed404, count, t.TopTablesPtr ? 1u : 0u, t.TopUsersPtr ? 1u : 0u};
    for (size_t c = 1; c < row.size(); ++c) row.SetInt(c, I32(values[c - 1]));
    row.SetText(2, t.Today);
    return Execute(kMirrorTemplate, "Write TemplateTable");
  }

  // A stop answer is kept in the stop flag: the caller tells a cancel from
  // a failed write by it.
  bool Stopped() const {
    if (ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) != kHubStop) return false;
    ProgressHub_SetStop();
    return true;
  }

 private:
  struct Slot {
    std::unique_ptr<MirrorRow> row;
    std::unique_ptr<MirrorRowBatch> batch;
  };

  MirrorRow& Row(int id) { return *slots_[id].row; }

  bool Execute(int id, const char* context) {
    if (g_rowHook && !g_rowHook(g_rowHookContext, rows_)) {
      ShowOdbcMessage((std::string(context) + ": the write was broken off").c_str());
      return false;
    }
    ++rows_;
    Slot& slot = slots_[id];
    return slot.batch->Add(*slot.row, context);
  }

  bool WriteDwords(const uint32_t* counters, int32_t type, int32_t order, int32_t dataType) {
    return MirrorSlotRows(Row(kMirrorDword), counters, type, order, dataType,
                          [this] { return Execute(kMirrorDword, "Write DwordInterval Table"); });
  }

  bool WriteDoubles(const double* values, int32_t type, int32_t order, int32_t dataType) {
    return MirrorByteSlotRows(Row(kMirrorDouble), values, type, order, dataType,
                              [this] { return Execute(kMirrorDouble, "Write DoubleInterval Table"); });
  }

  bool WriteSearchDetails(const NameTable& item, bool engineItems) {
    int id = engineItems ? kMirrorSearchKeyword : kMirrorSearchEngine;
    MirrorRow& row = Row(id);
    auto* const* details = static_cast<SearchDetail* const*>(item.vxTopNames);
    // In both tables column 2 holds the item's text (Keyword of a word or
    // phrase, Engine of an engine) and column 1 the detail's.
    row.SetText(2, item.vxString ? item.vxString : "");
    for (uint32_t j = 0; j < item.vxTopNamesCount; ++j) {
      const SearchDetail* detail = details[j];
      row.SetText(1, detail && detail->Text ? detail->Text : "");
      row.SetInt(3, detail ? I32(detail->Hits) : 0);
      row.SetInt(4, detail ? I32(detail->Sessions) : 0);
      if (!Execute(id, engineItems ? "Write Keyword Detail" : "Write Engine Detail")) return false;
    }
    return true;
  }

  bool WriteDetails(const NameTable& item, int32_t type, int32_t position, bool visitors) {
    if (!item.vxTopNames || !item.vxTopNamesCount) return true;
    if (!visitors) switch (type) {
        case SECTION_TopCountries:
        case SECTION_TopServerErrors:
        case SECTION_TopClientErrors:
        case SECTION_Top404Errors: {
          MirrorRow& row = Row(kMirrorServerCounts);
          const auto* counts = static_cast<const uint32_t*>(item.vxTopNames);
          row.SetInt(1, type);
          row.SetInt(2, position);
          for (uint32_t j = 0; j < item.vxTopNamesCount; ++j) {
            if (!counts[j]) continue;
            row.SetInt(3, I32(j));
            row.SetInt(4, I32(counts[j]));
            if (!Execute(kMirrorServerCounts, "Write ServerCountsTable")) return false;
          }
          return true;
        }
        case SECTION_TopBandwidth:
          return WriteDoubles(static_cast<const double*>(item.vxTopNames), type, position, 12);
        // The stored layout pairs sections 39 and 43 with VXLogSearchEngine,
        // 40 and 44 with VXLogSearchKeyword.
        case 39:
        case 43:
          return WriteSearchDetails(item, false);
        case 40:
        case 44:
          return WriteSearchDetails(item, true);
        default:
          break;
      }
    MirrorRow& row = Row(kMirrorTopName);
    const auto* entries = static_cast<const TopNameTable*>(item.vxTopNames);
    row.SetInt(1, position);
    for (uint32_t j = 0; j < item.vxTopNamesCount; ++j) {
      const TopNameTable& entry = entries[j];
      if (!entry.values) continue;
      row.SetInt(2, I32(j));
      for (uint32_t k = 0; k < entry.count; ++k) {
        row.SetInt(3, j == VISITOR_PATH_ENTRY ? I32(entry.pathSteps[k]) : entry.itemNumbers[k]);
        // The order of a visitor's path steps is the path.
        row.SetInt(kTopNameOrderColumn, I32(k));
        if (!Execute(kMirrorTopName, "Write TopNameTable")) return false;
      }
    }
    return true;
  }

  bool WriteItem(const NameTable* item, int32_t type, int32_t position, bool visitors, bool details) {
    MirrorRow& row = Row(kMirrorName);
    row.SetInt(1, type);
    row.SetInt(2, position);
    if (!item) {
      MirrorPutEmptyItem(row);
      return Execute(kMirrorName, "Write NameTable");
    }
    if (details && !WriteDetails(*item, type, position, visitors)) return false;
    uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
    ExpandIntervals(item, hits, users);
    if (!WriteDwords(hits, type, position, 9) || !WriteDwords(users, type, position, 10)) return false;
    MirrorPutItem(row, *item, details);
    row.SetInt(19, details && item->vxTopNames ? I32(item->vxTopNamesCount) : 0);
    return Execute(kMirrorName, "Write NameTable");
  }

  bool WriteTable(const SummaryTable& table, int32_t type, bool visitors) {
    UpdateSortIndex(&table);
    uint32_t used = table.vxCount + table.DeleteCount;
    const bool details = TableItemsHaveDetails(&table);
    for (uint32_t p = 0; p < used; ++p) {
      const NameTable* item = table.ItemArray && p < table.ChunkSize ? table.ItemArray[p] : nullptr;
      if (!WriteItem(item, type, I32(p), visitors, details)) return false;
      if ((p & 255) == 255 && Stopped()) return false;
    }
    uint32_t sorted = 0;
    if (table.SortIndex && table.vxCount) {
      MirrorRow& row = Row(kMirrorSortIndex);
      row.SetInt(1, type);
      for (uint32_t p = 0; p < table.vxCount && p < table.ChunkSize; ++p) {
        row.SetInt(2, I32(p));
        row.SetInt(3, I32(table.SortIndex[p]));
        if (!Execute(kMirrorSortIndex, "Write SortIndex Table")) return false;
        ++sorted;
      }
    }
    if (Stopped()) return false;
    MirrorRow& row = Row(kMirrorSummary);
    const int32_t values[] = {type,
                              I32(table.TopCount),
                              I32(table.vxCount),
                              MirrorStoredLink(static_cast<int32_t>(table.DeleteCount)),
                              MirrorStoredLink(table.DeleteListHead),
                              MirrorStoredLink(table.DateListHead),
                              MirrorStoredLink(table.DateListTail),
                              MirrorStoredLink(table.TopTableListHead),
                              MirrorStoredLink(table.TopTableListTail),
                              I32(table.ChunkSize),
                              I32(sorted)};
    for (size_t c = 0; c < 11; ++c) row.SetInt(1 + c, values[c]);
    return Execute(kMirrorSummary, "Write SummaryTable");
  }

  SQLHDBC dbc_;
  OdbcMirror* mirror_;
  int32_t start_;
  uint32_t rows_ = 0;
  Slot slots_[kMirrorTableCount];
};

}  // namespace

void OdbcMirror_SetRowHook(MirrorRowHook hook, void* context) {
  g_rowHook = hook;
  g_rowHookContext = context;
}

int OdbcMirror_SaveDay(MasterDB* db, const MasterRecord* record, TemplateTable* summary) {
  OdbcMirror* mirror = MirrorOf(db);
  if (!mirror || !record || !summary) return kIntervalOdbcError;
  bool saved = false;
  // Asked before the transaction: a failed probe would end one on some servers.
  OdbcMirror_HasTopNameOrder(mirror);
  {
    MirrorTransaction transaction(mirror->dbc);
    DayWriter writer(mirror, record->StartTime);
    saved = transaction.ok() && writer.DeleteOldRows() && writer.Prepare() && writer.WriteTemplate(*summary) &&
            writer.Flush() && !writer.Stopped();
    // The master row goes inside the same transaction; the entry pointer
    // stays where the caller's master walk left it.
    uint32_t entry = mirror->entryPointer;
    saved = saved && OdbcMaster_WriteRecord(db, record) && transaction.Commit();
    mirror->entryPointer = entry;
  }
  if (saved) FreeTemplateTables(summary);
  return saved ? kIntervalSaved : kIntervalOdbcError;
}
