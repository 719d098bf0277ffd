// A day's rows on their way into and out of an ODBC mirror, shared by both
// engines' mirrors: the rows of one table batched into multi-row INSERTs
// (or, on PostgreSQL, one array per column), the manual commit that makes a
// day's write all or nothing, the slot rows of a counter array, and the
// item columns both engines' name tables share (3 to 18, 20 and 21).
#pragma once

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <string.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "odbc_api.h"
#include "odbc_mirror_core.h"
#include "table_items.h"

// Parameters of one statement stay below what every driver takes (older
// SQLite builds stop at 999).
constexpr size_t kMaxParameters = 990;
constexpr size_t kMaxBatchRows = 200;
// Column arrays have no parameter limit; this bounds each array's text.
constexpr size_t kMaxArrayRows = 10000;

// Rows of one table waiting for their INSERT, each cell in a buffer of its
// own so that every row of a batch is bound at once.
class MirrorRowBatch {
 public:
  MirrorRowBatch(SQLHDBC dbc, const MirrorTable& table, size_t columns, bool arrays)
      : dbc_(dbc), table_(table), columns_(columns), arrays_(arrays) {
    capacity_ = arrays_ ? kMaxArrayRows : std::max<size_t>(1, std::min(kMaxBatchRows, kMaxParameters / columns_));
    size_t text = 0;
    for (size_t c = 0; c < columns_; ++c) {
      offsets_.push_back(text);
      text += static_cast<size_t>(table_.columns[c].width);
    }
    rowText_ = text;
    ints_.assign(capacity_ * columns_, 0);
    indicators_.assign(capacity_ * columns_, 0);
    texts_.assign(capacity_ * rowText_, '\0');
  }

  // Takes the row's values; sends the batch when it is full.
  bool Add(const MirrorRow& row, const char* context) {
    context_ = context;
    for (size_t c = 0; c < columns_; ++c) {
      const size_t cell = pending_ * columns_ + c;
      const int width = table_.columns[c].width;
      if (width) {
        char* out = &texts_[pending_ * rowText_ + offsets_[c]];
        const char* text = row.Text(c);
        size_t n = strnlen(text, static_cast<size_t>(width) - 1);
        memcpy(out, text, n);
        out[n] = '\0';
        indicators_[cell] = SQL_NTS;
      } else {
        ints_[cell] = row.Int(c);
        indicators_[cell] = 0;
      }
    }
    return ++pending_ < capacity_ || Flush();
  }

  // Sends the waiting rows; false after a reported failure.
  bool Flush() {
    if (pending_ == 0) return true;
    const size_t rows = pending_;
    pending_ = 0;
    if (arrays_) {
      SQLRETURN r = ExecuteArrays(rows);
      if (OdbcOk(r)) {
        arraysWorked_ = true;
        return true;
      }
      if (arraysWorked_) return OdbcOk(ReportODBCError(r, context_, dbc_, arrays_stmt_.get()));
      // A server that does not take the arrays says so at the first batch;
      // its rows go one at a time, later ones in multi-row statements.
      arrays_ = false;
      arrays_stmt_.Reset();
      capacity_ = std::max<size_t>(1, std::min(kMaxBatchRows, kMaxParameters / columns_));
      singleRows_ = true;
    }
    if (rows > 1 && !singleRows_) {
      OdbcStatement temporary;
      OdbcStatement& stmt = rows == capacity_ ? full_ : temporary;
      bool ready = rows == capacity_ && fullReady_;
      if (!ready) ready = PrepareRows(stmt, rows, 0);
      if (rows == capacity_) fullReady_ = ready;
      SQLRETURN r = ready ? Odbc().SQLExecute(stmt.get()) : SQL_ERROR;
      if (OdbcOk(r)) {
        multiRowsWorked_ = true;
        return true;
      }
      // A driver without multi-row INSERTs says so at the first one.
      if (multiRowsWorked_) return OdbcOk(ReportODBCError(r, context_, dbc_, stmt.get()));
      singleRows_ = true;
      full_.Reset();
      fullReady_ = false;
    }
    for (size_t k = 0; k < rows; ++k) {
      if (!one_ && !PrepareOne()) return false;
      if (!BindRow(one_.get(), k, 0)) return false;
      if (!OdbcOk(ReportODBCError(Odbc().SQLExecute(one_.get()), context_, dbc_, one_.get()))) return false;
    }
    return true;
  }

 private:
  // Sends the first `rows` pending rows as one array literal per column.
  SQLRETURN ExecuteArrays(size_t rows) {
    if (!arrays_stmt_) {
      std::string text = MirrorArrayInsertText(table_, columns_);
      if (!arrays_stmt_.Alloc(dbc_)) return SQL_ERROR;
      SQLRETURN r = Odbc().SQLPrepare(arrays_stmt_.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      if (!OdbcOk(r)) return r;
      columnTexts_.resize(columns_);
      columnLengths_.resize(columns_);
    }
    for (size_t c = 0; c < columns_; ++c) {
      std::string& out = columnTexts_[c];  // keeps its capacity from batch to batch
      out.assign(1, '{');
      const int width = table_.columns[c].width;
      for (size_t k = 0; k < rows; ++k) {
        if (k) out += ',';
        if (width) {
          // Every element quoted, so an empty or "NULL" text stays a text.
          out += '"';
          for (const char* p = &texts_[k * rowText_ + offsets_[c]]; *p; ++p) {
            if (*p == '"' || *p == '\\') out += '\\';
            out += *p;
          }
          out += '"';
        } else {
          char digits[16];
          const auto end = std::to_chars(digits, digits + sizeof digits, ints_[k * columns_ + c]).ptr;
          out.append(digits, end);
        }
      }
      out += '}';
      columnLengths_[c] = static_cast<SQLLEN>(out.size());
      SQLRETURN r = Odbc().SQLBindParameter(arrays_stmt_.get(), static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT,
                                            SQL_C_CHAR, SQL_LONGVARCHAR, out.size(), 0, out.data(),
                                            columnLengths_[c], &columnLengths_[c]);
      if (!OdbcOk(r)) return r;
    }
    return Odbc().SQLExecute(arrays_stmt_.get());
  }

  bool PrepareRows(OdbcStatement& stmt, size_t rows, size_t first) {
    std::string text = MirrorInsertText(table_, columns_, rows);
    if (!stmt.Alloc(dbc_)) return false;
    if (!OdbcOk(Odbc().SQLPrepare(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) return false;
    for (size_t k = 0; k < rows; ++k)
      if (!BindRow(stmt.get(), first + k, k * columns_)) return false;
    return true;
  }

  bool PrepareOne() {
    std::string text = MirrorInsertText(table_, columns_, 1);
    if (!one_.Alloc(dbc_)) return false;
    SQLRETURN r = Odbc().SQLPrepare(one_.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (OdbcOk(ReportODBCError(r, "SQLPrepare", dbc_, one_.get()))) return true;
    one_.Reset();
    return false;
  }

  // Binds the buffers of pending row k as the parameters after `before`.
  bool BindRow(SQLHSTMT stmt, size_t k, size_t before) {
    for (size_t c = 0; c < columns_; ++c) {
      const size_t cell = k * columns_ + c;
      auto n = static_cast<SQLUSMALLINT>(before + c + 1);
      const int width = table_.columns[c].width;
      SQLRETURN r =
          width ? Odbc().SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, width - 1, 0,
                                          &texts_[k * rowText_ + offsets_[c]], width, &indicators_[cell])
                : Odbc().SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ints_[cell], 0,
                                          &indicators_[cell]);
      if (!OdbcOk(r)) return false;
    }
    return true;
  }

  SQLHDBC dbc_;
  const MirrorTable& table_;
  size_t columns_;
  bool arrays_;
  size_t capacity_ = 1;
  size_t pending_ = 0;
  size_t rowText_ = 0;
  std::vector<size_t> offsets_;
  std::vector<int32_t> ints_;
  std::vector<SQLLEN> indicators_;
  std::vector<char> texts_;
  OdbcStatement full_, one_, arrays_stmt_;
  std::vector<std::string> columnTexts_;
  std::vector<SQLLEN> columnLengths_;
  bool arraysWorked_ = false;
  bool fullReady_ = false;
  bool singleRows_ = false;
  bool multiRowsWorked_ = false;
  const char* context_ = "";
};

// Manual commit for the length of one day's write.
class MirrorTransaction {
 public:
  explicit MirrorTransaction(SQLHDBC dbc) : dbc_(dbc) {
    ok_ = OdbcOk(ReportODBCError(Odbc().SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF),
                                 "SQLSetConnectOption", dbc, SQL_NULL_HSTMT));
  }
  ~MirrorTransaction() {
    if (ok_ && !done_) Odbc().SQLTransact(OdbcSharedEnv(), dbc_, SQL_ROLLBACK);
    Odbc().SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
  }
  bool ok() const { return ok_; }
  bool Commit() {
    done_ = true;
    return OdbcOk(ReportODBCError(Odbc().SQLTransact(OdbcSharedEnv(), dbc_, SQL_COMMIT), "SQLTransact", dbc_,
                                  SQL_NULL_HSTMT));
  }

 private:
  SQLHDBC dbc_;
  bool ok_ = false;
  bool done_ = false;
};

// The non-zero slots of a counter array as rows (columns 1 to 5: table
// type, item position, data type, slot, value), each handed to add(),
// which answers false to stop.
template <class Add>
bool MirrorSlotRows(MirrorRow& row, const uint32_t* counters, int32_t type, int32_t order, int32_t dataType, Add add) {
  row.SetInt(1, type);
  row.SetInt(2, order);
  row.SetInt(3, dataType);
  for (int s = 0; s < INTERVAL_SLOTS; ++s) {
    if (!counters[s]) continue;
    row.SetInt(4, s);
    row.SetInt(5, static_cast<int32_t>(counters[s]));
    if (!add()) return false;
  }
  return true;
}
// The same for byte counts, the value as text.
template <class Add>
bool MirrorByteSlotRows(MirrorRow& row, const double* values, int32_t type, int32_t order, int32_t dataType, Add add) {
  row.SetInt(1, type);
  row.SetInt(2, order);
  row.SetInt(3, dataType);
  for (int s = 0; s < INTERVAL_SLOTS; ++s) {
    if (values[s] == 0.0) continue;
    row.SetInt(4, s);
    row.SetText(5, FormatODBCDouble(values[s]).c_str());
    if (!add()) return false;
  }
  return true;
}

// A stored list link: -1 (none) as kMirrorNoLink and back.
inline int32_t MirrorStoredLink(int32_t link) { return link == -1 ? kMirrorNoLink : link; }
inline int32_t MirrorReadLink(int32_t stored) { return stored == kMirrorNoLink ? -1 : stored; }

// An item's own fields into a name-table row and back: columns 3 to 18
// (vxOverflow to vxTimeOnPagesCount), the label (20, cut to the column) and
// vxBanned (21). Column 19, the detail count, is each engine's. An item
// without details (TableItemsHaveDetails) has 0 in the visit columns.
inline void MirrorPutItem(MirrorRow& row, const NameTable& item, bool details) {
  const int32_t head[] = {static_cast<int32_t>(item.vxOverflow),
                          static_cast<int32_t>(item.vxTopFlag),
                          static_cast<int32_t>(item.vxDeleted),
                          MirrorStoredLink(item.vxPrevLink),
                          MirrorStoredLink(item.vxNextLink),
                          MirrorStoredLink(static_cast<int32_t>(item.vxLastDateTime)),
                          static_cast<int32_t>(item.vxOriginalIndex),
                          static_cast<int32_t>(item.vxTotalByHits),
                          static_cast<int32_t>(item.vxTotalByUsers),
                          static_cast<int32_t>(item.vxNonCachedTotalByHits)};
  for (size_t c = 0; c < 10; ++c) row.SetInt(3 + c, head[c]);
  row.SetText(13, FormatODBCDouble(item.vxTotalBytes).c_str());
  uint32_t tail[5] = {};
  if (details) {
    const uint32_t visit[] = {item.vxLastPageWasForm, item.vxLastPageTime, item.vxLastPageEntryItem,
                              item.vxTimeOnPages, item.vxTimeOnPagesCount};
    memcpy(tail, visit, sizeof tail);
  }
  for (size_t c = 0; c < 5; ++c) row.SetInt(14 + c, static_cast<int32_t>(tail[c]));
  row.SetText(20, item.vxString ? item.vxString : "");
  row.SetInt(21, static_cast<int32_t>(item.vxBanned));
}
// An empty slot's name-table row: it reads back as a deleted item, as in the
// file database.
inline void MirrorPutEmptyItem(MirrorRow& row) {
  for (size_t c = 3; c < row.size(); ++c) row.SetInt(c, 0);
  row.SetInt(5, 1);
  row.SetInt(6, kMirrorNoLink);
  row.SetInt(7, kMirrorNoLink);
  row.SetText(13, "");
  row.SetText(20, "");
}
// The label stays the caller's: the rows cannot tell an empty one from none.
inline void MirrorTakeItem(const MirrorRow& row, NameTable* item, bool details) {
  item->vxOverflow = row.U32(3) != 0;
  item->vxTopFlag = row.U32(4) != 0;
  item->vxDeleted = row.U32(5) != 0;
  item->vxPrevLink = MirrorReadLink(row.Int(6));
  item->vxNextLink = MirrorReadLink(row.Int(7));
  item->vxLastDateTime = static_cast<uint32_t>(MirrorReadLink(row.Int(8)));
  item->vxOriginalIndex = row.U32(9);
  item->vxTotalByHits = row.U32(10);
  item->vxTotalByUsers = row.U32(11);
  item->vxNonCachedTotalByHits = row.U32(12);
  item->vxTotalBytes = ParseODBCDouble(row.Text(13));
  item->vxBanned = row.U32(21);
  if (!details) return;
  item->vxLastPageWasForm = row.U32(14);
  item->vxLastPageTime = row.U32(15);
  item->vxLastPageEntryItem = row.U32(16);
  item->vxTimeOnPages = row.U32(17);
  item->vxTimeOnPagesCount = row.U32(18);
}

// A stored summary row into its table: the counts and list heads (columns 2
// to 9, the deleted count given as each engine stores it), the heads checked
// against the items the row declares, and the item and sort arrays sized for
// them (column 10, the stored chunk size, when larger). False for a row that
// does not hold together, or without memory.
bool MirrorTakeSummary(const MirrorRow& row, uint32_t deleted, SummaryTable* table);
