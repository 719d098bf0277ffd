// A day's rows on their way into an ODBC mirror, shared by both engines'
// mirrors: the rows of one table batched into multi-row INSERTs (or, on
// PostgreSQL, one array per column), and the manual commit that makes a
// day's write all or nothing.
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
