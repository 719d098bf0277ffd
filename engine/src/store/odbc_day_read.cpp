// Reading a day back from the mirror: one query per table for the whole
// day, each row put where its keys say. Nothing read is trusted: positions,
// links and slot numbers must name what the day's own rows declared, or the
// read fails (24) and the tables stay as they were.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "error_display.h"
#include "odbc_api.h"
#include "odbc_mirror.h"
#include "odbc_row_batch.h"
#include "progress_hub.h"
#include "report_sections.h"
#include "search_engines.h"
#include "table_memory.h"

namespace {

// Rebuilds one stored day in a private Build and hands it to the caller's AnalysisTables only once
// everything has loaded. The passes depend on each other: the template row says which tables
// exist, the summary rows size their arrays, the item rows fill the positions and reserve detail
// arrays, and only then can the counter, sort-index and detail rows find their place. A row
// callback that answers false ends the whole load, and OdbcMirror_LoadDay then frees the partial
// build.
const int kStopped = 8;

bool IsSearchSection(int32_t section) {
  return section == SECTION_TopSearchEngines || section == SECTION_TopSearchKeywords ||
         section == SECTION_TopSearchKeyPhrases || section == SECTION_TopSearchPhraseEngines;
}

// Items of these sections hold one uint32_t per server. AllocDetails and ReadServerCounts both go
// by this test, so the array allocated and the cast used to fill it agree.
bool IsServerCountSection(int32_t section) {
  return section == SECTION_TopCountries || section == SECTION_TopServerErrors ||
         section == SECTION_TopClientErrors || section == SECTION_Top404Errors;
}

void ReadError(const char* text) { Engine_ShowErrorOrBox("Reading ODBC Tables Error", text); }

class DayReader {
 public:
  DayReader(OdbcMirror* mirror, uint32_t start)
      : dbc_(mirror->dbc), mirror_(mirror), start_(static_cast<int32_t>(start)) {}

  // Runs the table's SELECT for the day and calls each(row) per row; each
  // answers false to end the read as failed. False after a driver error.
  template <class F>
  bool ForEachRow(int id, F each) {
    const MirrorTable& table = MirrorTableDef(id);
    MirrorRow key(table), row(table);
    // Declared after the rows so that it is destroyed before them, while the buffers bound to it
    // still exist.
    OdbcStatement stmt;
    if (!stmt.Alloc(dbc_)) return false;
    key.SetInt(0, start_);
    const size_t columns = OdbcMirror_Columns(mirror_, id);
    // Detail values come back in their stored order where the table keeps it.
    const bool ordered = id == kMirrorTopName && columns > kTopNameOrderColumn;
    std::string text =
        MirrorSelectText(table, 1, columns, ordered ? "NameTableIndex, NameTableType, TopNameOrder" : "");
    if (!key.BindParameters(stmt.get(), 1) || !row.BindColumns(stmt.get(), columns)) return false;
    SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (!OdbcOk(ReportODBCError(r, "SQLExecute", dbc_, stmt.get()))) return false;
    for (;;) {
      r = Odbc().SQLFetch(stmt.get());
      // The normal end, also when the day has no rows at all; callers that need a row must check
      // for it themselves.
      if (r == SQL_NO_DATA) return true;
      if (!OdbcOk(ReportODBCError(r, "SQLFetch", dbc_, stmt.get()))) return false;
      // The same row object is filled again by the next fetch, so a callback must copy whatever it
      // keeps.
      if (!each(row)) return false;
    }
  }

 private:
  SQLHDBC dbc_;
  OdbcMirror* mirror_;
  int32_t start_;
};

void EmptyTable(SummaryTable* table) {
  *table = SummaryTable{};
  // Zeroed memory is not enough for an empty table: size and version must be stamped as well.
  table->size = SUMMARY_TABLE_SIZE;
  table->version = TABLES_VERSION;
}

// The day under construction. Table and Item turn stored keys into pointers and answer null for
// keys the day does not declare, so the passes never index with an unchecked number.
struct Build {
  TemplateTable out{};
  bool hasSections = false, hasUsers = false;
  uint32_t sectionCount = 0;
  std::vector<bool> seen;  // summary rows, by table number (45 = top users)

  // Null means the template holds no such table. The passes skip such rows rather than fail,
  // whereas a bad position inside a held table is an error.
  SummaryTable* Table(int32_t type) {
    if (type == kMirrorTopUsersTable) return hasUsers ? out.TopUsersPtr : nullptr;
    if (type < 0 || static_cast<uint32_t>(type) >= sectionCount) return nullptr;
    return &out.TopTablesPtr[type];
  }
  NameTable* Item(int32_t type, int32_t position) {
    SummaryTable* t = Table(type);
    // Positions cover live and deleted items together: with vxCount 5 and DeleteCount 2, 0 to 6
    // are valid.
    if (!t || !t->ItemArray || position < 0 || static_cast<uint32_t>(position) >= t->vxCount + t->DeleteCount)
      return nullptr;
    return t->ItemArray[position];
  }
};

bool ReadTemplate(DayReader& reader, const TemplateTable& base, Build* b, bool* found) {
  *found = false;
  return reader.ForEachRow(kMirrorTemplate, [&](const MirrorRow& row) {
    if (*found) return true;  // one row per day; a second is ignored
    *found = true;
    TemplateTable& t = b->out;
    // Fields without a column keep what the session's template holds.
    t = base;
    // The copy brought along the session's table pointers. They are cleared so that freeing a
    // failed build cannot release tables the session still uses.
    t.TopTablesPtr = nullptr;
    t.TopUsersPtr = nullptr;
    t.TodayDateTime = row.U32(1);
    strncpy(t.Today, row.Text(2), sizeof t.Today - 1);
    t.Today[sizeof t.Today - 1] = '\0';
    uint32_t* fields[] = {&t.TodaysHits,    &t.TodaysUsers, &t.UserSessionsTimeCount, &t.UserSessionsTime,
                          &t.DocumentHits,  &t.FormHits,    &t.FailedFormHits,        &t.Failed500,
                          &t.Failed501,     &t.Failed502,   &t.Failed503,             &t.Failed400,
                          &t.Failed401,     &t.Failed402,   &t.Failed403,             &t.Failed404};
    // The list above follows the column order: k = 0 reads column 3 and k = 15 reads column 18,
    // just before the section count in column 19.
    for (size_t k = 0; k < 16; ++k) *fields[k] = row.U32(3 + k);
    b->sectionCount = row.U32(19);
    b->hasSections = row.Int(20) != 0;
    b->hasUsers = row.Int(21) != 0;
    // Only non-zero counters have rows, so a slot without a row must already be zero; otherwise
    // the session's counters copied from base would show through.
    memset(t.IntervalVisits, 0, sizeof t.IntervalVisits);
    memset(t.IntervalDomesticVisits, 0, sizeof t.IntervalDomesticVisits);
    memset(t.IntervalInternationalVisits, 0, sizeof t.IntervalInternationalVisits);
    memset(t.IntervalUnresolvedVisits, 0, sizeof t.IntervalUnresolvedVisits);
    memset(t.IntervalHits, 0, sizeof t.IntervalHits);
    memset(t.IntervalHomePageHits, 0, sizeof t.IntervalHomePageHits);
    memset(t.IntervalCachedHits, 0, sizeof t.IntervalCachedHits);
    memset(t.IntervalBytes, 0, sizeof t.IntervalBytes);
    memset(t.IntervalFailedHits, 0, sizeof t.IntervalFailedHits);
    memset(t.IntervalOtherMethodHits, 0, sizeof t.IntervalOtherMethodHits);
    return true;
  });
}

bool AllocTables(Build* b) {
  if (!b->hasSections) b->sectionCount = 0;
  // Table accepts any number below sectionCount, so this limit keeps its index inside the array
  // allocated below.
  if (b->sectionCount > REPORT_SECTION_COUNT) return false;
  TemplateTable& t = b->out;
  // A day with fewer tables gets empty ones for the rest.
  t.TopTablesPtr = static_cast<SummaryTable*>(calloc(REPORT_SECTION_COUNT, sizeof(SummaryTable)));
  // Allocated even when the day has no top users, because ReadItems looks at this table in any
  // case; hasUsers alone decides whether rows may go into it.
  t.TopUsersPtr = static_cast<SummaryTable*>(calloc(1, sizeof(SummaryTable)));
  if (!t.TopTablesPtr || !t.TopUsersPtr) return false;
  t.TopTablesCount = REPORT_SECTION_COUNT;
  for (uint32_t i = 0; i < REPORT_SECTION_COUNT; ++i) EmptyTable(&t.TopTablesPtr[i]);
  EmptyTable(t.TopUsersPtr);
  // The extra last slot is for the top-users table, which follows the sections.
  b->seen.assign(REPORT_SECTION_COUNT + 1, false);
  return true;
}

bool ReadSummaries(DayReader& reader, Build* b) {
  bool ok = reader.ForEachRow(kMirrorSummary, [&](const MirrorRow& row) {
    int32_t type = row.Int(1);
    SummaryTable* table = b->Table(type);
    if (!table) return true;  // a table the template does not hold
    size_t slot = type == kMirrorTopUsersTable ? REPORT_SECTION_COUNT : static_cast<size_t>(type);
    // A second row for a table would replace arrays already allocated for it, so it fails the
    // read.
    if (b->seen[slot]) return false;
    b->seen[slot] = true;
    // The delete count is stored in the same encoding as the links, so it is decoded like them
    // before use.
    return MirrorTakeSummary(row, static_cast<uint32_t>(MirrorReadLink(row.Int(4))), table);
  });
  if (!ok) return false;
  // Every table the template holds has its row.
  for (uint32_t i = 0; i < b->sectionCount; ++i)
    if (!b->seen[i]) return false;
  return !b->hasUsers || b->seen[REPORT_SECTION_COUNT];
}

// The detail array an item gets for its stored count; filled by later rows.
bool AllocDetails(NameTable* item, int32_t type, bool visitors) {
  // The count read from the row is taken over and cleared first, so that a refused count or a
  // failed allocation leaves the item with no details rather than a count without an array.
  uint32_t count = item->vxTopNamesCount;
  item->vxTopNames = nullptr;
  item->vxTopNamesCount = 0;
  if (count == 0) return true;
  if (count > 0x10000) return false;
  if (!visitors && IsServerCountSection(type)) {
    item->vxTopNames = calloc(count, sizeof(uint32_t));
  } else if (!visitors && type == SECTION_TopBandwidth) {
    // At least INTERVAL_SLOTS values, because ReadIntervals writes to any valid slot without
    // looking at the count. vxTopNamesCount still gets the stored number.
    item->vxTopNames = calloc(count > INTERVAL_SLOTS ? count : INTERVAL_SLOTS, sizeof(double));
  } else if (!visitors && IsSearchSection(type)) {
    // The pointers stay null until ReadSearchDetails fills them. The count must stay exactly as
    // stored, since that function compares it with the number of rows found.
    item->vxTopNames = calloc(count, sizeof(SearchDetail*));
  } else {
    uint32_t slots = count > VISITOR_TOP_NAMES ? count : VISITOR_TOP_NAMES;
    auto* entries = static_cast<TopNameTable*>(calloc(slots, sizeof(TopNameTable)));
    if (entries)
      for (uint32_t i = 0; i < slots; ++i) {
        entries[i].size = TOP_NAME_TABLE_SIZE;
        entries[i].version = TABLES_VERSION;
      }
    item->vxTopNames = entries;
    // The count grows to the allocated slots, so entries added beyond the stored count can be
    // addressed too.
    count = slots;
  }
  if (!item->vxTopNames) return false;
  item->vxTopNamesCount = count;
  return true;
}

bool ReadItems(DayReader& reader, Build* b) {
  bool ok = reader.ForEachRow(kMirrorName, [&](const MirrorRow& row) {
    int32_t type = row.Int(1), position = row.Int(2);
    SummaryTable* table = b->Table(type);
    if (!table) return true;
    uint32_t used = table->vxCount + table->DeleteCount;
    // A filled position means two rows claim the same place, which is refused instead of losing
    // the first item. With no items used is 0, so the range test fails before the null ItemArray
    // is touched.
    if (position < 0 || static_cast<uint32_t>(position) >= used || table->ItemArray[position]) return false;
    // The tables built here take whole items: their rows' details go there.
    if (!TableItemsHaveDetails(table)) return false;
    NameTable* item = NewTableItem(table);
    if (!item) return false;
    // Entered in the table at once, so that from here on the item belongs to the build and is
    // released with it if a later step fails.
    table->ItemArray[position] = item;
    MirrorTakeItem(row, item, true);
    // AllocDetails takes its size from this field, so it must be set before the call at the end.
    item->vxTopNamesCount = row.U32(19);
    if (!IsStoredLink(item->vxPrevLink, used) || !IsStoredLink(item->vxNextLink, used)) return false;
    const char* label = row.Text(20);
    bool visitors = type == kMirrorTopUsersTable;
    // The rows cannot tell an empty label from none: live items get an
    // empty one (a server's bandwidth item is named ""), items on the free
    // list none.
    if (*label || visitors || !item->vxDeleted) {
      item->vxString = CopyTableLabel(table, label);
      if (!item->vxString) return false;
    }
    return AllocDetails(item, type, visitors);
  });
  if (!ok) return false;
  // Each position must have its item. ReadSearchDetails follows these pointers without a null
  // test, so a gap has to stop the load here.
  auto complete = [](const SummaryTable& t) {
    for (uint32_t i = 0; i < t.vxCount + t.DeleteCount; ++i)
      if (!t.ItemArray[i]) return false;
    return true;
  };
  for (uint32_t i = 0; i < b->sectionCount; ++i)
    if (!complete(b->out.TopTablesPtr[i])) return false;
  return complete(*b->out.TopUsersPtr);
}

bool ReadIntervals(DayReader& reader, Build* b) {
  TemplateTable& t = b->out;
  // The index is the stored data type, 0 to 8, and must keep the order used by the writer. Data
  // types 9 and 10 are an item's hits and users; in the double table, 11 is the template's bytes
  // and 12 an item's bandwidth.
  uint32_t* arrays[] = {t.IntervalVisits,     t.IntervalDomesticVisits, t.IntervalInternationalVisits,
                        t.IntervalUnresolvedVisits, t.IntervalHits,   t.IntervalHomePageHits,
                        t.IntervalCachedHits, t.IntervalFailedHits,     t.IntervalOtherMethodHits};
  bool illegal = false;
  bool ok = reader.ForEachRow(kMirrorDword, [&](const MirrorRow& row) {
    int32_t type = row.Int(1), order = row.Int(2), dataType = row.Int(3), slot = row.Int(4);
    // Tested before the row's table is looked at, because the template arrays are indexed directly
    // with the slot.
    if (slot < 0 || slot >= INTERVAL_SLOTS) {
      illegal = true;
      return false;
    }
    if (type == kMirrorTemplateArrays) {
      if (dataType < 0 || dataType > 8) return false;
      arrays[dataType][slot] = row.U32(5);
      return true;
    }
    if (!b->Table(type)) return true;
    NameTable* item = b->Item(type, order);
    if (!item || (dataType != 9 && dataType != 10)) return false;
    (dataType == 9 ? SetIntervalHits : SetIntervalUsers)(item, static_cast<uint32_t>(slot), row.U32(5));
    return true;
  });
  ok = ok && reader.ForEachRow(kMirrorDouble, [&](const MirrorRow& row) {
    int32_t type = row.Int(1), order = row.Int(2), dataType = row.Int(3), slot = row.Int(4);
    if (slot < 0 || slot >= INTERVAL_SLOTS) {
      illegal = true;
      return false;
    }
    double value = ParseODBCDouble(row.Text(5));
    if (type == kMirrorTemplateArrays && dataType == 11) {
      t.IntervalBytes[slot] = value;
      return true;
    }
    if (!b->Table(type)) return true;
    NameTable* item = b->Item(type, order);
    if (!item || type != SECTION_TopBandwidth || dataType != 12 || !item->vxTopNames) return false;
    static_cast<double*>(item->vxTopNames)[slot] = value;
    return true;
  });
  // Shown only after the read has ended, and once for both queries, since the first bad slot stops
  // them.
  if (illegal) ReadError("Illegal value for interval number.");
  return ok;
}

bool ReadSortIndexes(DayReader& reader, Build* b) {
  return reader.ForEachRow(kMirrorSortIndex, [&](const MirrorRow& row) {
    SummaryTable* table = b->Table(row.Int(1));
    if (!table) return true;
    int32_t order = row.Int(2);
    uint32_t value = row.U32(3);
    uint32_t used = table->vxCount + table->DeleteCount;
    // The order counts live items only, while the value is a position among all items: with
    // vxCount 5 and DeleteCount 2, order runs 0 to 4 and value 0 to 6. Passing this test also
    // means the table has items, so MirrorTakeSummary has allocated SortIndex.
    if (order < 0 || static_cast<uint32_t>(order) >= table->vxCount || value >= used) {
      ReadError("Actual sort index count is larger than expected count.");
      return false;
    }
    table->SortIndex[order] = value;
    return true;
  });
}

bool ReadServerCounts(DayReader& reader, Build* b) {
  return reader.ForEachRow(kMirrorServerCounts, [&](const MirrorRow& row) {
    int32_t type = row.Int(1);
    if (!b->Table(type)) return true;
    NameTable* item = b->Item(type, row.Int(2));
    // The section test guards the cast below: in other sections the detail array holds another
    // type.
    if (!item || !IsServerCountSection(type)) return false;
    uint32_t server = row.U32(3);
    // Counts of servers beyond the item's array are ignored.
    if (item->vxTopNames && server < item->vxTopNamesCount)
      static_cast<uint32_t*>(item->vxTopNames)[server] = row.U32(4);
    return true;
  });
}

// Visitor detail values in their stored order (a mirror made before the
// order column: the order the data source returns them).
bool ReadTopNames(DayReader& reader, Build* b) {
  // Values arrive one per row, but an entry needs its block in one piece, so they are gathered
  // first by item position and entry number. Each list keeps the order of the fetch.
  std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> values;
  bool ok = reader.ForEachRow(kMirrorTopName, [&](const MirrorRow& row) {
    values[{row.Int(1), row.Int(2)}].push_back(row.U32(3));
    return true;
  });
  if (!ok || !b->hasUsers) return ok;
  for (auto& [key, list] : values) {
    NameTable* item = b->Item(kMirrorTopUsersTable, key.first);
    if (!item || !item->vxTopNames || key.second < 0 || static_cast<uint32_t>(key.second) >= item->vxTopNamesCount)
      return false;
    auto& entry = static_cast<TopNameTable*>(item->vxTopNames)[key.second];
    // The entry's count has 16 bits, so a longer list is cut: 70000 values keep the first 65535.
    size_t count = list.size() > UINT16_MAX ? UINT16_MAX : list.size();
    // Path steps are 32-bit values and the other entries 16-bit ones; block size and copy loop
    // must use the same width.
    bool wide = key.second == VISITOR_PATH_ENTRY;
    void* block = malloc(count * (wide ? sizeof(uint32_t) : sizeof(uint16_t)));
    if (!block) return false;
    for (size_t k = 0; k < count; ++k) {
      if (wide)
        static_cast<uint32_t*>(block)[k] = list[k];
      else
        static_cast<uint16_t*>(block)[k] = static_cast<uint16_t>(list[k]);
    }
    entry.values = block;
    entry.count = static_cast<uint16_t>(count);
  }
  return true;
}

// Details of the search items. Sections 39 and 43 (and 40 and 44) share a
// table and no row says which section wrote it, so rows are grouped by the
// item's text and shared out: a one-word phrase is also counted as a word,
// so a text met once under an item belongs to the word's section (39, 40),
// met twice once to each; an engine's phrase with a space belongs to 44.
// Each item's details are then ordered by hits, largest first.
bool ReadSearchDetails(DayReader& reader, Build* b, int id, int32_t wordSection, int32_t phraseSection) {
  std::unordered_map<std::string, std::vector<SearchDetail*>> byItem;
  bool ok = reader.ForEachRow(id, [&](const MirrorRow& row) {
    auto* detail = static_cast<SearchDetail*>(calloc(1, sizeof(SearchDetail)));
    if (!detail) return false;
    byItem[row.Text(2)].push_back(detail);
    detail->Hits = row.U32(3);
    detail->Sessions = row.U32(4);
    detail->Text = _strdup(row.Text(1));
    return detail->Text != nullptr;
  });
  auto itemsByText = [&](int32_t section) {
    std::unordered_map<std::string, NameTable*> items;
    // A section the day lacks gives an empty map, so its share can only go to the other section.
    if (static_cast<uint32_t>(section) >= b->sectionCount) return items;
    SummaryTable& table = b->out.TopTablesPtr[section];
    for (uint32_t p = 0; p < table.vxCount + table.DeleteCount; ++p)
      if (NameTable* item = table.ItemArray[p]; item->vxTopNames) items[item->vxString ? item->vxString : ""] = item;
    return items;
  };
  auto words = itemsByText(wordSection), phrases = itemsByText(phraseSection);
  std::unordered_map<NameTable*, uint32_t> filled;
  auto give = [&](NameTable* item, SearchDetail* detail) {
    if (!item) return false;
    uint32_t& n = filled[item];
    // A full item refuses the detail, which may then still go to the phrase item.
    if (n >= item->vxTopNamesCount) return false;
    static_cast<SearchDetail**>(item->vxTopNames)[n++] = detail;
    return true;
  };
  for (auto& [text, details] : byItem) {
    NameTable* word = words.count(text) ? words[text] : nullptr;
    NameTable* phrase = phrases.count(text) ? phrases[text] : nullptr;
    // Counted afresh for each item text, as the same detail text may occur under many items.
    std::unordered_map<std::string, int> seen;
    for (SearchDetail*& detail : details) {
      bool phraseOnly = wordSection == 40 && strchr(detail->Text, ' ');
      // Say a word and a phrase item are both "shoes" and two rows name the same engine: the first
      // sees count 0 and goes to the word, the second sees 1 and goes to the phrase. In the 40 and
      // 44 pair, a detail with a space skips the word.
      bool first = !phraseOnly && seen[detail->Text]++ == 0;
      // Once given, the detail belongs to the item. Clearing the slot keeps the clean-up below
      // from freeing it.
      if ((first && give(word, detail)) || give(phrase, detail)) detail = nullptr;
    }
  }
  // Rows left over, or items left short, make the day unreadable.
  for (auto& [text, details] : byItem)
    for (SearchDetail* detail : details)
      if (detail) {
        ok = false;
        free(detail->Text);
        free(detail);
      }
  for (auto* items : {&words, &phrases})
    for (auto& [text, item] : *items) {
      // An item that got nothing reads as 0 here. Short items must not reach the sort, because
      // their unfilled pointers are null and the comparison reads Hits through them.
      if (filled[item] != item->vxTopNamesCount) {
        ok = false;
        continue;
      }
      auto** first = static_cast<SearchDetail**>(item->vxTopNames);
      // The stable sort keeps equal hits in the order they were given: 3, 9, 3 becomes 9 and then
      // the two 3s as they came.
      std::stable_sort(first, first + item->vxTopNamesCount,
                       [](const SearchDetail* x, const SearchDetail* y) { return x->Hits > y->Hits; });
    }
  return ok;
}

bool Stopped() { return ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) == kHubStop; }

}  // namespace

bool MirrorTakeSummary(const MirrorRow& row, uint32_t deleted, SummaryTable* table) {
  table->TopCount = row.U32(2);
  table->vxCount = row.U32(3);
  table->DeleteCount = deleted;
  table->DeleteListHead = MirrorReadLink(row.Int(5));
  table->DateListHead = MirrorReadLink(row.Int(6));
  table->DateListTail = MirrorReadLink(row.Int(7));
  table->TopTableListHead = MirrorReadLink(row.Int(8));
  table->TopTableListTail = MirrorReadLink(row.Int(9));
  // More items than a table of a day can hold is a damaged row.
  const uint64_t used = uint64_t{table->vxCount} + table->DeleteCount;
  if (used > 0x1000000) return false;
  for (int32_t link : {table->DeleteListHead, table->DateListHead, table->DateListTail, table->TopTableListHead,
                       table->TopTableListTail})
    if (!IsStoredLink(link, used)) return false;
  // Without items both arrays stay null, which is why Item tests ItemArray. The links have been
  // checked by then even for an empty table.
  if (used == 0) return true;
  const uint32_t capacity = StoredTableCapacity(row.U32(10), used);
  table->ItemArray = static_cast<NameTable**>(calloc(capacity, sizeof(NameTable*)));
  table->SortIndex = static_cast<uint32_t*>(calloc(capacity, sizeof(uint32_t)));
  // If just one allocation worked, it stays in the table for the caller to free along with the
  // rest.
  if (!table->ItemArray || !table->SortIndex) return false;
  table->ChunkSize = capacity;
  return true;
}

int OdbcMirror_LoadDay(MasterDB* db, const MasterRecord* record, AnalysisTables* tables) {
  OdbcMirror* mirror = MirrorOf(db);
  if (!mirror || !record || !tables) return kIntervalReadError;
  DayReader reader(mirror, record->StartTime);
  Build b;
  bool found = false;
  if (!ReadTemplate(reader, tables->Template, &b, &found)) return kIntervalReadError;
  // No template row means the day was never stored, which callers can tell from a failed read.
  // Nothing has been allocated yet.
  if (!found) return kIntervalNothingStored;
  int result = kIntervalReadError;
  if (AllocTables(&b) && ReadSummaries(reader, &b) && ReadItems(reader, &b)) {
    // The host is asked between the item pass and the detail passes and again at the end, so a
    // stop gives its own result instead of a read error.
    if (Stopped()) {
      result = kStopped;
    } else if (ReadIntervals(reader, &b) && ReadSortIndexes(reader, &b) && ReadServerCounts(reader, &b) &&
               ReadTopNames(reader, &b) &&
               ReadSearchDetails(reader, &b, kMirrorSearchEngine, 39, 43) &&
               ReadSearchDetails(reader, &b, kMirrorSearchKeyword, 40, 44)) {
      result = Stopped() ? kStopped : kIntervalLoaded;
    }
  }
  if (result != kIntervalLoaded) {
    FreeTemplateTables(&b.out);
    return result;
  }
  // The old tables go only after the new day is complete. The assignment then passes the build's
  // pointers to the session, so b.out must not be freed afterwards.
  FreeTemplateTables(&tables->Template);
  tables->Template = b.out;
  return kIntervalLoaded;
}
