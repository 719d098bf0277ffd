// The File monitor: changes of a local file's size and times, a missing
// file with and without the outage flag, the same file on the FTP and web
// servers of the fixture, and a running engine that alerts a change once
// and then takes a new baseline.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content_test_support.h"

namespace {

using namespace vxalrt;
using contenttest::Field;
using contenttest::LogEntry;
using contenttest::WriteAll;

constexpr uint32_t kWatchChanges = 1, kWatchOutage = 2, kWasMissing = 4;

void SetTimes(const std::string& path, bool written) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME create{}, access{}, write{};
  GetFileTime(file, &create, &access, &write);
  // An hour earlier: never the time the file already has.
  auto earlier = [](FILETIME t) {
    ULARGE_INTEGER v{{t.dwLowDateTime, t.dwHighDateTime}};
    v.QuadPart -= 36000000000ull;
    return FILETIME{v.LowPart, v.HighPart};
  };
  if (written) write = earlier(write);
  ASSERT_TRUE(SetFileTime(file, &create, nullptr, &write));
  CloseHandle(file);
}

class FilePoll : public contenttest::IncidentFixture {
 protected:
  MonitorEntry& Watch(const std::string& path, uint32_t id, uint32_t flags = kWatchChanges | kWatchOutage) {
    MonitorEntry& e = Add(MT_FILE, path, id);
    Config(e).FileMonitorFlags = flags;
    return e;
  }
  // What the worker does after a reported change.
  static void Rebase(MonitorEntry& e) {
    MonitorConfig& c = Config(e);
    c.FileCreateTime = c.FileModTime = c.FileSize = 0;
    c.FileChanged = 0;
  }
};

TEST_F(FilePoll, ASizeOrTimeChangeIsReportedOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"write time", [](const std::string& p) { SetTimes(p, true); }},
      // Wine keeps no creation time of its own on a Linux file system (it
      // follows the other times), so the baseline's is made to differ.
      {"creation time", nullptr},
      {"size", [](const std::string& p) {
         WriteAll(p, "more", true);
         SetTimes(p, false);
       }},
  };
  uint32_t id = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.file(std::string(c.name) + ".dat");
    WriteAll(path, "content");
    MonitorEntry& e = Watch(path, ++id);
    EXPECT_EQ(Poll(e), kProbeUp);  // the baseline
    EXPECT_EQ(Config(e).FileSize, 7u);
    EXPECT_FALSE(Config(e).ResetBaseline);
    EXPECT_EQ(Poll(e), kProbeUp);
    if (c.change)
      c.change(path);
    else
      Config(e).FileCreateTime ^= 1;
    EXPECT_EQ(Poll(e), kProbeDown);
    EXPECT_EQ(Config(e).FileChanged, 1u);
    Rebase(e);
    EXPECT_EQ(Poll(e), kProbeUp);  // a new baseline
    EXPECT_EQ(Poll(e), kProbeUp);
    EXPECT_EQ(Config(e).FileChanged, 0u);
  }
  // Without the change flag a change is no failure.
  const std::string path = folder_.file("quiet.dat");
  WriteAll(path, "content");
  MonitorEntry& e = Watch(path, 1010, kWatchOutage);
  Poll(e);
  WriteAll(path, "more", true);
  EXPECT_EQ(Poll(e), kProbeUp);
  EXPECT_EQ(Config(e).FileChanged, 0u);
}

// A missing file is down only with the outage flag; when it is back its
// values are the new baseline and no change is reported.
TEST_F(FilePoll, AMissingFileIsDownOnlyWhenAskedFor) {
  for (uint32_t flags : {kWatchChanges | kWatchOutage, kWatchChanges}) {
    SCOPED_TRACE(flags);
    const std::string path = folder_.file("missing" + std::to_string(flags) + ".dat");
    WriteAll(path, "first");
    MonitorEntry& e = Watch(path, 1020 + flags, flags);
    Poll(e);
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(Poll(e), (flags & kWatchOutage) ? kProbeDown : kProbeUp);
    EXPECT_TRUE(Config(e).FileMonitorFlags & kWasMissing);
    WriteAll(path, "second, longer");
    EXPECT_EQ(Poll(e), kProbeUp);
    EXPECT_EQ(Config(e).FileChanged, 0u);
    EXPECT_EQ(Config(e).FileSize, 14u);
    EXPECT_FALSE(Config(e).FileMonitorFlags & kWasMissing);
  }
}

// Remote files: the first poll stores the values, a size change is
// reported once, and an error status is an outage.
TEST_F(FilePoll, RemoteFilesAreComparedWithTheirBaseline) {
  ASSERT_NE(contenttest::ServerPort("web_port"), 0) << "the content servers are not running";
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(contenttest::ServerPort("ftp_port"));
  const std::string web = "http://127.0.0.1:" + std::to_string(contenttest::ServerPort("web_port"));
  uint32_t id = 1030;
  for (const std::string& server : {ftp, web}) {
    SCOPED_TRACE(server);
    const std::string name = "watched_" + std::to_string(++id) + ".dat";
    WriteAll(contenttest::ServerRoot() + "\\" + name, "remote content");
    MonitorEntry& e = Watch(server + "/" + name, id);
    Config(e).SetUserName("watcher");
    Config(e).SetPassword("secret");
    EXPECT_EQ(Poll(e), kProbeUp);
    EXPECT_EQ(Config(e).FileSize, 14u);
    EXPECT_NE(Config(e).FileModTime, 0u);
    EXPECT_EQ(Poll(e), kProbeUp);
    WriteAll(contenttest::ServerRoot() + "\\" + name, " grew", true);
    EXPECT_EQ(Poll(e), kProbeDown);
    EXPECT_EQ(Config(e).FileChanged, 1u);
    Rebase(e);
    EXPECT_EQ(Poll(e), kProbeUp);
    EXPECT_EQ(Config(e).FileSize, 19u);

    MonitorEntry& gone = Watch(server + "/no_such.dat", id + 100);
    Config(gone).SetUserName("watcher");
    Config(gone).SetPassword("secret");
    EXPECT_EQ(Poll(gone), kProbeDown);
    Config(gone).FileMonitorFlags = kWatchChanges;
    EXPECT_EQ(Poll(gone), kProbeUp);
  }
  // A redirect is not followed: the credentials stay with the server named.
  MonitorEntry& moved = Watch(web + "/moved.log", 1099);
  Config(moved).SetUserName("watcher");
  Config(moved).SetPassword("secret");
  EXPECT_EQ(Poll(moved), kProbeDown);
  EXPECT_EQ(contenttest::ServerEvents("stranger.log"), "");
}

// The running engine alerts a change once and goes on from a new baseline.
TEST_F(FilePoll, TheEngineAlertsAChangeOnceAndTakesANewBaseline) {
  const std::string ini = IniPath();
  WritePrivateProfileStringA("General", "Thread", "1", ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  const std::string path = folder_.file("engine.dat");
  WriteAll(path, "content");
  auto p = std::make_shared<AlertProfile>();
  p->ProfileID = 1050;
  p->SetDescription("Watched file");
  MonitorConfig* c = p->GetMonitorConfig();
  c->MonitorType = MT_FILE;
  c->SetHostName(path.c_str());
  c->FileMonitorFlags = kWatchChanges | kWatchOutage;
  c->PollTime = 1;
  c->PollTimeUnit = 0;
  MonitorEngine engine(base_, nullptr, &log_);
  ASSERT_TRUE(engine.Start({p}));
  auto wait_for = [](const std::function<bool()>& done) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(100))
      if (done()) return true;
    return done();
  };
  ASSERT_TRUE(wait_for([&] { return !c->ResetBaseline && c->FileSize == 7; }));
  WriteAll(path, " and more", true);
  ASSERT_TRUE(wait_for([&] { return !Entries("DOWN", 1050).empty(); }));
  ASSERT_TRUE(wait_for([&] { return c->FileSize == 16; }));  // the new baseline
  Sleep(2500);
  EXPECT_TRUE(engine.Stop(130000));
  EXPECT_EQ(Entries("DOWN", 1050).size(), 1u);
  EXPECT_STREQ(ViewMonitorEntry(*engine.FindEntry(p.get())).status_text, "Up");
}

}  // namespace
