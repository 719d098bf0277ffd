// The mirror's eleven tables: their definitions, statement texts, row
// buffers, creation, removal, and the database open and close of kind 2.
#include <string.h>

#include <new>

#include "ascii_case.h"
#include "odbc_api.h"
#include "odbc_mirror.h"

namespace {

// The entries stand in the order of MirrorTableId, because MirrorTableDef uses the id as the
// index. A width of 0 makes an integer column, and the number that closes an entry is its count of
// leading index columns. For VXLogTopNameTable that is 3 of 5 columns.
const MirrorTable kTables[kMirrorTableCount] = {
    {"VXLogMasterTable", {{"StartTime", 0}, {"CurrentTime", 0}, {"EndTime", 0}, {"Today", 60}}, 1},
    {"VXLogTemplateTable",
     {{"StartTime", 0},        {"TodayDateTime", 0},         {"Today", 60},           {"TodaysHits", 0},
      {"TodaysUsers", 0},      {"UserSessionsTimeCount", 0}, {"UserSessionsTime", 0}, {"DocumentHits", 0},
      {"FormHits", 0},         {"FailedFormHits", 0},        {"Failed500", 0},        {"Failed501", 0},
      {"Failed502", 0},        {"Failed503", 0},             {"Failed400", 0},        {"Failed401", 0},
      {"Failed402", 0},        {"Failed403", 0},             {"Failed404", 0},        {"TopTablesCount", 0},
      {"TopTablesPtr", 0},     {"TopUsersPtr", 0}},
     1},
    {"VXLogSummaryTable",
     {{"StartTime", 0}, {"SummaryTableType", 0}, {"TopCount", 0}, {"vxCount", 0}, {"DeleteCount", 0},
      {"DeleteListHead", 0}, {"DateListHead", 0}, {"DateListTail", 0}, {"TopTableListHead", 0},
      {"TopTableListTail", 0}, {"ChunkSize", 0}, {"SortIndexCount", 0}},
     2},
    {"VXLogNameTable",
     {{"StartTime", 0},          {"SummaryTableType", 0},  {"vxArrayOrder", 0},       {"vxOverflow", 0},
      {"vxTopFlag", 0},          {"vxDeleted", 0},         {"vxPrevLink", 0},         {"vxNextLink", 0},
      {"vxLastDateTime", 0},     {"vxOriginalIndex", 0},   {"vxTotalByHits", 0},      {"vxTotalByUsers", 0},
      {"vxNonCachedTotalByHits", 0}, {"vxTotalBytes", 30}, {"vxLastPageWasForm", 0},  {"vxLastPageTime", 0},
      {"vxLastPageEntryItem", 0}, {"vxTimeOnPages", 0},    {"vxTimeOnPagesCount", 0}, {"vxTopNamesCount", 0},
      {"vxString", 250},         {"vxBanned", 0}},
     2},
    {"VXLogTopNameTable",
     {{"StartTime", 0}, {"NameTableIndex", 0}, {"NameTableType", 0}, {"TopNameValue", 0}, {"TopNameOrder", 0}},
     3},
    {"VXLogDwordIntervalTable",
     {{"StartTime", 0}, {"SummaryTableType", 0}, {"vxArrayOrder", 0}, {"DataType", 0}, {"IntervalNumber", 0},
      {"intervalValue", 0}},
     4},
    {"VXLogDoubleIntervalTable",
     {{"StartTime", 0}, {"SummaryTableType", 0}, {"vxArrayOrder", 0}, {"DataType", 0}, {"IntervalNumber", 0},
      {"intervalValue", 30}},
     4},
    {"VXLogSortIndexTable", {{"StartTime", 0}, {"SummaryTableType", 0}, {"vxArrayOrder", 0}, {"SortIndex", 0}}, 2},
    {"VXLogSearchEngine",
     {{"StartTime", 0}, {"Engine", 250}, {"Keyword", 250}, {"vxHits", 0}, {"vxSessions", 0}}, 2},
    {"VXLogSearchKeyword",
     {{"StartTime", 0}, {"Keyword", 250}, {"Engine", 250}, {"vxHits", 0}, {"vxSessions", 0}}, 2},
    {"VXServerCounts",
     {{"StartTime", 0}, {"NameTableType", 0}, {"NameTableIndex", 0}, {"vxServerCountIndex", 0},
      {"vxServerCountValue", 0}},
     3},
};

// The connection of the last mirror closed while connections are kept,
// with what was asked of its tables; the next open of the same data source
// takes it instead of connecting again.
struct KeptConnection {
  // A null handle means that nothing is kept; the other fields count only while it is set.
  SQLHDBC dbc = SQL_NULL_HDBC;
  // Compared as a whole with the next owner's connection text, so a different spelling of the same
  // source connects anew.
  std::string connection;
  int topNameOrder = -1;
  int columnArrays = -1;
};
KeptConnection g_kept;
// While set, OdbcMirror_Close hands its connection to g_kept instead of disconnecting.
bool g_keeping = false;

// Declared text widths stay within what every driver takes.
const int kMaxDeclaredWidth = 254;

// Turns a column limit into a real count. For the five columns of VXLogTopNameTable, 4 stays 4,
// while 0 and 9 both give 5.
size_t Columns(const MirrorTable& table, size_t columns) {
  return columns == 0 || columns > table.columns.size() ? table.columns.size() : columns;
}

// INSERT and SELECT texts share this list, so parameter or result column i + 1 belongs to cell i
// of a MirrorRow.
std::string ColumnList(const MirrorTable& table, size_t columns) {
  std::string list;
  for (size_t i = 0; i < Columns(table, columns); ++i) {
    if (!list.empty()) list += ", ";
    list += table.columns[i].name;
  }
  return list;
}

// The data source's name of an SQL type, from its type catalogue.
std::string TypeName(SQLHDBC dbc, SQLSMALLINT sqlType) {
  // An empty answer means that the type could not be found, and MirrorCreateTables then uses its
  // own default name.
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return std::string();
  const OdbcApi& api = Odbc();
  char name[256] = {};
  SQLLEN length = 0;
  ReportODBCError(api.SQLBindCol(stmt.get(), 1, SQL_C_CHAR, name, sizeof name, &length), "SQLBindCol", dbc,
                  stmt.get());
  if (!OdbcOk(api.SQLGetTypeInfo(stmt.get(), sqlType))) return std::string();
  // The first row is enough: ODBC lists the types that map most closely to the requested one
  // first.
  if (!OdbcOk(api.SQLFetch(stmt.get()))) return std::string();
  name[sizeof name - 1] = 0;
  return name;
}

// Runs one statement without parameters on a handle of its own. The diagnostic is filled on
// failure and not shown, so the caller decides whether the failure matters.
bool Execute(SQLHDBC dbc, const std::string& text, OdbcDiagnostic* error) {
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) {
    error->message = "SQLAllocStmt";
    return false;
  }
  SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
  // SQL_NO_DATA is a success here: the statement ran and touched no rows.
  if (OdbcOk(r) || r == SQL_NO_DATA) return true;
  *error = OdbcLastError(OdbcSharedEnv(), dbc, stmt.get());
  return false;
}

// ODBC 2 and ODBC 3 drivers give different SQLSTATE codes for the same condition, so callers pass
// the alternatives as a list.
bool StateIs(const OdbcDiagnostic& d, std::initializer_list<const char*> states) {
  for (const char* s : states)
    if (AsciiIEquals(d.state, s)) return true;
  return false;
}

// Whether the table can be selected from: drivers differ in how they report
// "already exists", so a failed CREATE is checked this way as well.
bool TableExists(SQLHDBC dbc, const MirrorTable& table) {
  OdbcDiagnostic ignored;
  // The false condition returns no rows, yet the statement still fails when the table or its first
  // column is missing.
  return Execute(dbc, std::string("SELECT ") + table.columns[0].name + " FROM " + table.name + " WHERE 1 = 0", &ignored);
}

int CreateTable(SQLHDBC dbc, const MirrorTable& table, const std::string& textType, const std::string& intType) {
  OdbcDiagnostic error;
  if (!Execute(dbc, MirrorCreateTableText(table, textType, intType), &error)) {
    // The known codes are tried first and the extra query last. S1000 is a general error, so it
    // counts only together with the native code 955.
    bool exists = StateIs(error, {"S0001", "42S01", "42P07"}) || (StateIs(error, {"S1000"}) && error.native == 955) ||
                  TableExists(dbc, table);
    // An existing table is an answer and not an error: no message is shown, and its index is left
    // alone.
    if (exists) return kMirrorTableExisted;
    ShowOdbcMessage(HideConnectionPasswords(error.message).c_str());
    return kMirrorCreateFailed;
  }
  // An index that already exists is accepted, since the table can be used with it.
  if (!Execute(dbc, MirrorCreateIndexText(table), &error) && !StateIs(error, {"S0011", "42S11", "42P07"})) {
    ShowOdbcMessage(HideConnectionPasswords(error.message).c_str());
    return kMirrorCreateFailed;
  }
  return kMirrorAllCreated;
}

}  // namespace

const MirrorTable& MirrorTableDef(int id) { return kTables[id]; }

// Builds the column list from the widths. With the type names VARCHAR and INTEGER, the master
// table ends in "EndTime INTEGER, Today VARCHAR(60))". Widths above kMaxDeclaredWidth are declared
// as 254.
std::string MirrorCreateTableText(const MirrorTable& table, const std::string& textType, const std::string& intType) {
  std::string text = std::string("CREATE TABLE ") + table.name + " (";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const MirrorColumn& c = table.columns[i];
    if (i) text += ", ";
    text += std::string(c.name) + " ";
    if (c.width)
      text += textType + "(" + std::to_string(c.width < kMaxDeclaredWidth ? c.width : kMaxDeclaredWidth) + ")";
    else
      text += intType;
  }
  return text + ")";
}

// The index name is IDX followed by the table name, as in "CREATE INDEX IDXVXLogMasterTable ON
// VXLogMasterTable (StartTime ASC)".
std::string MirrorCreateIndexText(const MirrorTable& table) {
  std::string text = std::string("CREATE INDEX IDX") + table.name + " ON " + table.name + " (";
  for (size_t i = 0; i < table.indexColumns; ++i) text += std::string(i ? ", " : "") + table.columns[i].name + " ASC";
  return text + ")";
}

// Repeats one group of markers per row: 2 columns and 3 rows end in "VALUES (?, ?), (?, ?), (?,
// ?)", with the parameters numbered row by row. At least one row is needed, or no group follows
// VALUES.
std::string MirrorInsertText(const MirrorTable& table, size_t columns, size_t rows) {
  const size_t n = Columns(table, columns);
  std::string values = "(";
  for (size_t i = 0; i < n; ++i) values += i ? ", ?" : "?";
  values += ")";
  std::string text = std::string("INSERT INTO ") + table.name + " (" + ColumnList(table, n) + ") VALUES ";
  // The 2 is the comma and space between groups; reserving once avoids repeated growth for large
  // row counts.
  text.reserve(text.size() + rows * (values.size() + 2));
  for (size_t r = 0; r < rows; ++r) text += (r ? ", " : "") + values;
  return text;
}

std::string MirrorArrayInsertText(const MirrorTable& table, size_t columns) {
  const size_t n = Columns(table, columns);
  // One unnest per column in the select list: the server zips them row by
  // row, without first gathering every row as unnest(a, b, ...) does.
  std::string text = std::string("INSERT INTO ") + table.name + " (" + ColumnList(table, n) + ") SELECT ";
  // The casts give PostgreSQL the element type, which it cannot derive from a bare marker inside
  // unnest. The arrays must have equal lengths for their elements to line up as rows.
  for (size_t i = 0; i < n; ++i)
    text += std::string(i ? ", " : "") +
            (table.columns[i].width ? "unnest(CAST(? AS varchar[]))" : "unnest(CAST(? AS integer[]))");
  return text;
}

// The key columns are the leading ones, so the condition follows the index. Two keys on
// VXLogNameTable give "WHERE StartTime = ? AND SummaryTableType = ?". The order text is appended
// as given.
std::string MirrorSelectText(const MirrorTable& table, size_t keys, size_t columns, const char* order) {
  std::string text = "SELECT " + ColumnList(table, columns) + " FROM " + table.name;
  for (size_t i = 0; i < keys; ++i) text += std::string(i ? " AND " : " WHERE ") + table.columns[i].name + " = ?";
  if (order && *order) text += std::string(" ORDER BY ") + order;
  return text;
}

// Text buffers get their full width here and keep that size afterwards, because bound statements
// hold pointers into them. An empty buffer is also what marks a cell as an integer for the bind
// methods.
MirrorRow::MirrorRow(const MirrorTable& table) : table_(table), cells_(table.columns.size()) {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (table.columns[i].width) cells_[i].text.assign(table.columns[i].width, '\0');
}

// For text columns only: the empty buffer of an integer cell has no room for the terminator. With
// a width of 60, at most 59 bytes are copied, and a null text is stored as an empty string.
void MirrorRow::SetText(size_t column, const char* text) {
  std::vector<char>& buffer = cells_[column].text;
  size_t n = text ? strnlen(text, buffer.size() - 1) : 0;
  if (n) memcpy(buffer.data(), text, n);
  buffer[n] = '\0';
  // Replaces a NULL mark or a length left by an earlier fetch, so the driver reads up to the
  // terminator.
  cells_[column].indicator = SQL_NTS;
}

// A fetched NULL leaves the old bytes in the buffer, so the indicator decides and not the text.
const char* MirrorRow::Text(size_t column) const {
  const Cell& cell = cells_[column];
  return cell.indicator == SQL_NULL_DATA ? "" : cell.text.data();
}

// The driver keeps the addresses and reads them at each execution, so the row must outlive the
// statement's use. Values may be set before or after binding. A count of 0 binds nothing, unlike
// in BindColumns.
bool MirrorRow::BindParameters(SQLHSTMT stmt, size_t count) {
  const OdbcApi& api = Odbc();
  for (size_t i = 0; i < count && i < cells_.size(); ++i) {
    Cell& cell = cells_[i];
    auto n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN r;
    if (cell.text.empty()) {
      cell.indicator = 0;
      r = api.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &cell.value, 0,
                               &cell.indicator);
    } else {
      cell.indicator = SQL_NTS;
      // The declared size leaves out the terminator while the buffer length includes it: 59 and 60
      // for a column of width 60.
      r = api.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, cell.text.size() - 1, 0,
                               cell.text.data(), static_cast<SQLLEN>(cell.text.size()), &cell.indicator);
    }
    if (!OdbcOk(r)) return false;
  }
  return true;
}

// Each fetch then overwrites the cells, so values must be taken or copied before the next one.
// Texts longer than the buffer are cut by the driver, which keeps room for the terminator.
bool MirrorRow::BindColumns(SQLHSTMT stmt, size_t count) {
  const OdbcApi& api = Odbc();
  if (count == 0 || count > cells_.size()) count = cells_.size();
  for (size_t i = 0; i < count; ++i) {
    Cell& cell = cells_[i];
    auto n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN r = cell.text.empty()
                      ? api.SQLBindCol(stmt, n, SQL_C_SLONG, &cell.value, 0, &cell.indicator)
                      : api.SQLBindCol(stmt, n, SQL_C_CHAR, cell.text.data(),
                                       static_cast<SQLLEN>(cell.text.size()), &cell.indicator);
    if (!OdbcOk(r)) return false;
  }
  return true;
}

// The gate for the calls that take a MasterDB: a null handle, a database of another kind or one
// that is not open gives null, and the cast is made only for the ODBC kind.
OdbcMirror* MirrorOf(MasterDB* db) {
  return db && db->kind == BRISKLANE_ODBC ? static_cast<OdbcMirror*>(db->odbc) : nullptr;
}

bool OdbcMirror_HasTopNameOrder(OdbcMirror* mirror) {
  if (!mirror) return false;
  // A negative value means not asked yet. The query selects the column without rows, and a failure
  // counts as a missing column; the answer then stays with the connection.
  if (mirror->topNameOrder < 0) {
    OdbcDiagnostic ignored;
    const MirrorTable& table = kTables[kMirrorTopName];
    mirror->topNameOrder = Execute(mirror->dbc,
                                   std::string("SELECT ") + table.columns[kTopNameOrderColumn].name + " FROM " +
                                       table.name + " WHERE 1 = 0",
                                   &ignored)
                               ? 1
                               : 0;
  }
  return mirror->topNameOrder == 1;
}

// Decides by the DBMS name that the driver reports, compared without regard to case. When the name
// cannot be read the answer is no, and the answer is stored like the one above.
bool OdbcMirror_TakesColumnArrays(OdbcMirror* mirror) {
  if (!mirror) return false;
  if (mirror->columnArrays < 0) {
    char name[64] = "";
    SQLSMALLINT length = 0;
    const SQLRETURN r = Odbc().SQLGetInfo(mirror->dbc, SQL_DBMS_NAME, name, sizeof name, &length);
    mirror->columnArrays = OdbcOk(r) && lstrcmpiA(name, "PostgreSQL") == 0 ? 1 : 0;
  }
  return mirror->columnArrays == 1;
}

// Gives 4 instead of 5 for a VXLogTopNameTable without TopNameOrder. As that column is the last,
// leaving it out does not move the others. The remaining tables have their full count.
size_t OdbcMirror_Columns(OdbcMirror* mirror, int id) {
  const size_t all = kTables[id].columns.size();
  return id == kMirrorTopName && !OdbcMirror_HasTopNameOrder(mirror) ? kTopNameOrderColumn : all;
}

int MirrorCreateTables(SQLHDBC dbc, const MirrorTable* tables, size_t count) {
  std::string textType = TypeName(dbc, SQL_VARCHAR);
  std::string intType = TypeName(dbc, SQL_INTEGER);
  // Defaults for a data source whose type catalogue gives no usable name.
  if (textType.empty()) textType = "VARCHAR2";
  if (intType.empty()) intType = "NUMBER(10,0)";
  for (size_t i = 0; i < count; ++i) {
    int r = CreateTable(dbc, tables[i], textType, intType);
    // The first answer other than kMirrorAllCreated ends the run; tables created before it remain.
    if (r != kMirrorAllCreated) return r;
  }
  return kMirrorAllCreated;
}

void MirrorDropTables(SQLHDBC dbc, const MirrorTable* tables, size_t count) {
  OdbcDiagnostic ignored;
  // Missing tables are no error.
  for (size_t i = 0; i < count; ++i) Execute(dbc, std::string("DROP TABLE ") + tables[i].name, &ignored);
}

int OdbcMirror_CreateAllTables(SQLHDBC dbc) { return MirrorCreateTables(dbc, kTables, kMirrorTableCount); }

void OdbcMirror_DropAllTables(SQLHDBC dbc) { MirrorDropTables(dbc, kTables, kMirrorTableCount); }

bool OdbcMirror_Open(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure) {
  return OdbcMirror_OpenWith(db, firstTime, lastTime, ensure, nullptr);
}

bool OdbcMirror_OpenWith(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure, const MirrorTable* master) {
  if (!db || !EnsureOdbcBound()) return false;
  auto* mirror = new (std::nothrow) OdbcMirror;
  if (!mirror) return false;
  mirror->master = master;
  // The handle passes from g_kept to this mirror, and clearing it there keeps two owners from
  // closing one connection. The stored answers come along, so the tables are not queried again.
  if (g_kept.dbc && g_kept.connection == db->owner.odbc) {
    mirror->dbc = g_kept.dbc;
    mirror->topNameOrder = g_kept.topNameOrder;
    mirror->columnArrays = g_kept.columnArrays;
    g_kept.dbc = SQL_NULL_HDBC;
  } else {
    // A kept connection to another source is of no use to this open and is released before the new
    // one is made.
    OdbcMirror_DropKeptConnection();
    mirror->dbc = OdbcConnect(OdbcSharedEnv(), db->owner.odbc.c_str(), "SQLAllocConnect", "SQLDriverConnect");
  }
  if (!mirror->dbc) {
    delete mirror;
    return false;
  }
  // Set before the day list is loaded, because OdbcMirror_Close finds the mirror through this
  // field when loading fails.
  db->odbc = mirror;
  // A database opened without the ensure flag has no day list.
  if (ensure && !OdbcMaster_EnsureRange(mirror, firstTime, lastTime)) {
    OdbcMirror_Close(db);
    return false;
  }
  return true;
}

// Ends the mirror and its day list; the connection is either kept or closed. A second call finds a
// null pointer and does nothing.
void OdbcMirror_Close(MasterDB* db) {
  if (!db || db->kind != BRISKLANE_ODBC) return;
  auto* mirror = static_cast<OdbcMirror*>(db->odbc);
  if (!mirror) return;
  if (g_keeping && mirror->dbc) {
    // The slot holds one connection, so its former one is closed before it is overwritten.
    OdbcMirror_DropKeptConnection();
    g_kept = {mirror->dbc, db->owner.odbc, mirror->topNameOrder, mirror->columnArrays};
  } else {
    OdbcDisconnect(mirror->dbc);
  }
  delete mirror;
  db->odbc = nullptr;
}

// Changes what later closes do. A connection already kept stays open until
// OdbcMirror_DropKeptConnection or an open of another source releases it.
void OdbcMirror_KeepConnections(bool keep) { g_keeping = keep; }

void OdbcMirror_DropKeptConnection() {
  OdbcDisconnect(g_kept.dbc);
  // Resets the answers to -1 as well, so nothing learnt from one data source carries over to the
  // next.
  g_kept = {};
}

// The table is static, so the pointer stays valid for the life of the program. Its entries must
// follow the field order of MasterOdbcOps.
const MasterOdbcOps* OdbcMirror_MasterOps() {
  static const MasterOdbcOps ops{OdbcMirror_Open,     OdbcMirror_Close,   OdbcMaster_ReadNext,
                                 OdbcMaster_Seek,     OdbcMaster_StepBack, OdbcMaster_WriteRecord};
  return &ops;
}

int OdbcMirror_ConnectAndCreate(const char* connection) {
  if (!connection || !EnsureOdbcBound()) return kMirrorCreateFailed;
  // What the kept connection learnt of the tables may change here.
  OdbcMirror_DropKeptConnection();
  SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), connection, "Error allocating SQL connection",
                            "Error connecting to driver");
  if (!dbc) return kMirrorCreateFailed;
  // The answer is held until the connection is closed, so a failed creation disconnects as well.
  int r = OdbcMirror_CreateAllTables(dbc);
  OdbcDisconnect(dbc);
  return r;
}

void OdbcMirror_ConnectAndDrop(const char* connection) {
  if (!connection || !EnsureOdbcBound()) return;
  // Answers stored about the tables would no longer hold once the tables are gone, so the next
  // open has to ask again.
  OdbcMirror_DropKeptConnection();
  SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), connection, "SQLAllocConnect", "SQLDriverConnect");
  if (!dbc) return;
  OdbcMirror_DropAllTables(dbc);
  OdbcDisconnect(dbc);
}
