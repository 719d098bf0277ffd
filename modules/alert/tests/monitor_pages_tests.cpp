// The monitor pages of NT services and event logs, SNMP traps, Windows and
// NetWare systems, files and log files, driven as a user drives them: the
// sheets run modeless in the test's thread, modal dialogs are answered
// from a second thread.
#include <gtest/gtest.h>

#include "vx_testkit.h"  // winsock2.h before windows.h

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alert_profile.h"
#include "editor_page.h"
#include "editor_res.h"
#include "editor_sheet.h"
#include "log_file_monitor.h"
#include "protocol_table.h"
#include "report_dialogs.h"
#include "report_dialogs_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;

// The sheets are modeless, so no message loop runs in the test's thread by itself. Posted messages
// and paints get through when a test pumps, which is why the Sheet helpers that may cause either
// end with this call.
void Pump() { vxtest::pump_messages(150); }

// gtest builds a new fixture for each test, so each one gets its own temporary folder. It serves
// as the editor's folder and takes the profile and log files that the tests write.
class MonitorPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pages hold list views and up-down controls. Their window classes must be registered
    // before a dialog template that names them can be created.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    // The path from TempFolder has no trailing backslash, so it is added here, just as the tests
    // add one before a file name.
    SetEditorContext(GetModuleHandleA(nullptr), (folder_.path() + "\\").c_str());
    // A table with one protocol keeps the run independent of any table installed on the machine.
    // TearDown frees it again after each test.
    LoadProtocolTable(folder_.write("ipmon.ini", "[protocols]\r\nPING=ICMP echo;Echo text;0;0;0;\r\n").c_str());
  }
  void TearDown() override { FreeProtocolTable(); }
  vxtest::TempFolder folder_;
};

// A sheet of the editor, modeless, on one profile.
class Sheet {
 public:
  // BeginEdit comes before the build, with 0 for the wizard and 1 for the edit sheet. The profile
  // must outlive the sheet, so tests declare the profile first and the sheet after it.
  Sheet(AlertProfile* profile, bool wizard) {
    profile->BeginEdit(wizard ? 0 : 1);
    if (wizard) BuildWizard(build_, nullptr, profile, true);
    else BuildEditSheet(build_, nullptr, profile, true);
    // PropertySheetA returns a window handle for a modeless sheet but a plain result code for a
    // modal one, so the cast holds only while the build asks for a modeless sheet.
    window_ = reinterpret_cast<HWND>(PropertySheetA(&build_.header));
    Pump();
  }
  // Pressing OK or Finish does not destroy a modeless property sheet; its owner has to. The window
  // goes here, before build_ is released, and IsWindow covers a sheet that was not created or is
  // already gone.
  ~Sheet() {
    if (IsWindow(window_)) DestroyWindow(window_);
    Pump();
  }
  // Asked anew on each call, because the current page's window changes when the sheet turns. A
  // handle kept in a test is good for the current page until the next turn.
  HWND page() const { return PropSheet_GetCurrentPageHwnd(window_); }
  // The index counts the pages of this sheet, so it is compared with the kWiz constants or
  // GetPageIndex in the wizard. The same page can have another index in the edit sheet.
  int index() const { return static_cast<int>(SendMessageA(window_, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page()), 0)); }
  // The macro posts the press instead of sending it, so the button's work happens inside Pump.
  // After this returns, page() may be a different page, or the same one if the press was refused.
  void press(int button) {
    PropSheet_PressButton(window_, button);
    Pump();
  }
  void turn(int index) {
    PropSheet_SetCurSel(window_, nullptr, index);
    Pump();
  }
  // An edit control reports the new text to its page through EN_CHANGE, so no notification is sent
  // by hand here, unlike in choose().
  void set(int id, const std::string& text) { SetDlgItemTextA(page(), id, text.c_str()); }
  std::string text(int id) const {
    char buffer[512] = "";
    GetDlgItemTextA(page(), id, buffer, sizeof buffer);
    return buffer;
  }
  // The notification goes straight to the page, and the button itself is not pressed. If the
  // handler opens a modal dialog, SendMessageA does not return until that dialog closes, so a
  // DialogAnswer must already be waiting before this is called.
  void click(int id) {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
    Pump();
  }
  // The state is set before the click is sent, because the handler has to find the box in its new
  // state. CheckDlgButton alone would not tell the page.
  void check(int id, bool on) {
    CheckDlgButton(page(), id, on ? BST_CHECKED : BST_UNCHECKED);
    click(id);
  }
  // Finds the line by its item data, so the test does not depend on the order or wording of the
  // lines. With no match it records a failure and leaves the selection alone, and the test goes
  // on.
  void choose(int id, int data) {
    HWND combo = GetDlgItem(page(), id);
    for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      if (SendMessageA(combo, CB_GETITEMDATA, i, 0) != data) continue;
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      // CB_SETCURSEL sends no notification, so the page would not learn of the choice without this
      // message.
      SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      Pump();
      return;
    }
    ADD_FAILURE() << "no line with data " << data << " in " << id;
  }
  void choose_text(int id, const char* line) {
    HWND combo = GetDlgItem(page(), id);
    SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line));
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Pump();
  }
  // IsWindowVisible is also false when a parent is hidden, so the answer is meaningful for
  // controls of the page that is showing.
  bool visible(int id) const { return IsWindowVisible(GetDlgItem(page(), id)) != FALSE; }
  HWND window() const { return window_; }

 private:
  // The header given to PropertySheetA lives in here, so it is a member and stays alive as long as
  // the window does.
  SheetBuild build_;
  HWND window_ = nullptr;
};

// Opens the wizard on the type's page, after a description.
void ToMonitorPage(Sheet& sheet, int type) {
  SetDlgItemTextA(sheet.page(), IDC_DESCRIPTION, "Device");
  sheet.choose(IDC_TYPE_CHOOSER, type);
  sheet.press(PSBTN_NEXT);
  // ASSERT_EQ leaves only this helper, not the calling test. After a failure here the caller still
  // runs its own steps, on whatever page is showing.
  ASSERT_EQ(GetPageIndex(type), sheet.index());
}

// Answers the next modal dialog with this caption from another thread.
class DialogAnswer {
 public:
  // Must exist before the step that opens the dialog, since that step blocks the test's thread.
  // The caption and the action are captured by value, so the thread owns its copies. What the
  // action sends is handled by the test's thread inside the dialog's own modal loop.
  DialogAnswer(const std::string& caption, std::function<void(HWND)> act) {
    thread_ = std::thread([caption, act] {
      // "#32770" is the window class that Windows gives to dialogs. The process id keeps out a
      // dialog of the same caption in another program. After 10 seconds without a match the action
      // is not run and the thread ends.
      HWND dialog = vxtest::wait_for_window({"#32770", caption, GetCurrentProcessId(), true}, 10000);
      if (dialog) act(dialog);
    });
  }
  // Joining keeps variables captured by reference in the action alive until it has finished. If
  // the dialog did not appear, this waits for the rest of the 10 seconds.
  ~DialogAnswer() { thread_.join(); }

 private:
  std::thread thread_;
};

// Presses OK; when the dialog stays (a refusal), cancels it.
void OkOrCancel(HWND dialog) {
  // OK is sent, not posted, so the handler's check, with any message box it raises, is over before
  // IsWindow looks. The cancel is posted so that this thread does not wait on the dialog while it
  // closes.
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// ---- List views with check boxes --------------------------------------------------

int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
// A list view keeps the check box as a state image: 1 is an empty box, 2 a ticked one.
// INDEXTOSTATEIMAGEMASK(2) is 2 << 12, or 0x2000. A row without a box yields 0 and counts as not
// ticked.
bool Ticked(HWND list, int row) {
  return (SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) ==
         INDEXTOSTATEIMAGEMASK(2);
}
std::string RowText(HWND list, int row) {
  char text[256] = "";
  // Zeroing the item leaves iSubItem at 0, so the text comes from the first column. Text longer
  // than 255 characters would be cut.
  LVITEMA item{};
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}
// Exact match, starting with the row below `after`; -1 means none. A name that occurs twice is
// found by passing the first hit: if the first is row 4, the second search starts at row 5.
int RowOf(HWND list, const std::string& text, int after = -1) {
  for (int i = after + 1; i < Rows(list); ++i)
    if (RowText(list, i) == text) return i;
  return -1;
}
// A click on the row's check box, as the list reports it.
void ClickBox(HWND page, HWND list, int row) {
  RECT r{};
  // LVM_GETITEMRECT reads from `left` which rectangle is wanted and then overwrites the whole
  // structure with the answer, so this must be set before each call.
  r.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  NMITEMACTIVATE click{};
  click.hdr.hwndFrom = list;
  click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
  click.hdr.code = NM_CLICK;
  click.iItem = row;
  // A point 6 pixels in from the row's left edge and halfway down: a row with left 0, top 20 and
  // bottom 38 gives (6, 29). The list gets no mouse message, so a tick that changes afterwards is
  // the work of the page's handler.
  click.ptAction = {r.left + 6, (r.top + r.bottom) / 2};
  SendMessageA(page, WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

// ---- The chooser and the refusals -------------------------------------------------

TEST_F(MonitorPagesTest, ChooserOffersEveryType) {
  AlertProfile profile;
  Sheet sheet(&profile, true);
  HWND chooser = GetDlgItem(sheet.page(), IDC_TYPE_CHOOSER);
  // The loop relies on the type constants being consecutive. A type added between these two is
  // checked without a change here; one added after MT_LOG_FILE needs the upper end moved.
  for (int type = MT_DISK_SPACE; type <= MT_LOG_FILE; ++type) {
    bool found = false;
    for (LRESULT i = 0, n = SendMessageA(chooser, CB_GETCOUNT, 0, 0); i < n; ++i)
      found |= SendMessageA(chooser, CB_GETITEMDATA, i, 0) == type;
    EXPECT_TRUE(found) << type;
  }
}

// One run of the wizard up to a monitor page. `fill` changes the page before Next is pressed;
// `message` and `caption` are what the box must show, and both are null for an accepted page.
struct Refusal {
  const char* name;
  int type;
  std::function<void(Sheet&)> fill;
  const char* message;  // null: accepted, the wizard moves to the audio page
  const char* caption;
};

TEST_F(MonitorPagesTest, ChecksRefuseAndStay) {
  const char* kProfile = kInvalidProfileData;
  const char* kSelection = "Invalid Service Selection";
  // Each case runs on its own profile and sheet, so the order of the entries does not matter and
  // no case sees the input of another.
  const Refusal cases[] = {
      {"event without source", MT_NT_EVENT, [](Sheet&) {}, "Select at least one Event Source", kSelection},
      {"event without type", MT_NT_EVENT,
       [](Sheet& s) {
         HWND sources = GetDlgItem(s.page(), IDC_EVENT_SOURCES);
         // A source is ticked first because the missing source has its own refusal, as the case
         // above shows. The label begins with a blank, and RowOf needs it exactly so.
         ClickBox(s.page(), sources, RowOf(sources, " All Sources"));
         HWND types = GetDlgItem(s.page(), IDC_EVENT_TYPES);
         // A new profile starts with all types ticked, so one click on each row clears them all.
         for (int i = 0; i < Rows(types); ++i) ClickBox(s.page(), types, i);
       },
       "Select at least one Event Type", kSelection},
      {"event with all sources", MT_NT_EVENT,
       [](Sheet& s) {
         HWND sources = GetDlgItem(s.page(), IDC_EVENT_SOURCES);
         ClickBox(s.page(), sources, RowOf(sources, " All Sources"));
       },
       nullptr, nullptr},
      {"trap filter without types", MT_SNMP_TRAP, [](Sheet& s) { s.click(IDC_TRAP_SOME_TYPES); },
       "You must specify at least one trap type to enable trap type filtering.", kProfile},
      {"trap filter without addresses", MT_SNMP_TRAP, [](Sheet& s) { s.click(IDC_TRAP_SOME_ADDRESSES); },
       "You must specify at least one IP address to enable IP address filtering.", kProfile},
      {"trap forwarding all", MT_SNMP_TRAP, [](Sheet&) {}, nullptr, nullptr},
      {"windows without name", MT_WINDOWS_SYSTEM, [](Sheet&) {}, "You must enter a valid host name.", kProfile},
      {"windows one backslash", MT_WINDOWS_SYSTEM, [](Sheet& s) { s.set(IDC_HOST, "\\srv"); },
       "You must enter a valid host name.", kProfile},
      {"windows three backslashes", MT_WINDOWS_SYSTEM, [](Sheet& s) { s.set(IDC_HOST, "\\\\\\srv"); },
       "You must enter a valid host name.", kProfile},
      {"windows two backslashes", MT_WINDOWS_SYSTEM, [](Sheet& s) { s.set(IDC_HOST, "\\\\srv"); }, nullptr, nullptr},
      {"netware plain name", MT_NETWARE_SERVER, [](Sheet& s) { s.set(IDC_HOST, "FS1"); }, nullptr, nullptr},
      {"file without path", MT_FILE, [](Sheet&) {}, "You must enter a file name.", kProfile},
      {"file location too long", MT_FILE,
       [](Sheet& s) {
         s.choose_text(IDC_FILE_SCHEME, "http://");
         // The stored location joins scheme and path, here 7 + 250 = 257 characters. A typing
         // limit on the edit control would not cut this, since such limits do not apply to text
         // set by a program.
         s.set(IDC_FILE_PATH, std::string(250, 'p'));
       },
       kLocationTooLong, kProfile},
      {"log file without path", MT_LOG_FILE, [](Sheet&) {}, "You must enter a file name.", kProfile},
      {"log file poll 0", MT_LOG_FILE, [](Sheet& s) { s.set(IDC_FILE_PATH, "c:\\a.log"); s.set(IDC_POLL_VALUE, "0"); },
       "You must enter a valid polling frequency. The minimum polling frequency is 30 sec.", kProfile},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the sheet, so it is still there while the sheet is torn down at the end of
    // the case.
    vxtest::MessageBoxCatcher boxes;
    AlertProfile profile;
    // Without this the case of the missing source would depend on what a new profile has as its
    // default.
    profile.GetMonitorConfig()->EventAllSources = false;
    Sheet sheet(&profile, true);
    ToMonitorPage(sheet, c.type);
    boxes.clear();  // a platform warning of the General page is not the point here
    c.fill(sheet);
    sheet.press(PSBTN_NEXT);
    // Whatever the type, an accepted monitor page leads to the audio page and shows no box at all.
    if (!c.message) {
      EXPECT_EQ(kWizAudio, sheet.index());
      EXPECT_TRUE(boxes.boxes().empty());
      continue;
    }
    EXPECT_EQ(GetPageIndex(c.type), sheet.index());
    // Exactly one box: the first failed check ends the checking. ASSERT also protects the index
    // below, but it leaves the whole test, so the cases after a failure are not run.
    ASSERT_EQ(1u, boxes.boxes().size());
    EXPECT_EQ(c.message, boxes.boxes()[0].text);
    EXPECT_EQ(c.caption, boxes.boxes()[0].caption);
  }
}

// ---- NT service ------------------------------------------------------------------

TEST_F(MonitorPagesTest, ServicePageListsServicesAndKeepsTheChosenOne) {
  // Listing asks the manager for enumeration only.
  EXPECT_EQ(0u, kServiceListAccess & ~static_cast<DWORD>(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  AlertProfile profile;
  profile.SetDescription("Service");
  MonitorConfig* config = profile.GetMonitorConfig();
  config->SetMonitorType(MT_NT_SERVICE);
  // HostPath holds the name by which the service manager knows the service, and HostName its
  // display name. The page looks for the first of these in its list.
  config->SetHostPath("no such service");
  std::string second_name, second_display;
  {
    Sheet sheet(&profile, false);
    sheet.turn(kEditMonitor);
    HWND list = GetDlgItem(sheet.page(), IDC_SERVICE_LIST);
    ASSERT_GT(SendMessageA(list, CB_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindowEnabled(list));
    EXPECT_EQ("Local System", sheet.text(IDC_SYSTEM_NAME));
    EXPECT_EQ(0, SendMessageA(list, CB_GETCURSEL, 0, 0));  // a service that is gone: the first line
    // The item data points to the service's name. It is copied into a string here, before the end
    // of the block destroys the page and its list.
    second_name = reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, 1, 0));
    char display[256];
    SendMessageA(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(display));
    second_display = display;
  }
  // Changed while no sheet is open: the page reads the profile when it is built, so a new sheet is
  // needed to see the new name.
  config->SetHostPath(second_name.c_str());
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  EXPECT_EQ(1, SendDlgItemMessageA(sheet.page(), IDC_SERVICE_LIST, CB_GETCURSEL, 0, 0));
  // Calling the save function directly writes the page into the profile without pressing OK, so
  // neither the sheet's other pages nor its closing take part.
  ServicePage_Save(sheet.page(), &profile);
  EXPECT_EQ(second_display, config->HostName);
  EXPECT_EQ(second_name, config->HostPath);
}

TEST_F(MonitorPagesTest, WizardPresetsServiceRecoveryAndWarnsOfOpenTrapRecovery) {
  vxtest::MessageBoxCatcher boxes;
  {
    AlertProfile profile;
    MonitorConfig* config = profile.GetMonitorConfig();
    Sheet sheet(&profile, true);
    ToMonitorPage(sheet, MT_NT_SERVICE);
    // No notification follows this selection, so the page has to read the list itself when Next is
    // pressed.
    SendDlgItemMessageA(sheet.page(), IDC_SERVICE_LIST, CB_SETCURSEL, 1, 0);
    sheet.press(PSBTN_NEXT);
    ASSERT_EQ(kWizAudio, sheet.index());
    ASSERT_TRUE(config->HostPath[0]);
    sheet.turn(kWizRecovery);
    // This must hold before the cast below, because static_cast does not check that the step
    // really is a service recovery.
    ASSERT_EQ(RECOVER_RESTART_SERVICE, config->Recovery->slots[0].kind);
    auto* step = static_cast<ServiceRecoveryAction*>(config->Recovery->slots[0].step.get());
    // The preset takes over the service name from HostPath, not the display name.
    EXPECT_STREQ(config->HostPath, step->RecoverServiceName);
  }
  AlertProfile profile;
  // A reboot in the first slot gives the profile a recovery action that a trap could set off. The
  // trap page is then left without an address filter, which together brings the warning at Finish.
  profile.GetMonitorConfig()->Recovery->SetSlot(0, RECOVER_REBOOT);
  Sheet sheet(&profile, true);
  ToMonitorPage(sheet, MT_SNMP_TRAP);
  sheet.press(PSBTN_NEXT);
  sheet.turn(kWizRecovery);
  // Boxes from earlier pages are dropped, so the count below covers Finish alone.
  boxes.clear();
  sheet.press(PSBTN_FINISH);
  EXPECT_TRUE(profile.GetApplied());
  ASSERT_EQ(1u, boxes.boxes().size());
  // rfind with position 0 tests for a beginning, so the rest of the message can change without
  // breaking the test.
  EXPECT_EQ(0u, boxes.boxes()[0].text.rfind("Any computer can send the traps", 0));
}

// ---- NT event --------------------------------------------------------------------

class EventSources {
 public:
  // Registers one source name under two logs and another under Application alone, so a test can
  // tell equal names of different logs apart. The keys lie under HKEY_LOCAL_MACHINE, which takes
  // administrator rights to write. A key that already exists is simply opened.
  EventSources() {
    for (const char* log : {"Application", "System"}) Create(log, "VxPagesSource");
    Create("Application", "VxPagesOther");
  }
  // Takes away exactly the three keys made above. They have no subkeys, and RegDeleteKeyA would
  // refuse a key that has some.
  ~EventSources() {
    for (const char* log : {"Application", "System"}) Delete(log, "VxPagesSource");
    Delete("Application", "VxPagesOther");
  }

 private:
  static std::string Key(const char* log, const char* name) {
    return std::string("SYSTEM\\CurrentControlSet\\Services\\EventLog\\") + log + "\\" + name;
  }
  static void Create(const char* log, const char* name) {
    HKEY key;
    // A failure is not reported here. It shows later, when the test cannot find the source's row.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, Key(log, name).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
      RegCloseKey(key);
  }
  static void Delete(const char* log, const char* name) { RegDeleteKeyA(HKEY_LOCAL_MACHINE, Key(log, name).c_str()); }
};

TEST_F(MonitorPagesTest, EventSourcesTickAndSavePerLog) {
  // Declared before the sheet, so the keys exist when the page fills its list and are removed
  // after the sheet is gone.
  EventSources registered;
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  MonitorConfig* config = profile.GetMonitorConfig();
  config->EventAllSources = false;
  Sheet sheet(&profile, true);
  ToMonitorPage(sheet, MT_NT_EVENT);
  HWND page = sheet.page();
  HWND sources = GetDlgItem(page, IDC_EVENT_SOURCES), types = GetDlgItem(page, IDC_EVENT_TYPES);
  // A new profile: all five types, no source.
  ASSERT_EQ(5, Rows(types));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Ticked(types, i));
  int all = RowOf(sources, " All Sources"), app = RowOf(sources, "VxPagesSource");
  // The same name is listed once for each log. The search goes on below the Application row and
  // finds the one for System.
  int sys = RowOf(sources, "VxPagesSource", app);
  ASSERT_EQ(0, all);
  // This also catches a missing row: a failed search gives -1, and then `sys` cannot be greater
  // than `app`.
  ASSERT_GT(sys, app);
  for (int i = 0; i < Rows(sources); ++i) EXPECT_FALSE(Ticked(sources, i));

  // All Sources ticks every row; unticking one unticks All Sources.
  ClickBox(page, sources, all);
  for (int i = 0; i < Rows(sources); ++i) EXPECT_TRUE(Ticked(sources, i)) << RowText(sources, i);
  int other = RowOf(sources, "VxPagesOther");
  ClickBox(page, sources, other);
  EXPECT_FALSE(Ticked(sources, all));
  EXPECT_FALSE(Ticked(sources, other));
  // With one row unticked, All Sources itself is unticked, so a click on it ticks everything. The
  // next click finds it ticked and clears everything.
  ClickBox(page, sources, all);  // ticks all again
  ClickBox(page, sources, all);  // unticks all
  for (int i = 0; i < Rows(sources); ++i) EXPECT_FALSE(Ticked(sources, i));
  // Ticks the same name in both logs and leaves VxPagesOther alone. On saving, each row must go to
  // the list of its own log, not into one common list.
  ClickBox(page, sources, app);
  ClickBox(page, sources, sys);
  // Types: Error and Warning only.
  for (int i = 0; i < Rows(types); ++i) {
    std::string t = RowText(types, i);
    if (t != "Error" && t != "Warning") ClickBox(page, types, i);
  }

  // The filters dialog, confirmed for the first time, creates the filter.
  DialogAnswer filters("Advanced Event Filters", [](HWND dialog) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILTER_ENABLE, BN_CLICKED), 0);
    // CheckDlgButton changes the box silently, so the click sent after it is what lets the dialog
    // react to the ticked state.
    CheckDlgButton(dialog, IDC_FILTER_ENABLE, BST_CHECKED);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILTER_ENABLE, BN_CLICKED), 0);
    // Only the text is filled in. The field and the operator expected further down, description
    // and contains, are therefore the dialog's own presets.
    SetDlgItemTextA(dialog, IDC_FILTER_TEXT1, "disk");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  // Returns after the filters dialog has closed, so Next is pressed with the filter already
  // confirmed.
  sheet.click(IDC_EVENT_FILTERS);
  sheet.press(PSBTN_NEXT);
  EXPECT_EQ(kWizAudio, sheet.index());
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(config->EventAllSources);
  EXPECT_EQ(StringList{"VxPagesSource"}, config->AppSources);
  EXPECT_EQ(StringList{"VxPagesSource"}, config->SysSources);
  EXPECT_TRUE(config->SecSources.empty());
  // The ticked types are stored as a bit mask in PortID: Error is 1 and Warning is 2, so the value
  // is 3.
  EXPECT_EQ(EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE, config->PortID);
  EXPECT_STREQ("NT EventLog", config->HostName);
  ASSERT_TRUE(config->EventFilter);
  EXPECT_EQ(1, config->EventFilter->Enabled);
  EXPECT_EQ(kFieldDescription, config->EventFilter->DataField1);
  EXPECT_EQ(kOpContains, config->EventFilter->StrOp1);
  EXPECT_STREQ("disk", config->EventFilter->Param1);
  // The profile file keeps them as the event monitor reads them.
  std::string file = folder_.path() + "\\lert0000.amp";
  ASSERT_TRUE(config->Write(file.c_str()));
  // A second object reads the file back, so the comparisons test what was written and not what is
  // still in memory.
  MonitorConfig stored(file.c_str());
  ASSERT_TRUE(stored.Read());
  EXPECT_EQ(config->AppSources, stored.AppSources);
  EXPECT_EQ(config->SysSources, stored.SysSources);
  EXPECT_EQ(config->PortID, stored.PortID);
  ASSERT_TRUE(stored.EventFilter);
  EXPECT_STREQ("disk", stored.EventFilter->Param1);
  EXPECT_EQ(1, stored.EventFilter->Enabled);
}

TEST_F(MonitorPagesTest, EventFiltersStoredDisabledWhenLeftOff) {
  AlertProfile profile;
  DialogAnswer ok("Advanced Event Filters", [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
  // Runs the dialog without its page; the profile reaches it through the last parameter. OK
  // returns 1 and creates the filter even though the enable box was not touched, but leaves it
  // switched off.
  EXPECT_EQ(1, DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_EVENT_FILTERS), nullptr,
                               EventFiltersDlg, reinterpret_cast<LPARAM>(&profile)));
  ASSERT_TRUE(profile.GetMonitorConfig()->EventFilter);
  EXPECT_EQ(0, profile.GetMonitorConfig()->EventFilter->Enabled);
}

// ---- SNMP trap ------------------------------------------------------------------

std::string ListLine(HWND list, int line) {
  char text[256] = "";
  // LB_GETTEXT is not told the size of the buffer, so the lines must stay below 256 characters.
  // For a line that does not exist the text stays empty.
  SendMessageA(list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text));
  return text;
}
int ListCount(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

// Adds a trap type through the dialog: the type's line and the specific
// code typed.
void AddTrapType(Sheet& sheet, int type, const char* specific = "") {
  DialogAnswer answer("Select a Trap Type", [type, specific](HWND dialog) {
    SendDlgItemMessageA(dialog, IDC_TRAP_TYPE_LIST, CB_SETCURSEL, type, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_TRAP_TYPE_LIST, CBN_SELCHANGE), 0);
    SetDlgItemTextA(dialog, IDC_TRAP_SPECIFIC, specific);
    OkOrCancel(dialog);
  });
  // The answer is already waiting when this opens the dialog. Its destructor then joins the thread
  // before the caller looks at the list.
  sheet.click(IDC_TRAP_TYPE_ADD);
}

// Works like AddTrapType. A refused address ends in a cancel, so the list keeps its lines.
void AddAddress(Sheet& sheet, const char* address) {
  DialogAnswer answer("Enter an IP Address", [address](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_IP_ADDRESS, address);
    OkOrCancel(dialog);
  });
  sheet.click(IDC_TRAP_ADDRESS_ADD);
}

TEST_F(MonitorPagesTest, TrapTypesAndAddressesRefuseDuplicatesAndBadForms) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  profile.SetDescription("Traps");
  MonitorConfig* config = profile.GetMonitorConfig();
  config->SetMonitorType(MT_SNMP_TRAP);
  config->EnableSNMPTrapOIDFilter = true;
  // A type is stored as "s" and its number. The page must show both entries and keep them on
  // saving, including the number it has no name for.
  config->TrapTypes = {"s4", "s9"};  // s9: an edited file
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  HWND types = GetDlgItem(sheet.page(), IDC_TRAP_TYPES), addresses = GetDlgItem(sheet.page(), IDC_TRAP_ADDRESSES);
  EXPECT_EQ("Message Failed Authentication (type=4)", ListLine(types, 0));
  EXPECT_EQ("Unknown (type=9)", ListLine(types, 1));
  EXPECT_FALSE(IsWindowEnabled(addresses));

  // The steps build on each other and on s4 from the profile, so their order matters. Codes are
  // compared as numbers: "012" is added as 12, and "12" is then a duplicate. An empty code is
  // refused, while "abc" is taken and stored as 0. Type 4 is refused because the profile brought
  // it.
  struct Step {
    int type;
    const char* specific;
    const char* refusal;  // null: a new line
  } steps[] = {
      {2, "", nullptr},
      {2, "", "You have specified a trap type that has already been selected."},
      {6, "012", nullptr},
      {6, "12", "You have specified a trap type that has already been selected."},
      {6, "", "Enter a Enterprise Trap Specific ID"},
      {6, "abc", nullptr},
      {4, "", "You have specified a trap type that has already been selected."},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.type) + ":" + step.specific);
    boxes.clear();
    int before = ListCount(types);
    AddTrapType(sheet, step.type, step.specific);
    EXPECT_EQ(before + (step.refusal ? 0 : 1), ListCount(types));
    if (step.refusal) {
      ASSERT_EQ(1u, boxes.boxes().size());
      EXPECT_EQ(step.refusal, boxes.boxes()[0].text);
    }
  }
  EXPECT_EQ("Enterprise Specific (type=6, spec=12)", ListLine(types, 3));

  sheet.click(IDC_TRAP_SOME_ADDRESSES);
  EXPECT_TRUE(IsWindowEnabled(addresses));
  // With the filter on but no address in the list there is nothing to remove, so the button stays
  // disabled.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet.page(), IDC_TRAP_ADDRESS_REMOVE)));
  struct AddressStep {
    const char* text;
    const char* refusal;
  } address_steps[] = {
      {"192.0.2.7", nullptr},
      {"192.0.2.7", "You have specified an address that has already been selected"},
      {"255.255.255.255", "Enter a Valid IP Address"},
      {"printer.example.com", "Enter a Valid IP Address"},
      {"10.1", nullptr},
  };
  for (const AddressStep& step : address_steps) {
    SCOPED_TRACE(step.text);
    boxes.clear();
    int before = ListCount(addresses);
    AddAddress(sheet, step.text);
    EXPECT_EQ(before + (step.refusal ? 0 : 1), ListCount(addresses));
    if (step.refusal) {
      ASSERT_EQ(1u, boxes.boxes().size());
      EXPECT_EQ(step.refusal, boxes.boxes()[0].text);
    }
  }
  // Removing the last line selects the one above it.
  SendMessageA(addresses, LB_SETCURSEL, 1, 0);
  sheet.click(IDC_TRAP_ADDRESS_REMOVE);
  EXPECT_EQ(0, SendMessageA(addresses, LB_GETCURSEL, 0, 0));
  sheet.click(IDC_TRAP_ADDRESS_REMOVE);
  EXPECT_EQ(0, ListCount(addresses));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet.page(), IDC_TRAP_ADDRESS_REMOVE)));
  AddAddress(sheet, "192.0.2.9");

  SnmpTrapPage_Save(sheet.page(), &profile);
  // The profile's own entries come first, then the added ones in the order they were accepted. An
  // enterprise type carries its code after a colon, and "abc" has become 0.
  EXPECT_EQ((StringList{"s4", "s9", "s2", "s6:12", "s6:0"}), config->TrapTypes);
  EXPECT_EQ(StringList{"192.0.2.9"}, config->TrapAddresses);
  EXPECT_TRUE(config->EnableSNMPTrapIPFilter);
  EXPECT_STREQ("SNMP Trap Monitor", config->HostPath);
}

TEST_F(MonitorPagesTest, TrapRecoveryWithoutAddressFilterWarnsButSaves) {
  constexpr char kWarningStart[] = "Any computer can send the traps";
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "open");
    vxtest::MessageBoxCatcher boxes;
    AlertProfile profile;
    profile.SetDescription("Traps");
    MonitorConfig* config = profile.GetMonitorConfig();
    config->SetMonitorType(MT_SNMP_TRAP);
    config->Recovery->SetSlot(0, RECOVER_REBOOT);
    // An address filter that names a sender is the one difference between the two runs. With it no
    // warning is due; without it exactly one is.
    if (filtered) {
      config->EnableSNMPTrapIPFilter = true;
      config->TrapAddresses = {"192.0.2.1"};
    }
    Sheet sheet(&profile, false);
    sheet.turn(kEditMonitor);
    boxes.clear();
    sheet.press(PSBTN_OK);
    EXPECT_TRUE(profile.GetApplied());
    size_t warnings = 0;
    // Counts only boxes that begin with the warning, each adding 1, so some other box does not
    // disturb the result.
    for (const auto& box : boxes.boxes()) warnings += box.text.rfind(kWarningStart, 0) == 0;
    EXPECT_EQ(filtered ? 0u : 1u, warnings);
  }
}

// ---- Windows System -------------------------------------------------------------

TEST_F(MonitorPagesTest, ComputerLoginClearedKeepsAccountAndLimits) {
  AlertProfile profile;
  profile.SetDescription("Server");
  MonitorConfig* config = profile.GetMonitorConfig();
  config->SetMonitorType(MT_WINDOWS_SYSTEM);
  config->SetHostName("\\\\SRV");
  config->SetUserName("ops");
  config->SetPassword("secret");
  // For this monitor type PortID is the switch of the log-on test, 1 for on and 0 for off. For NT
  // events the same field holds the mask of event types.
  config->PortID = 1;
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  HWND page = sheet.page();
  EXPECT_EQ(80, SendDlgItemMessageA(page, IDC_HOST, EM_GETLIMITTEXT, 0, 0));
  EXPECT_EQ(40, SendDlgItemMessageA(page, IDC_LOGIN_USER, EM_GETLIMITTEXT, 0, 0));
  EXPECT_EQ(30, SendDlgItemMessageA(page, IDC_LOGIN_PASSWORD, EM_GETLIMITTEXT, 0, 0));
  EXPECT_EQ("", sheet.text(IDC_LOGIN_PASSWORD));  // never shown
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_LOGIN_USER)));
  sheet.check(IDC_LOGIN_CHECK, false);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_LOGIN_PASSWORD)));
  // The password field is empty on the page, because a stored password is not shown. Saving must
  // therefore not write that empty text over the stored password.
  WindowsSystemPage_Save(page, &profile);
  EXPECT_EQ(0, config->PortID);
  EXPECT_STREQ("ops", config->UserName);
  EXPECT_STREQ("secret", config->Password);
  // The select dialog finds no network here; cancelling keeps the name.
  DialogAnswer cancel("Select a Computer", [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
  sheet.click(IDC_SYSTEM_SELECT);
  EXPECT_EQ("\\\\SRV", sheet.text(IDC_HOST));
}

// Tab walks the page top to bottom and wraps; the account fields are
// skipped while the log-on test is off.
TEST_F(MonitorPagesTest, ComputerPageTabOrder) {
  AlertProfile profile;
  profile.SetDescription("Server");
  MonitorConfig* config = profile.GetMonitorConfig();
  config->SetMonitorType(MT_WINDOWS_SYSTEM);
  config->SetHostName("\\\\SRV");
  config->PortID = 1;
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  HWND page = sheet.page();
  // Follows the tab order from the host field until it comes back there, with the host as the last
  // entry. The 12 steps are a stop in case the order does not lead back. GetNextDlgTabItem passes
  // over disabled controls, which is how the account fields drop out.
  auto walk = [&](bool backwards) {
    std::vector<int> ids;
    HWND at = GetDlgItem(page, IDC_HOST);
    for (int i = 0; i < 12; ++i) {
      at = GetNextDlgTabItem(page, at, backwards ? TRUE : FALSE);
      ids.push_back(GetDlgCtrlID(at));
      if (at == GetDlgItem(page, IDC_HOST)) break;
    }
    return ids;
  };
  const std::vector<int> with_login = {IDC_SYSTEM_SELECT, IDC_LOGIN_CHECK, IDC_LOGIN_USER, IDC_LOGIN_PASSWORD,
                                       IDC_POLL_VALUE,    IDC_POLL_UNIT,   IDC_FAIL_VALUE, IDC_FAIL_UNIT,
                                       IDC_UP_ALARM,      IDC_HOST};
  EXPECT_EQ(with_login, walk(false));
  // Backwards the same controls come in reverse, but the walk still ends at the host. So the host
  // is skipped at the front with rbegin() + 1 and added at the end: the list runs from
  // IDC_UP_ALARM to IDC_SYSTEM_SELECT, then IDC_HOST.
  std::vector<int> backwards(with_login.rbegin() + 1, with_login.rend());
  backwards.push_back(IDC_HOST);
  EXPECT_EQ(backwards, walk(true));
  // Switching the log-on test off disables user and password, so the ten stops become eight.
  sheet.check(IDC_LOGIN_CHECK, false);
  const std::vector<int> without_login = {IDC_SYSTEM_SELECT, IDC_LOGIN_CHECK, IDC_POLL_VALUE, IDC_POLL_UNIT,
                                          IDC_FAIL_VALUE,    IDC_FAIL_UNIT,   IDC_UP_ALARM,   IDC_HOST};
  EXPECT_EQ(without_login, walk(false));
}

// ---- File and Log File ----------------------------------------------------------

TEST_F(MonitorPagesTest, FileLocationShownAndStored) {
  struct Case {
    const char* stored;
    const char* scheme;
    const char* shown;
    const char* saved;
    bool login_button;
  } cases[] = {
      {"HTTP://www.example.com/status.txt", "http://", "www.example.com/status.txt",
       "http://www.example.com/status.txt", true},
      {"\\\\files\\logs\\a.log", "file:///", "\\\\files\\logs\\a.log", "\\\\files\\logs\\a.log", false},
      {"ftp://192.0.2.4/pub/a.txt", "ftp://", "192.0.2.4/pub/a.txt", "ftp://192.0.2.4/pub/a.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    AlertProfile profile;
    profile.SetDescription("File");
    MonitorConfig* config = profile.GetMonitorConfig();
    config->SetMonitorType(MT_FILE);
    config->SetHostName(c.stored);
    // 7 sets three bits: 1 for a changed file, 2 for an unreachable one, and 4, which has no box
    // on this page. Clearing both boxes must leave 7 - 1 - 2 = 4.
    config->FileMonitorFlags = 7;
    Sheet sheet(&profile, false);
    sheet.turn(kEditMonitor);
    EXPECT_EQ(c.scheme, sheet.text(IDC_FILE_SCHEME));
    EXPECT_EQ(c.shown, sheet.text(IDC_FILE_PATH));
    EXPECT_EQ(c.login_button, sheet.visible(IDC_FILE_LOGIN));
    EXPECT_EQ(!c.login_button, sheet.visible(IDC_FILE_BROWSE));
    sheet.check(IDC_FILE_CHANGED, false);
    sheet.check(IDC_FILE_UNREACHABLE, false);
    FilePage_Save(sheet.page(), &profile, FileLogin{});
    EXPECT_STREQ(c.saved, config->HostName);
    EXPECT_EQ(4u, config->FileMonitorFlags);  // the probe's bit stays
  }
  // Switching the scheme swaps Browse for Login and stores the scheme.
  AlertProfile profile;
  profile.GetMonitorConfig()->SetMonitorType(MT_FILE);
  profile.SetDescription("File");
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  sheet.set(IDC_FILE_PATH, "192.0.2.4/a.txt");
  // Setting the combo box alone would not swap the buttons; choose_text also sends the
  // notification on which the page reacts.
  sheet.choose_text(IDC_FILE_SCHEME, "ftp://");
  EXPECT_TRUE(sheet.visible(IDC_FILE_LOGIN));
  EXPECT_FALSE(sheet.visible(IDC_FILE_BROWSE));
  FilePage_Save(sheet.page(), &profile, FileLogin{});
  EXPECT_STREQ("ftp://192.0.2.4/a.txt", profile.GetMonitorConfig()->HostName);
}

TEST_F(MonitorPagesTest, FileLoginGoesOnlyToItsServer) {
  AlertProfile profile;
  profile.SetDescription("File");
  MonitorConfig* config = profile.GetMonitorConfig();
  config->SetMonitorType(MT_FILE);
  config->SetHostName("http://www.example.com/a.txt");
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  // The login dialog writes back address, user and password.
  DialogAnswer login("Web Server Login", [](HWND dialog) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDB_LOGIN_BROWSE)));  // no browsing a web server
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDE_LOGIN_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    SetDlgItemTextA(dialog, IDE_LOGIN_USER, "web");
    SetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, "pw");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  sheet.click(IDC_FILE_LOGIN);
  // Apply writes the page into the profile and leaves the sheet open, so the same page can be
  // edited again below.
  sheet.press(PSBTN_APPLYNOW);
  EXPECT_STREQ("http://www.example.com/a.txt", config->HostName);
  EXPECT_STREQ("web", config->UserName);
  EXPECT_STREQ("pw", config->Password);
  // Another server on the same page: the login is not sent there.
  sheet.set(IDC_FILE_PATH, "other.example.com/a.txt");
  sheet.press(PSBTN_APPLYNOW);
  EXPECT_STREQ("http://other.example.com/a.txt", config->HostName);
  EXPECT_STREQ("", config->UserName);
  EXPECT_STREQ("", config->Password);
}

TEST_F(MonitorPagesTest, BrowseStartsInModuleFolderWithDefaultLog) {
  // Created before the dialog opens, because the dialog can start only in a folder that exists.
  CreateDirectoryA((folder_.path() + "\\vxm_alrt").c_str(), nullptr);
  AlertProfile profile;
  profile.SetDescription("Log");
  profile.GetMonitorConfig()->SetMonitorType(MT_LOG_FILE);
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  std::string folder, spec;
  DialogAnswer browse("Select a Log File to Monitor", [&](HWND dialog) {
    // The window can be found before the common dialog has filled in its folder and file name, so
    // the thread waits a little before asking for them.
    Sleep(300);
    char text[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<LPARAM>(text));
    folder = text;
    text[0] = 0;
    SendMessageA(dialog, CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
    spec = text;
    // Posted last: `folder` and `spec` are filled before the dialog can close, so they are ready
    // when the click below returns.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  sheet.click(IDC_FILE_BROWSE);
  EXPECT_EQ(0, lstrcmpiA((folder_.path() + "\\vxm_alrt").c_str(), folder.c_str())) << folder;
  EXPECT_EQ("default.log", spec);
}

// The filters dialog on a profile, driven by `act`; its result.
INT_PTR RunLogFilters(AlertProfile* profile, std::function<void(HWND)> act) {
  // The destructor joins after the dialog has returned, so whatever `act` stored through its
  // references is complete when this function returns.
  DialogAnswer answer("Advance Log File Filters", act);
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LOG_FILE_FILTERS), nullptr,
                         LogFileFiltersDlg, reinterpret_cast<LPARAM>(profile));
}

// Reads the text of edit controls as well as combo boxes. It is called from the answering thread
// while the dialog's thread handles the message.
std::string ComboText(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

TEST_F(MonitorPagesTest, LogFiltersLoadStoreAndRefuse) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  MonitorConfig* config = profile.GetMonitorConfig();
  config->LogFileFilter = 1;
  // The comparison is stored as a bit value; 4 is shown as "equals". The delimiter stays 0, which
  // marks a filter on the whole record and not on one field.
  config->LogFileComparison = 4;
  lstrcpyA(config->FileComparator, "FATAL");
  // A whole-record filter presets the field group.
  std::string delimiter, field, field_op, record_op, record_text;
  RunLogFilters(&profile, [&](HWND d) {
    delimiter = ComboText(d, IDC_LOG_DELIMITER);
    field = ComboText(d, IDC_LOG_FIELD);
    field_op = ComboText(d, IDC_LOG_FIELD_OP);
    record_op = ComboText(d, IDC_LOG_RECORD_OP);
    record_text = ComboText(d, IDC_LOG_RECORD_TEXT);
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ("Semicolon (;)", delimiter);
  EXPECT_EQ("1", field);
  EXPECT_EQ("contains", field_op);
  EXPECT_EQ("equals", record_op);
  EXPECT_EQ("FATAL", record_text);

  // Field numbers outside 1..999 are refused; Cancel then keeps the filter.
  for (const char* bad : {"0", "1000"}) {
    boxes.clear();
    EXPECT_EQ(0, RunLogFilters(&profile, [bad](HWND d) {
      SendMessageA(d, WM_COMMAND, IDC_LOG_ONE_FIELD, 0);
      SetDlgItemTextA(d, IDC_LOG_FIELD, bad);
      OkOrCancel(d);
    }));
    ASSERT_EQ(1u, boxes.boxes().size());
    EXPECT_EQ("You must enter a field number (1 - 999).", boxes.boxes()[0].text);
    EXPECT_EQ(0u, config->LogFileFieldDelim);
    EXPECT_STREQ("FATAL", config->FileComparator);
  }

  // The up arrow stops at 999; Tab, field 3, "starts with" and a text,
  // then switching the filter off keeps them.
  std::string after_up;
  EXPECT_EQ(1, RunLogFilters(&profile, [&](HWND d) {
    SendMessageA(d, WM_COMMAND, IDC_LOG_ONE_FIELD, 0);
    SetDlgItemTextA(d, IDC_LOG_FIELD, "999");
    NMUPDOWN up{};
    up.hdr.hwndFrom = GetDlgItem(d, IDC_LOG_FIELD_SPIN);
    up.hdr.idFrom = IDC_LOG_FIELD_SPIN;
    up.hdr.code = UDN_DELTAPOS;
    // An up-down control with its default range reports the up arrow as a negative change, so -1
    // asks for the next higher number. At 999 the text must stay as it is.
    up.iDelta = -1;
    SendMessageA(d, WM_NOTIFY, IDC_LOG_FIELD_SPIN, reinterpret_cast<LPARAM>(&up));
    after_up = ComboText(d, IDC_LOG_FIELD);
    SetDlgItemTextA(d, IDC_LOG_FIELD, "3");
    SendDlgItemMessageA(d, IDC_LOG_DELIMITER, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Tab"));
    SendDlgItemMessageA(d, IDC_LOG_FIELD_OP, CB_SETCURSEL, 4, 0);
    SetDlgItemTextA(d, IDC_LOG_FIELD_TEXT, "ERR");
    // Switching the filter off clears LogFileFilter only. The field settings are still stored, so
    // switching it on again later brings them back.
    CheckDlgButton(d, IDC_LOG_FILTER_ENABLE, BST_UNCHECKED);
    PostMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ("999", after_up);
  EXPECT_EQ(0u, config->LogFileFilter);
  // The delimiter is stored as its character code, and 9 is the tab.
  EXPECT_EQ(9u, config->LogFileFieldDelim);
  EXPECT_EQ(3u, config->LogFileField);
  EXPECT_EQ(16u, config->LogFileComparison);
  EXPECT_STREQ("ERR", config->FileComparator);
}

TEST_F(MonitorPagesTest, LogFileProfileFromTheWizardFiltersItsField) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  MonitorConfig* config = profile.GetMonitorConfig();
  Sheet sheet(&profile, true);
  ToMonitorPage(sheet, MT_LOG_FILE);
  std::string log = folder_.write("app.log", "");
  sheet.set(IDC_FILE_PATH, log);
  DialogAnswer filters("Advance Log File Filters", [](HWND d) {
    CheckDlgButton(d, IDC_LOG_FILTER_ENABLE, BST_CHECKED);
    SendMessageA(d, WM_COMMAND, IDC_LOG_ONE_FIELD, 0);
    // Delimiter and operator are left at their presets, semicolon and contains, so the filter
    // reads: the third field contains "down".
    SetDlgItemTextA(d, IDC_LOG_FIELD, "3");
    SetDlgItemTextA(d, IDC_LOG_FIELD_TEXT, "down");
    PostMessageA(d, WM_COMMAND, IDOK, 0);
  });
  sheet.click(IDC_LOG_FILTERS);
  sheet.press(PSBTN_NEXT);
  ASSERT_EQ(kWizAudio, sheet.index());
  // What the page stored, through the profile file, as the probe reads it.
  std::string file = folder_.path() + "\\lert0000.amp";
  ASSERT_TRUE(config->Write(file.c_str()));
  MonitorConfig stored(file.c_str());
  ASSERT_TRUE(stored.Read());
  EXPECT_STREQ(log.c_str(), stored.HostName);
  // Of the two low bits a log file keeps 2, for unreachable, and not 1, for changed.
  EXPECT_EQ(2u, stored.FileMonitorFlags & 3);
  // Fields count from 1, so the third is "link DOWN", which matches because case is ignored. In
  // the second line "down" stands in field 2 while field 3 is "link up", so there is no match.
  EXPECT_TRUE(LogLineMatches(stored, "09:00;router;link DOWN;eth0\n"));
  EXPECT_FALSE(LogLineMatches(stored, "09:00;down;link up;eth0\n"));
}

TEST_F(MonitorPagesTest, LogFilePageClearsTheChangeFlag) {
  AlertProfile profile;
  profile.SetDescription("Log");
  MonitorConfig* config = profile.GetMonitorConfig();
  config->SetMonitorType(MT_LOG_FILE);
  config->SetHostName("c:\\logs\\app.log");
  config->FileMonitorFlags = 7;  // left by a File profile
  Sheet sheet(&profile, false);
  sheet.turn(kEditMonitor);
  LogFilePage_Save(sheet.page(), &profile, FileLogin{});
  // 7 loses the bit for a changed file and becomes 6. The other two bits pass through the save
  // untouched.
  EXPECT_EQ(6u, config->FileMonitorFlags);
}

// ---- Screenshots ----------------------------------------------------------------

TEST_F(MonitorPagesTest, Screenshots) {
  EventSources registered;
  vxtest::MessageBoxCatcher boxes;
  // One picture of each monitor page. `fill` gives the profile something to show and runs before
  // the sheet is built, because the page reads the profile when it opens.
  struct Shot {
    int type;
    const char* name;
    std::function<void(MonitorConfig*)> fill;
  } shots[] = {
      {MT_NT_SERVICE, "nt_service", [](MonitorConfig*) {}},
      {MT_NT_EVENT, "nt_event", [](MonitorConfig* c) { c->EventAllSources = false; c->AppSources = {"VxPagesSource"}; c->PortID = 3; }},
      {MT_SNMP_TRAP, "snmp_trap",
       [](MonitorConfig* c) {
         c->EnableSNMPTrapOIDFilter = c->EnableSNMPTrapIPFilter = true;
         c->TrapTypes = {"s2", "s6:5"};
         c->TrapAddresses = {"192.0.2.7"};
       }},
      {MT_WINDOWS_SYSTEM, "windows_system", [](MonitorConfig* c) { c->SetHostName("\\\\SERVER"); c->PortID = 1; c->SetUserName("ops"); }},
      {MT_NETWARE_SERVER, "netware_server", [](MonitorConfig* c) { c->SetHostName("FS1"); }},
      {MT_FILE, "file", [](MonitorConfig* c) { c->SetHostName("ftp://192.0.2.4/pub/status.txt"); c->FileMonitorFlags = 3; }},
      {MT_LOG_FILE, "log_file", [](MonitorConfig* c) { c->SetHostName("c:\\logs\\app.log"); }},
  };
  for (const Shot& shot : shots) {
    AlertProfile profile;
    profile.SetDescription("Shown");
    MonitorConfig* config = profile.GetMonitorConfig();
    config->SetMonitorType(shot.type);
    shot.fill(config);
    Sheet sheet(&profile, false);
    sheet.turn(kEditMonitor);
    // The one check of this test: the picture was written. How it looks is left to a person.
    EXPECT_FALSE(vxtest::take_screenshot(std::string("alert_monitor_page_") + shot.name).empty());
  }
  AlertProfile profile;
  MonitorConfig* config = profile.GetMonitorConfig();
  config->LogFileFilter = 1;
  config->LogFileFieldDelim = ';';
  config->LogFileField = 3;
  config->LogFileComparison = 1;
  lstrcpyA(config->FileComparator, "ERROR");
  config->EventFilter = std::make_unique<EventLogFilter>();
  config->EventFilter->Enabled = 1;
  config->EventFilter->DataField1 = kFieldDescription;
  lstrcpyA(config->EventFilter->Param1, "disk full");
  TrapEntryRecord record{};
  vxrep::LoginInfo login{};
  login.kind = vxrep::LoginInfo::kLoginWeb;
  lstrcpyA(login.user, "web");
  // `data` goes to the dialog as its parameter without a type, so each entry must pair the
  // procedure with the object it expects: the profile for the filter dialogs, the trap record for
  // the two entry dialogs.
  struct DialogShot {
    int id;
    DLGPROC proc;
    const char* caption;
    const char* name;
    void* data;
  } dialogs[] = {
      {IDD_EVENT_FILTERS, EventFiltersDlg, "Advanced Event Filters", "event_filters", &profile},
      {IDD_SELECT_TRAP_TYPE, SelectTrapTypeDlg, "Select a Trap Type", "select_trap_type", &record},
      {IDD_ENTER_IP_ADDRESS, EnterIpAddressDlg, "Enter an IP Address", "enter_ip_address", &record},
      {IDD_LOG_FILE_FILTERS, LogFileFiltersDlg, "Advance Log File Filters", "log_file_filters", &profile},
  };
  for (const DialogShot& shot : dialogs) {
    std::string name = std::string("alert_monitor_dialog_") + shot.name;
    DialogAnswer answer(shot.caption, [name](HWND dialog) {
      // The dialog can be found before its controls are painted, so the picture waits a moment.
      Sleep(300);
      vxtest::take_screenshot(name);
      // Cancelling stores nothing, so the next dialog starts from the same profile and record.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(shot.id), nullptr, shot.proc,
                    reinterpret_cast<LPARAM>(shot.data));
  }
  // This dialog is opened through its own function and not from a template and procedure here, so
  // it stands outside the table.
  DialogAnswer answer("Web Server Login", [](HWND dialog) {
    Sleep(300);
    vxtest::take_screenshot("alert_monitor_dialog_server_login");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  vxrep::ReportModule module{};
  module.instance = GetModuleHandleA(nullptr);
  vxrep::RunServerLoginDialog(module, nullptr, &login);
}

}  // namespace
