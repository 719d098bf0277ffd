// Real logs of a private squid (tests/support/squid_logs.py, ctest fixture
// squid_logs) read through Brokkan's exported reader: every request the
// client made comes back once from each log, with its client, URL, method
// (where the layout has one), status and bytes as the client and squid saw
// them, and the cache hit with the word squid wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brokkan_dll.h"
#include "brokkan_reader.h"

namespace {

struct Request {
  std::string method, url;
  DWORD status = 0, requestBytes = 0, replyBytes = 0;
};
struct LogKind {
  std::string name;
  WORD format = 0;
  bool hasStatus = false;
};
struct Manifest {
  std::vector<LogKind> logs;
  std::vector<Request> requests;
};

bool ReadManifest(const std::string& path, Manifest* m) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, '\t');) f.push_back(x);
    if (f.size() == 4 && f[0] == "log") {
      m->logs.push_back({f[1], static_cast<WORD>(atoi(f[2].c_str())), f[3] == "1"});
    } else if (f.size() == 6 && f[0] == "request") {
      m->requests.push_back({f[1], f[2], static_cast<DWORD>(atol(f[3].c_str())),
                             static_cast<DWORD>(atol(f[4].c_str())), static_cast<DWORD>(atol(f[5].c_str()))});
    } else {
      return false;
    }
  }
  return !m->logs.empty() && !m->requests.empty();
}

std::string Text(const char* p) { return p ? p : ""; }

struct Read {
  WORD format;
  std::string client, url, method, status, sent, received, cache;
  DWORD statusCode;
  WORD methodCode;
};

class SquidLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ReadManifest(std::string(SQUID_LOGS_DIR) + "\\manifest.tsv", &manifest))
      GTEST_SKIP() << "no squid logs: the squid_logs fixture did not run";
    ASSERT_TRUE(engine.ready());
    New = BROKKAN_EXPORT(engine.dll(), LogFile_New);
    Open = BROKKAN_EXPORT(engine.dll(), LogFile_Open);
    Delete = BROKKAN_EXPORT(engine.dll(), LogFile_Delete);
    Next = BROKKAN_EXPORT(engine.dll(), ProxReadNextRecord);
    ASSERT_TRUE(New && Open && Delete && Next);
  }

  // Every record of a log, read as a run reads it.
  std::vector<Read> ReadAll(const std::string& name) {
    std::vector<Read> out;
    LogFile* f = New();
    if (!Open(f, (std::string(SQUID_LOGS_DIR) + "\\" + name).c_str(), 0, LOGFILE_SEQUENTIAL)) {
      Delete(f);
      return out;
    }
    ULONGLONG at = 0;
    for (int guard = 0; guard < 1000; ++guard) {
      RirRecord rec{};
      ULONGLONG next = at;
      const WORD status = Next(f, at, &rec, &next, 100000, FALSE);
      if (status == LOGREAD_LINE) {
        out.push_back({rec.wLogFormat, Text(rec.lpszClientHost), Text(rec.lpszURL), Text(rec.lpszMethod),
                       Text(rec.lpszStatus), Text(rec.lpszBytesSent), Text(rec.lpszBytesReceived),
                       Text(rec.lpszCacheWord), rec.dwStatus, rec.wMethod});
        free(rec.lpBuffer);
      }
      if (next <= at) break;
      at = next;
    }
    Delete(f);
    return out;
  }

  Manifest manifest;
  BrokkanDll engine;
  decltype(&::LogFile_New) New = nullptr;
  decltype(&::LogFile_Open) Open = nullptr;
  decltype(&::LogFile_Delete) Delete = nullptr;
  decltype(&::ProxReadNextRecord) Next = nullptr;
};

TEST_F(SquidLogs, EveryRequestComesBackOnceFromEachLog) {
  for (const LogKind& log : manifest.logs) {
    const std::vector<Read> records = ReadAll(log.name);
    ASSERT_EQ(records.size(), manifest.requests.size()) << log.name;
    for (size_t i = 0; i < records.size(); ++i) {
      const Read& r = records[i];
      const Request& q = manifest.requests[i];
      const std::string where = log.name + " request " + std::to_string(i + 1) + " " + q.method + " " + q.url;
      EXPECT_EQ(r.format, log.format) << where;
      EXPECT_EQ(r.client, "127.0.0.1") << where;
      EXPECT_EQ(r.url, q.url) << where;
      if (log.format == PROXFMT_COMMA) {
        // The comma layout holds no method: every line counts as a GET.
        EXPECT_EQ(r.method, "") << where;
        EXPECT_EQ(r.methodCode, RIR_METHOD_GET) << where;
      } else {
        EXPECT_EQ(r.method, q.method) << where;
      }
      if (log.hasStatus) {
        EXPECT_EQ(r.statusCode, q.status) << where << " (" << r.status << ")";
      }
      EXPECT_EQ(r.sent, std::to_string(q.replyBytes)) << where;
      // The logs that hold the request's size: what the client sent.
      if (!r.received.empty() && r.received != "-") {
        EXPECT_EQ(r.received, std::to_string(q.requestBytes)) << where;
      }
    }
  }
}

TEST_F(SquidLogs, TheCacheHitKeepsSquidsWord) {
  const std::vector<Read> records = ReadAll("access.log");
  ASSERT_EQ(records.size(), manifest.requests.size());
  // The manifest lists the same object twice; the second is the hit.
  size_t second = 0;
  for (size_t i = 1; i < manifest.requests.size() && !second; ++i)
    if (manifest.requests[i].url == manifest.requests[i - 1].url && manifest.requests[i].method == "GET") second = i;
  ASSERT_GT(second, 0u);
  const std::string word = records[second].cache;
  EXPECT_TRUE(word == "TCP_HIT" || word == "TCP_MEM_HIT") << word;
  // As squid wrote it in the line.
  std::ifstream in(std::string(SQUID_LOGS_DIR) + "\\access.log");
  std::string line;
  for (size_t i = 0; i <= second && std::getline(in, line);) ++i;
  EXPECT_NE(line.find(" " + word + "/"), std::string::npos) << line;
  EXPECT_NE(records[second - 1].cache, word);
}

}  // namespace
