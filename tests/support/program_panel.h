// Helpers for tests that run VEXLANE.exe with one module and read its
// panel from outside: the module set-up, the panel's windows, the browser
// the program hands reports to, and scheduled report events.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "vx_testkit.h"

namespace vxtest {

// The id of the panel's profile list.
constexpr int kPanelListId = 12301;

// Deletes every module of the folder's product copy but `module_dll`, so the
// panel opens on that module's own tab.
void keep_only_module(const TempFolder& folder, const std::string& module_dll);

// The visible panel dialog of process pid: the dialog with the profile list
// (the splash and message boxes have none); null while there is none.
HWND find_panel(DWORD pid);

// The text of a control of another process (bounded when it hangs).
std::string control_text(HWND control);

// A key of a test server's state file ("" when missing).
std::string state_text(const char* state_file, const char* section, const char* key);

// The boxes the catcher saw, one "[caption] text" line each, leaving out
// the dialogs named (it sees every dialog with a standard button, the
// program's own dialogs too).
std::string unexpected_boxes(const ForeignBoxCatcher& boxes, std::initializer_list<const char*> dialogs);

// Sets a registry string for the life of the object and puts back what was
// there before.
class RegistryValue {
 public:
  RegistryValue(HKEY root, const char* key, const std::string& value);
  ~RegistryValue();
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

 private:
  void set(const std::string& value);
  HKEY handle_ = nullptr;
  std::string old_;
  bool had_ = false;
};

// The test's recorder as the program's browser: url_recorder.exe copied to
// the folder's Browser\browse.exe and made the http handler while the
// object lives. ready() is false when the copy failed.
class BrowserRecorder {
 public:
  explicit BrowserRecorder(TempFolder& folder);
  bool ready() const { return ready_; }
  // The addresses the browser was given so far.
  std::string recorded() const;

 private:
  std::string log_;
  bool ready_ = false;
  std::unique_ptr<RegistryValue> handler_;
};

// Report on the first profile in the panel of the running program: waits
// for the panel to list `rows` profiles, clicks the first, lets `settle_ms`
// pass and gives the Report command. The report dialog titled `title`,
// null when the panel or the dialog did not come within `bound_ms` each.
HWND open_report_on_first_profile(DWORD pid, int rows, const char* title, int settle_ms, int bound_ms);

// A scheduled report event written to `path`, due some seconds after now
// and daily after that: the keys both report modules' event files share.
// The password is written as given (sealed by the caller); an empty user
// or password is left out.
struct DueEvent {
  std::string save_as, profile, memorized, user, sealed_password;
};
void write_due_event(const std::string& path, const DueEvent& event);

}  // namespace vxtest
