// A page host that records what a page sends and stands in for the
// program's sessions, profiles and modules, over a temporary wwwroot and
// users root.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "remote_page.h"
#include "remote_request.h"
#include "vx_remote_status.h"
#include "vx_testkit.h"

namespace remote_test {

using namespace vxh::remote;

// Sets up what the page and request tests share: RemoteFixture makes a temporary folder tree and
// points the settings at it, while FakeHost answers the interpreter from plain fields. A test
// fills those fields and the status files, attaches a session to a Request with LogOn, then calls
// Run, which hands the page and the host to InterpretPage. Send gathers the output, so a test can
// check the text, the calls the host noted and the files left on disk.
inline const char kToken[] = "1234567890123456789012345678901234567890";

class FakeHost : public PageHost {
 public:
  void Send(const char* data, size_t size) override { sent.append(data, size); }
  std::string String(unsigned id) override {
    if (id == 5724) return "Cannot open %s";
    if (id == 5725) return "Still running";
    return "No error";
  }
  bool Logon(Request&) override { return logon_ok; }
  // A request counts as logged on once LogOn has given it a session pointer; before that this
  // answers false.
  bool RefreshSession(Request& r) override { return r.vars()->session != nullptr; }
  bool UserInGroup(const std::string& user, const std::string& group) override {
    return user == "bob" && group == "Staff";
  }
  std::vector<ProfileEntry> Profiles() override { return profiles; }
  std::vector<ModuleEntry> Modules() override { return {{1, "Web <Log>"}, {2, "Proxy"}}; }
  size_t OfferToModules(const char* text, Request&) override {
    // The search starts behind the opening percent sign and the + 2 adds both signs back: for
    // "%ab%" it counts 2 and takes 4 characters. The text has to hold the closing sign.
    std::string word(text, std::strcspn(text + 1, "%") + 2);
    offered.push_back(word);
    return module_takes ? word.size() : 0;
  }
  void RemoveReportEvent(const std::string& item) override { removed_events.push_back(item); }
  void SettingsChanged() override { ++settings_changed; }
  std::string Language() override { return "ENGLISH"; }
  unsigned long Tick() override { return 42; }
  std::string DateText() override { return "Mon, 14 Dec 2026 03:00:00 -0000"; }

  std::string sent;
  bool logon_ok = false;
  bool module_takes = true;
  std::vector<ProfileEntry> profiles;
  std::vector<std::string> offered, removed_events;
  int settings_changed = 0;
};

class RemoteFixture : public ::testing::Test {
 protected:
  RemoteFixture() {
    std::string root = folder.path();
    CreateDirectoryA((root + "\\wwwroot").c_str(), nullptr);
    CreateDirectoryA((root + "\\users").c_str(), nullptr);
    strcpy(settings.wwwroot, (root + "\\wwwroot").c_str());
    strcpy(settings.users_root, (root + "\\users").c_str());
    strcpy(settings.settings_path, (root + "\\VEXLANE.INI").c_str());
    strcpy(settings.program_folder, (root + "\\").c_str());
  }

  // A session for the request: bob, or an administrator.
  void LogOn(Request& r, const char* name = "bob", bool admin = false) {
    // The session sits inside the Request itself, so the pointer stays good as long as the request
    // does. A second call overwrites name, token and rights, which lets a test turn bob into an
    // administrator halfway.
    RemoteUserSession& s = r.data().session_copy;
    strcpy(s.name, name);
    strcpy(s.token, kToken);
    s.administrator = admin;
    r.vars()->session = &s;
    strcpy(r.vars()->user_token, kToken);
    strcpy(r.vars()->user_name, name);
  }

  std::string Run(Request& r, const std::string& page) {
    // Emptied first, so the result holds the output of this one page.
    host.sent.clear();
    strcpy(r.vars()->host, "127.0.0.1:99");
    InterpretPage(r, page, host);
    return host.sent;
  }

  void WriteStatus(const std::string& item, uint16_t status, const char* format = "0",
                   const char* message = "") {
    RemoteReportStatusFile record = {};
    strcpy(record.Description, ("Desc of " + item).c_str());
    record.Kind = 'R';
    record.Status = status;
    strcpy(record.Message, message);
    strcpy(record.Format, format);
    // The file is the struct's memory image; passing sizeof keeps its zero bytes, which a plain C
    // string would cut off.
    folder.write("users\\" + item + "\\status.rep", std::string(reinterpret_cast<char*>(&record), sizeof record));
    folder.write("users\\" + item + "\\rep.htm", "report");
  }

  vxtest::TempFolder folder;
  RemoteServerSettings settings = {};
  FakeHost host;
};

}  // namespace remote_test
