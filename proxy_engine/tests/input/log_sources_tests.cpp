// Proxy logs from zip and gzip archives and from an ODBC table, read by the
// proxy record reader: the same records as the plain log, and a table's
// rows in time order whatever order they were stored in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "error_display.h"
#include "file_info.h"
#include "folders.h"
#include "log_file.h"
#include "odbc_log_source.h"
#include "odbc_test_util.h"
#include "quillan_compressed.h"
#include "quillan_logfile.h"
#include "record_blocks.h"
#include "vx_testkit.h"
#include "zip_writer.h"

namespace {

class Zone {
 public:
  Zone() { Set("TZ=UTC0"); }
  ~Zone() { Set("TZ=UTC0"); }

 private:
  static void Set(const char* value) {
    _putenv(value);
    _tzset();
  }
};

std::vector<std::string> g_shown;
void WINAPI Capture(HWND, const char*, const char* text, UINT, UINT, BOOL) { g_shown.push_back(text ? text : ""); }

std::string Text(const char* p) { return p ? p : ""; }

// Every record of a source, one text per record: time, client, user, URL,
// status, bytes, cache word and format.
std::vector<std::string> Records(const std::string& path) {
  std::vector<std::string> out;
  LogFile* file = LogFile_New();
  if (LogFile_Open(file, path.c_str(), 0, LOGFILE_SEQUENTIAL)) {
    RirRecord* r = RecordBlock_New();
    ULONGLONG position = 0;
    for (int k = 0; k < 100000 && ProxReadNextRecord(file, position, r, &position, 1 << 20, FALSE) == LOGREAD_LINE;
         ++k) {
      char line[600];
      snprintf(line, sizeof line, "%lld %s %s %s %lu %lu %s %u", static_cast<long long>(r->tHitTime),
               Text(r->lpszClientHost).c_str(), Text(r->lpszUserName).c_str(), Text(r->lpszURL).c_str(),
               static_cast<unsigned long>(r->dwStatus), static_cast<unsigned long>(r->dwBytes),
               Text(r->lpszCacheWord).c_str(), r->wLogFormat);
      out.push_back(line);
      free(r->lpBuffer);
      memset(r, 0, sizeof *r);
    }
    RirRecord_Free(r);
  }
  LogFile_Delete(file);
  return out;
}

// Squid native lines and comma-layout lines, alternating.
std::string MixedLog(int n) {
  std::string out;
  char line[400];
  for (int i = 0; i < n; ++i) {
    if (i % 2)
      snprintf(line, sizeof line, "%ld.%03d    %d 10.0.0.%d TCP_MISS/200 %d GET http://www.example.com/n/%d.html "
               "- DIRECT/192.0.2.1 text/html\n", 1709510400L + i * 60, i % 1000, 10 + i, 1 + i % 50, 500 + i, i);
    else
      snprintf(line, sizeof line, "10.0.1.%d, bob, -, N, 3/4/2024, %d:%02d:00, w3proxy, PROXY1, -, www.example.com, "
               "192.0.2.1, 80, 15, 200, %d, http, TCP, GET, http://www.example.com/c/%d.html, text/html, Inet, "
               "Cache_Miss, 200\n", 1 + i % 50, i / 60, i % 60, 700 + i, i);
    out += line;
  }
  return out;
}

class ProxySources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unzip library is loaded from the program folder.
    Engine_SetProgramFolder(VX_PRODUCT_DIR);
    Engine_SetDataFolder(data_.path() + "\\");
    Engine_Settings().engineDateOrder = 0;
    OdbcLogSource_Install();
    glpfnDisplayReportError = Capture;
    g_shown.clear();
  }
  void TearDown() override {
    RIR_CloseODBC(nullptr);
    glpfnDisplayReportError = nullptr;
  }

  // The sources the collector makes of a path (archives unpacked).
  std::vector<std::string> Sources(const std::string& path) {
    FileInfo info;
    FileInfo_Init(&info);
    FileInfo_AddLogPath(nullptr, "00000001.prx", nullptr, path.c_str(), &info, TRUE, nullptr);
    std::vector<std::string> out;
    for (WORD i = 0; i < info.count; ++i) out.push_back(info.sources[i]->path);
    FileInfo_FreeContents(&info);
    return out;
  }

  Zone zone_;
  vxtest::TempFolder data_, logs_;
};

TEST_F(ProxySources, ZipAndGzipHoldTheSameRecordsAsThePlainLog) {
  const std::string first = MixedLog(120), second = MixedLog(41);
  const std::vector<std::string> plain = Records(logs_.write("plain.log", first + second));
  ASSERT_EQ(plain.size(), 161u);
  EXPECT_NE(plain[0].substr(plain[0].size() - 2), plain[1].substr(plain[1].size() - 2));  // formats 3 and 7

  const std::string zip = logs_.write("logs.zip", ziptest::Zip({{"a.log", first}, {"b.log", second, false}}));
  const std::string gz = logs_.write("logs.gz", ziptest::Gzip(first + second));
  std::vector<std::string> fromZip;
  const std::vector<std::string> members = Sources(zip);
  ASSERT_EQ(members.size(), 2u);
  for (const std::string& m : members)
    for (const std::string& r : Records(m)) fromZip.push_back(r);
  EXPECT_EQ(fromZip, plain);
  const std::vector<std::string> unpacked = Sources(gz);
  ASSERT_EQ(unpacked.size(), 1u);
  EXPECT_EQ(Records(unpacked[0]), plain);

  // A newer archive under the same name is read anew, not from the copies.
  logs_.write("logs.zip", ziptest::Zip({{"a.log", second}, {"b.log", first, false}}));
  std::vector<std::string> again;
  for (const std::string& m : Sources(zip))
    for (const std::string& r : Records(m)) again.push_back(r);
  EXPECT_EQ(again.size(), plain.size());
  EXPECT_EQ(again[0], Records(logs_.write("second.log", second))[0]);
  EXPECT_TRUE(g_shown.empty());

  // A damaged archive: one message, no source.
  const std::string bad = logs_.write("bad.zip", "PK\x03\x04 not an archive PK\x05\x06 PK");
  EXPECT_TRUE(Sources(bad).empty());
  EXPECT_EQ(g_shown.size(), 1u);
}

// The table's columns by position: client, user, time, service, proxy
// server, destination host, processing time, bytes received, bytes sent,
// destination port, status, protocol, URL, cache word.
std::string Row(int i) {
  char row[500];
  snprintf(row, sizeof row, "'10.0.2.%d', %s, '2024-03-04 %02d:%02d:%02d', 'w3proxy', 'PROXY1', 'www.example.com', "
           "%d, 200, %d, 80, %d, 'http', 'http://www.example.com/t/%d.html?a=1,b=2', %s",
           1 + i % 200, i % 3 ? "'carol'" : "NULL", i / 3600, i / 60 % 60, i % 60, i % 50, 1000 + i,
           i % 10 ? 200 : 404, i, i % 2 ? "'Cache_Hit'" : "'TCP_MISS'");
  return row;
}

TEST_F(ProxySources, OdbcTableRowsAreReadInTimeOrder) {
  const std::string connect = odbctest::SqliteConnect(logs_.file("log.db"));
  {
    odbctest::Connection db(connect);
    // A name with a quote in it: quoted as the catalog gives it, never run.
    ASSERT_TRUE(db.Execute("CREATE TABLE \"px\"\"log\" (ClientIP varchar(255), ClientUserName varchar(255), "
                           "LogTime datetime, Service varchar(255), ServerName varchar(255), DestHost varchar(255), "
                           "ProcessingTime int, BytesRecvd int, BytesSent int, DestHostPort int, ResultCode int, "
                           "Protocol varchar(255), Uri varchar(255), ObjectSource varchar(255))"));
    // Stored newest first, a hundred rows a statement.
    for (int i = 999; i >= 0; i -= 100) {
      std::string insert = "INSERT INTO \"px\"\"log\" VALUES (" + Row(i) + ")";
      for (int k = i - 1; k > i - 100; --k) insert += ", (" + Row(k) + ")";
      ASSERT_TRUE(db.Execute(insert));
    }
  }
  const std::vector<std::string> records = Records("odbc:" + connect);
  ASSERT_EQ(records.size(), 1000u);
  const long long day = 1709510400;  // 2024-03-04 00:00:00 UTC
  // Bytes are those received and sent together.
  for (int i = 0; i < 1000; ++i) {
    char want[600];
    snprintf(want, sizeof want, "%lld 10.0.2.%d %s http://www.example.com/t/%d.html?a=1%%2Cb=2 %d %d %s 3",
             day + i, 1 + i % 200, i % 3 ? "carol" : "", i, i % 10 ? 200 : 404, 1200 + i,
             i % 2 ? "Cache_Hit" : "TCP_MISS");
    ASSERT_EQ(records[i], want) << i;
  }
  EXPECT_TRUE(g_shown.empty());
}

}  // namespace
