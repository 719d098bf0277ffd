// A log kept in an ODBC table (a SQLite file with the IIS ODBC logging
// columns) read through a report session: the same records, in time order,
// as the equivalent IIS log file.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "engine_register.h"
#include "odbc_log_source.h"
#include "odbc_test_util.h"
#include "quillan_fileinfo.h"
#include "quillan_logfile.h"
#include "quillan_profile.h"
#include "quillan_serverlist.h"
#include "quillan_session.h"
#include "report_session.h"
#include "vx_testkit.h"

namespace {

// The fields of a record that the tests compare, copied out of it so they can be looked at after
// the session is closed.
struct Seen {
  std::string host, user, url, status, bytes;
  time_t time;
  bool operator==(const Seen& o) const {
    return host == o.host && user == o.user && url == o.url && status == o.status && bytes == o.bytes &&
           time == o.time;
  }
};
std::vector<Seen> g_seen;
// The session's own dispatch function, kept here because Capture is a plain function and has
// nowhere else to find it.
int (*g_inner)(void*, RirRecord*) = nullptr;

// Makes a null field equal to an empty one, so a source that leaves a field unset compares equal
// to one that sets it empty.
std::string Text(const char* s) { return s ? s : ""; }

// Stands in the session's dispatch slot: it notes the record, then passes it on and returns the
// inner answer, so the session runs as it would without it.
int Capture(void* context, RirRecord* r) {
  g_seen.push_back({r->szHostName, Text(r->lpszUserName), Text(r->lpszURL), Text(r->lpszStatus), Text(r->lpszBytesSent),
                    r->tHitTime});
  return g_inner(context, r);
}

// The rows of the table, stored out of time order, and the same hits as
// lines of an IIS log written by the server, in time order.
const char* const kRows[] = {
    "'192.0.2.9', 'ann', '2024-01-01 10:20:00', 'W3SVC1', 'WEB1', '192.0.2.250', 31, 210, 5120, 200, 0, 'GET', "
    "'/products/a.html', '-'",
    "'192.0.2.4', '-', '2024-01-01 10:00:05', 'W3SVC1', 'WEB1', '192.0.2.250', 15, 180, 1500, 200, 0, 'GET', "
    "'/index.html', '-'",
    "'192.0.2.4', '-', '2024-01-01 10:00:09', 'W3SVC1', 'WEB1', '192.0.2.250', 2, 180, 760, 200, 0, 'GET', "
    "'/img/logo.gif', '-'",
    "'192.0.2.7', '-', '2024-01-01 11:45:00', 'W3SVC1', 'WEB1', '192.0.2.250', 4, 190, 320, 404, 2, 'GET', "
    "'/missing.html', '-'",
    "'192.0.2.9', 'ann', '2024-01-01 10:21:30', 'W3SVC1', 'WEB1', '192.0.2.250', 50, 400, 90, 302, 0, 'POST', "
    "'/cgi-bin/order.cgi', 'item=3'",
    "'192.0.2.1', '-', 'not a date', 'W3SVC1', 'WEB1', '192.0.2.250', 1, 1, 1, 200, 0, 'GET', '/skipped.html', '-'",
};
// Five lines for six rows: the row whose time is "not a date" has no line here, as it is expected
// to be left out.
const char kIisLog[] =
    "192.0.2.4, -, 1/1/2024, 10:00:05, W3SVC1, WEB1, 192.0.2.250, 15, 180, 1500, 200, 0, GET, /index.html, -,\r\n"
    "192.0.2.4, -, 1/1/2024, 10:00:09, W3SVC1, WEB1, 192.0.2.250, 2, 180, 760, 200, 0, GET, /img/logo.gif, -,\r\n"
    "192.0.2.9, ann, 1/1/2024, 10:20:00, W3SVC1, WEB1, 192.0.2.250, 31, 210, 5120, 200, 0, GET, /products/a.html, -,\r\n"
    "192.0.2.9, ann, 1/1/2024, 10:21:30, W3SVC1, WEB1, 192.0.2.250, 50, 400, 90, 302, 0, POST, /cgi-bin/order.cgi, item=3,\r\n"
    "192.0.2.7, -, 1/1/2024, 11:45:00, W3SVC1, WEB1, 192.0.2.250, 4, 190, 320, 404, 2, GET, /missing.html, -,\r\n";

class OdbcLogSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program = new enginetest::ProgramFolder;
    ASSERT_EQ(program->Register(enginetest::Pump, enginetest::IgnoreError), 0);
  }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }
  // Closing ODBC first drops what was kept for this test's connections, so the next test starts
  // with none. The profiles are freed here, after their sessions have been closed in Records.
  void TearDown() override {
    RIR_CloseODBC(nullptr);
    for (AnalysisProfile* p : profiles) {
      RemoteADT_CloseReport(p);
      AnalysisProfile_Free(p);
    }
  }

  // Every record a read-only session over the profile's one source hands on.
  std::vector<Seen> Records(const std::string& path, const std::string& odbc) {
    AnalysisProfile* p = AnalysisProfile_New();
    profiles.push_back(p);
    // With an empty odbc text the path is a log file. Otherwise the protocol is switched to ODBC,
    // which has to happen before FileInfo_AddServerList builds the log sources from the server
    // list.
    ServerList_AddServer(&p->Servers, "", path.c_str(), "", "");
    snprintf(p->ODBCDataSource, sizeof p->ODBCDataSource, "%s", odbc.c_str());
    if (!odbc.empty()) ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_ODBC);
    FileInfo_AddServerList(nullptr, "prof", p->ODBCDataSource, &p->Servers, &p->LogSources, TRUE, nullptr);
    WORD status = 0;
    ReportSession* s = RIR_Cre8Report(nullptr, p, "prof.wlp", "Test", "", 76, 0, 0, 0x7FFFFFFF,
                                      REPORT_KIND_READ_ONLY, 0, nullptr, nullptr, "", 0, 0, 0, &status);
    // Cleared before the check for a null session, so a failed open returns no records instead of
    // those of the call before.
    g_seen.clear();
    EXPECT_NE(s, nullptr) << status;
    if (!s) return g_seen;
    g_inner = s->queue.dispatch;
    // Has to be in place before the first RIR_PeekReport, or the first records would pass unseen.
    s->queue.dispatch = Capture;
    // Any answer but REPORT_PEEK_AGAIN ends the loop; the bound stops a session that never
    // finishes.
    for (int call = 0; call < 10000 && RIR_PeekReport(s, nullptr, nullptr) == REPORT_PEEK_AGAIN; ++call) {
    }
    RIR_CloseReport(s, &status);
    return g_seen;
  }

  // Makes the table and returns the connection text that Records takes. The name goes into the SQL
  // as it is, so a name with special characters must come with its quotes. The connection is
  // closed on return, before a session opens the file.
  std::string Table(const std::string& name, const std::string& file = "log.db") {
    std::string connect = odbctest::SqliteConnect(folder.file(file));
    odbctest::Connection db(connect);
    EXPECT_TRUE(db.Execute("CREATE TABLE " + name +
                           " (ClientHost varchar(255), username varchar(255), LogTime datetime, service varchar(255), "
                           "machine varchar(255), serverip varchar(50), processingtime int, bytesrecvd int, "
                           "bytessent int, servicestatus int, win32status int, operation varchar(255), "
                           "target varchar(255), parameters varchar(255))"));
    for (const char* row : kRows) EXPECT_TRUE(db.Execute("INSERT INTO " + name + " VALUES (" + row + ")"));
    return connect;
  }

  static enginetest::ProgramFolder* program;
  vxtest::TempFolder folder;
  std::vector<AnalysisProfile*> profiles;
};
enginetest::ProgramFolder* OdbcLogSource::program = nullptr;

TEST_F(OdbcLogSource, TableReadsAsTheEquivalentIisLogInTimeOrder) {
  std::vector<Seen> fromFile = Records(folder.write("in.log", kIisLog), "");
  // Stops here if the file gave a wrong count; otherwise two empty lists would compare as equal
  // below.
  ASSERT_EQ(fromFile.size(), 5u);
  // A table name with a quote in it is quoted, not run as SQL.
  std::string connect = Table("\"web\"\"log\"");
  // The source name differs from the table's real name, web"log with a quote in it: the table is
  // found through the connection, not through this text.
  std::vector<Seen> fromTable = Records("odbc:weblog", connect);
  ASSERT_EQ(fromTable.size(), fromFile.size());
  for (size_t i = 0; i < fromFile.size(); ++i) {
    EXPECT_TRUE(fromTable[i] == fromFile[i]) << i << ": " << fromTable[i].url << " " << fromTable[i].time << " / "
                                             << fromFile[i].url << " " << fromFile[i].time;
  }
  for (size_t i = 1; i < fromTable.size(); ++i) EXPECT_LE(fromTable[i - 1].time, fromTable[i].time);
}

// What is kept between opens belongs to one connection text, and a run's end
// (RIR_CloseODBC) lets the next run see rows added since.
TEST_F(OdbcLogSource, EachConnectionReadsItsOwnTableAndANewRunSeesNewRows) {
  const std::string first = Table("weblog", "a.db");
  const std::string second = Table("hits", "b.db");
  {
    odbctest::Connection db(second);
    // Leaves one of the six rows, so the two databases cannot be mistaken for each other by count.
    ASSERT_TRUE(db.Execute("DELETE FROM hits WHERE target <> '/missing.html'"));
  }
  EXPECT_EQ(Records("odbc:a", first).size(), 5u);
  std::vector<Seen> other = Records("odbc:b", second);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].url, "/missing.html");
  // Reading the second database in between must not replace or mix with the rows of the first.
  EXPECT_EQ(Records("odbc:a", first).size(), 5u);

  {
    odbctest::Connection db(first);
    // Adds a second copy of a row with a valid date. The count below goes from 5 to 6, so equal
    // rows are counted separately.
    ASSERT_TRUE(db.Execute(std::string("INSERT INTO weblog VALUES (") + kRows[0] + ")"));
  }
  EXPECT_EQ(Records("odbc:a", first).size(), 5u);  // the same run: the rows as indexed
  RIR_CloseODBC(nullptr);
  EXPECT_EQ(Records("odbc:a", first).size(), 6u);
}

// A catalog name with a dot in it is one name.
TEST_F(OdbcLogSource, ADottedTableNameIsReadAsOneName) {
  EXPECT_EQ(Records("odbc:logs", Table("\"logs.2024\"")).size(), 5u);
}

TEST(OdbcLogDates, TimestampsAndAccessTextInEachDateOrder) {
  SQL_TIMESTAMP_STRUCT stamp{2024, 3, 16, 14, 5, 9, 0};
  // Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day. Numbers are not
  // padded, so five minutes past is "5".
  EXPECT_EQ(FormatODBCDateTime(stamp, 0), "3/16/2024, 14:5:9");
  EXPECT_EQ(FormatODBCDateTime(stamp, 1), "16/3/2024, 14:5:9");
  EXPECT_EQ(FormatODBCDateTime(stamp, 2), "2024/3/16, 14:5:9");
  // The hour is turned into 24-hour form, 2 PM into 14 and 12 AM into 0, while minutes and seconds
  // stay as written.
  EXPECT_EQ(FormatAccessDateTime("2024-03-16 2:30:00 PM", 0), "3/16/2024, 14:30:00");
  EXPECT_EQ(FormatAccessDateTime("2024-03-16 12:30:00 AM", 1), "16/3/2024, 0:30:00");
  // Without a time part the text comes back unchanged, even in order 2, which would otherwise use
  // slashes.
  EXPECT_EQ(FormatAccessDateTime("2024-03-16", 2), "2024-03-16");
  // A date written with dots is not rearranged; only the blank before the time becomes a comma and
  // a blank.
  EXPECT_EQ(FormatAccessDateTime("16.03.2024 9.15", 0), "16.03.2024, 9.15");
}

}  // namespace
