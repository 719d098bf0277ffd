// For the tests of the incident monitors: an engine that is not started
// (entries, status log and spool queues only), polls made the way the
// worker makes them, the status log read back through vx_logstat, the
// spooled e-mail messages, and the file servers of content_servers.py.
#pragma once
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "email_alert.h"
#include "monitor_engine.h"
#include "pager_alert.h"
#include "status_log_reader.h"
#include "vx_testkit.h"

namespace contenttest {

using statuslog::Field;
using statuslog::LogEntry;
using statuslog::ReadLog;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << text;
}

// The servers' shared folder as a Windows path, and their ports.
inline std::string ServerRoot() {
  char root[MAX_PATH] = "";
  GetPrivateProfileStringA("servers", "root", "", root, sizeof root, CONTENT_STATE_FILE);
  std::string path = std::string("Z:") + root;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
inline int ServerPort(const char* key) { return GetPrivateProfileIntA("servers", key, 0, CONTENT_STATE_FILE); }
// What the servers noted: downloads and requests (events.log), and what
// reached the stranger (stranger.log).
inline std::string ServerEvents(const char* file = "events.log") { return ReadAll(ServerRoot() + "\\" + file); }

class IncidentFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  void SetUp() override {
    base_ = folder_.path() + "\\";
    CreateDirectoryA((base_ + "vxm_alrt").c_str(), nullptr);
    ASSERT_TRUE(log_.Bind(vxtest::product_file("vx_logstat.dll").c_str()));
    log_.SetPath(LogPath());
    queues_ = std::make_unique<vxalrt::AlertQueues>(base_.c_str(), &vxalrt::SendPagerAlert);
    engine_ = std::make_unique<vxalrt::MonitorEngine>(base_, queues_.get(), &log_);
    // Queues spool only while monitoring runs; no sender is started here.
    vxalrt::MonitorRunning = 1;
  }
  void TearDown() override {
    vxalrt::MonitorRunning = 0;
    engine_.reset();
    queues_.reset();
  }

  std::string LogPath() const { return base_ + "vxm_alrt\\vxm_alrt.log"; }
  std::string IniPath() const { return base_ + "vxm_alrt\\vxm_alrt.ini"; }

  // A profile of the type on `host`, with an e-mail alert, and its entry.
  vxalrt::MonitorEntry& Add(int32_t type, const std::string& host, uint32_t id) {
    auto p = std::make_shared<vxalrt::AlertProfile>();
    p->ProfileID = id;
    p->SetDescription("Watched file");
    vxalrt::MonitorConfig* c = p->GetMonitorConfig();
    c->MonitorType = type;
    c->SetHostName(host.c_str());
    p->GetAlertConfig()->SetEmailEnabled(true);
    p->GetAlertConfig()->GetEmailAlert()->SetAddress("watch@example.com");
    engine_->AddMonitorEntry(p);
    profiles_.push_back(p);
    return *engine_->FindEntry(p.get());
  }
  static vxalrt::MonitorConfig& Config(vxalrt::MonitorEntry& e) { return *e.profile->GetMonitorConfig(); }

  // One poll as the worker makes it: on a copy, whose baseline is kept.
  int32_t Poll(vxalrt::MonitorEntry& e, char* text = nullptr, DWORD seconds = 5) {
    vxalrt::MonitorConfig working(Config(e));
    char own[vxalrt::kProbeTextSize] = "0 OK";
    vxalrt::ProbeSettings settings;
    settings.max_connect_seconds = seconds;
    settings.entry = &e;
    int32_t verdict = vxalrt::RunProbe(working, e.host_name, e.port, e.scratch, text ? text : own, settings);
    Config(e).TakeBaselineFrom(working);
    return verdict;
  }

  // Entries of the kind ("STATUS", "RECOVERY", ...) about the profile.
  std::vector<LogEntry> Entries(const char* kind, uint32_t id) {
    std::vector<LogEntry> out;
    for (const LogEntry& e : ReadLog(LogPath()))
      if (Field(e, vxalrt::kLogKind) == kind && Field(e, vxalrt::kLogProfileId) == std::to_string(id))
        out.push_back(e);
    return out;
  }
  // The messages of the spooled e-mail alerts, oldest first; the spool is
  // emptied.
  std::vector<std::string> TakeMails() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA f;
    const std::string folder = queues_->Folder();
    HANDLE find = FindFirstFileA((folder + "\\*.eap").c_str(), &f);
    if (find != INVALID_HANDLE_VALUE) {
      do names.push_back(f.cFileName);
      while (FindNextFileA(find, &f));
      FindClose(find);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (const std::string& n : names) {
      const std::string path = folder + "\\" + n;
      vxalrt::EmailAlert mail(path.c_str());
      out.push_back(mail.GetMessage() ? mail.GetMessage() : "");
      DeleteFileA(path.c_str());
    }
    return out;
  }
  // The event texts of the spooled alerts: the message's third line on.
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> out;
    for (const std::string& m : TakeMails()) {
      size_t a = m.find("\r\nLog File:\t");
      size_t b = a == std::string::npos ? a : m.find("\r\n", a + 2);
      size_t c = m.rfind("\r\n\r\nThis alert was generated by Vexlanes.\r\n");
      out.push_back(b == std::string::npos || c == std::string::npos || c < b + 2 ? "<bad: " + m + ">"
                                                                                 : m.substr(b + 2, c - b - 2));
    }
    return out;
  }

  vxtest::TempFolder folder_;
  std::string base_;
  vxalrt::StatusLog log_;
  std::unique_ptr<vxalrt::AlertQueues> queues_;
  std::unique_ptr<vxalrt::MonitorEngine> engine_;
  std::vector<std::shared_ptr<vxalrt::AlertProfile>> profiles_;
};

}  // namespace contenttest
