// The web-log options sheet as the user meets it: the module loaded through
// the host's loader from a copy of the product, inside the program's real
// Options frame, driven from a second thread with the messages a user's
// clicks send. What the pages and list editors wrote is read back from the
// module INI, through the engine and through a report.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "general_options.h"
#include "host_state.h"
#include "log_ids.h"
#include "modules.h"
#include "options_frame.h"
#include "panel_state.h"
#include "quillan.h"
#include "site_profiles.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

// Sheet positions with every page present.
enum Position { kFileTypes, kDomains, kGeneral, kOffice, kCookies, kLogCache, kRealtime, kOdbc, kLanguage };

// Reads up to 511 characters of a caption or control text; a null window gives an empty string.
// For a window of this process on another thread this sends a message, so the thread that owns the
// window must be handling messages for the call to return.
std::string Text(HWND window) {
  char text[512] = "";
  if (window) GetWindowTextA(window, text, sizeof text);
  return text;
}

// Walks the top-level windows until one matches; the callback gets its wanted caption and its
// result slot through the LPARAM. The caption must match exactly, and null comes back when nothing
// does.
HWND FindDialog(const std::string& caption) {
  struct Search {
    std::string caption;
    HWND found = nullptr;
  } search{caption};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // TRUE means go on searching. The process check keeps another program's window with the
        // same caption from being taken, and the visibility check passes over dialogs that exist
        // but are not shown yet.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || Text(w) != s->caption) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls up to 500 times, 20 ms apart, so about ten seconds before it gives up with null. Callers
// must test the result, because a dialog opened by a posted click appears some time after the
// click.
HWND WaitDialog(const std::string& caption) {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindDialog(caption)) return w;
    Sleep(20);
  }
  return nullptr;
}

// Posted, not sent: a handler that opens a modal dialog does not return until that dialog closes,
// and a sent message would hold the driver thread for as long. The caller therefore has to wait
// for the effect itself, with WaitDialog, WaitFor or Gone.
void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// A click that opens nothing modal, done when it returns.
void ClickNow(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// A control that does not exist answers 0, which reads as unchecked.
bool Checked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
std::string Field(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
bool Gone(HWND window) { return vxtest::wait_window_gone(window, 5000); }

int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
std::string Cell(HWND list, int row, int column = 0) { return vxtest::list_view_text(list, row, column); }
// Compares the first column and returns -1 when no row has the text. Make sure the row exists
// before handing the result to SelectRow, since a list view takes index -1 to mean every row.
int FindRow(HWND list, const std::string& text) {
  for (int row = 0; row < Rows(list); ++row)
    if (Cell(list, row) == text) return row;
  return -1;
}
// Adds the row to the selection; with `only` it first clears the rest. Index -1 addresses all
// rows, and a zero state under the LVIS_SELECTED mask unselects them. Several rows are selected by
// one call with `only` followed by calls without it.
void SelectRow(HWND list, int row, bool only = false) {
  LVITEMA item = {};
  if (only) {
    item.stateMask = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  }
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// Tries the condition up to 250 times, 20 ms apart, so about five seconds. It is meant for the
// driver thread, whose posted clicks are handled on the frame's thread at a later moment.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    Sleep(20);
  }
  return false;
}

// The window belongs to another thread, so the picture must wait for its painting. Each WM_NULL
// returns once that thread has answered it, and the five pauses of 30 ms give later repaints time
// to finish before the screen is taken.
void Shot(HWND window, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (int i = 0; i < 5; ++i) SendMessageA(window, WM_NULL, 0, 0), Sleep(30);
  vxtest::take_screenshot(name);
}

// Leaves the enclosing function with false and puts the text of the failed condition in `why`. It
// fits only where a `why` pointer is in scope and the function returns bool, as the Steps lambdas
// do; gtest's ASSERT macros need a void function.
#define STEP(condition)                \
  if (!(condition)) {                  \
    *why = "step failed: " #condition; \
    return false;                      \
  }

using Steps = std::function<bool(HWND sheet, std::string* why)>;

// Fixture around one copy of the product, one set of loaded modules and one engine, all shared by
// the whole suite. The INI files in the folder outlive a test, so what one test or its sheet
// writes is still there for the next; a test has to set or remove the keys its expectations rest
// on.
class OptionsSheet : public ::testing::Test {
 protected:
  // The order matters: the product is copied before anything is loaded from it, and the program
  // folder and language resources are set before the modules load. Nothing is asserted here; a
  // load that fails leaves its pointer null, and SetUp then fails every test.
  static void SetUpTestSuite() {
    InitCommonControls();
    // Catches message boxes raised while the modules load. It is deleted at the end of this
    // function, before the tests make catchers of their own.
    auto* start_boxes = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    // Memorized reports for the real-time page to offer.
    folder_->write("vxm_log\\datfiles\\00000001.MSS", "[General]\r\nDescription=Hourly summary\r\n");
    // The page offers the Description, while the INI keeps the file name: choosing "Daily summary"
    // is later expected to be stored as RTTemplate=00000002.MSS. The page's count of two entries
    // also rests on these two files.
    folder_->write("vxm_log\\datfiles\\00000002.MSS", "[General]\r\nDescription=Daily summary\r\n");
    vxh::SetProgramFolderForTest(folder_->path() + "\\");
    base_ = LoadLibraryA(folder_->file("BASE.RSL").c_str());
    vxh::SetLanguageResources(base_, 1033);
    vxh::host().instance = GetModuleHandleA(nullptr);
    vxh::host().profiles.clear();
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_WebLog);
    // GetModuleHandle finds a DLL that is already in the process and does not load it, so this has
    // to follow LoadModules.
    if (HMODULE engine = GetModuleHandleA("Quillan.dll")) engine_ = new logtest::Engine(engine);
    delete start_boxes;
  }
  // Undoes the setup from the top down. The resource handle is withdrawn before its library is
  // freed, and the folder goes last, because Windows does not delete a library file that is still
  // loaded.
  static void TearDownTestSuite() {
    vxh::ShutDownModules();
    delete engine_;
    vxh::SetLanguageResources(nullptr, 0);
    if (base_) FreeLibrary(base_);
    vxh::SetProgramFolderForTest("");
    delete folder_;
  }
  void SetUp() override {
    // These three turn a failed suite setup into a failure of each test, before a null pointer can
    // be used.
    ASSERT_NE(base_, nullptr);
    ASSERT_NE(module_, nullptr);
    ASSERT_NE(engine_, nullptr);
    vxh::panel_state().current_tab_kind = MK_WebLog;
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 20, 20, 900, 700, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }

  static std::string Ini() { return folder_->file("vxm_log\\vxm_log.ini"); }
  static std::string Key(const char* section, const char* key, const std::string& ini = Ini()) {
    char text[1200] = "";
    GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, ini.c_str());
    return text;
  }
  // A null value removes the key, and a null key removes the whole section, as the tests do with
  // "Cookie".
  static void SetKey(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, Ini().c_str());
  }

  // Opens the Options frame on the module's sheet and runs it here while
  // `steps` drive it from another thread; should they fail, the frame is
  // cancelled so the run ends. The driver's complaint, "" when every step
  // ran; *result the frame's end (1 OK, 2 Cancel).
  std::string Run(const Steps& steps, int* result = nullptr) {
    // The frame is created on this thread, so its windows belong here and need this thread's
    // message loop. The driver may click and send, but it is answered only while RunOptionFrame
    // runs below.
    auto frame = vxh::CreateOptionFrame(owner_);
    if (!frame) return "no frame";
    HWND sheet = nullptr;
    for (int i = 0; i < frame->button_count(); ++i)
      if (frame->button(i)->owner_kind == MK_WebLog) sheet = frame->button(i)->page;
    if (!sheet) return "no sheet of the module";
    ShowWindow(frame->GetHwnd(), SW_SHOW);
    // Taken before the driver starts, so that the other thread works with a plain window handle
    // and does not touch the frame object.
    HWND frame_window = frame->GetHwnd();
    // The async policy is required: a deferred task would first run at driver.get(), after the
    // frame has ended, and nothing would be there to end the frame. Capturing by reference is
    // sound because driver.get() waits for the thread before these locals go away.
    auto driver = std::async(std::launch::async, [&] {
      std::string why;
      const bool ok = steps(sheet, &why);
      if (!ok) {
        // Whatever modal dialogs the failed steps left open must close before the frame can. The
        // innermost ones are known by caption and go first. Messages are posted here, so that a
        // dialog that is slow to close cannot stop the driver.
        for (const char* c : {"Add File Type", "Edit File Type"})
          if (HWND w = FindDialog(c)) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
        // Nested dialogs close one level at a time, so the visible dialogs of the frame's thread
        // are cancelled in five rounds, 50 ms apart. "#32770" is the window class Windows gives to
        // standard dialogs.
        for (int i = 0; i < 5; ++i) {
          EnumThreadWindows(GetWindowThreadProcessId(frame_window, nullptr),
                            [](HWND w, LPARAM) -> BOOL {
                              if (vxtest::window_class(w) == "#32770" && IsWindowVisible(w))
                                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                              return TRUE;
                            },
                            0);
          Sleep(50);
        }
        PostMessageA(frame_window, WM_COMMAND, IDCANCEL, 0);
      }
      // An empty string means success to the caller, so steps that fail without a reason are given
      // one here.
      return ok ? std::string() : why.empty() ? std::string("driver failed") : why;
    });
    // Blocks in the frame's message loop until the frame is closed. The steps may still be
    // finishing at that moment; driver.get() joins them and hands over their complaint.
    const int end = vxh::RunOptionFrame(frame.get());
    if (result) *result = end;
    return driver.get();
  }

  // The suite setup creates the folder and the engine wrapper and the teardown deletes them.
  // `module_` is what FindModuleByKind returned; it is not freed here and must not be used after
  // ShutDownModules.
  static vxtest::TempFolder* folder_;
  static HMODULE base_;
  static const vxh::ModuleEntry* module_;
  static logtest::Engine* engine_;
  HWND owner_ = nullptr;
};
vxtest::TempFolder* OptionsSheet::folder_ = nullptr;
HMODULE OptionsSheet::base_ = nullptr;
const vxh::ModuleEntry* OptionsSheet::module_ = nullptr;
logtest::Engine* OptionsSheet::engine_ = nullptr;

// The sheet's page at a position, made current.
HWND ShowPage(HWND sheet, int position) {
  // The page's handle is asked for after the switch, because a property sheet creates a page's
  // window when the page is first shown. A page that was not visited may have no window yet.
  SendMessageA(sheet, PSM_SETCURSEL, position, 0);
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
// Goes from the current page's window to its index, which can be compared with the Position
// values.
int CurrentPosition(HWND sheet) {
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return static_cast<int>(SendMessageA(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
}
// Returns before the sheet has acted on the button. Steps may therefore press OK or Cancel last
// and return while the frame is still closing.
void PressSheet(HWND sheet, int id) { Click(sheet, id); }

TEST_F(OptionsSheet, EveryPageIsInTheFrameAndShown) {
  vxtest::MessageBoxCatcher boxes;
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    STEP(tabs && SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) == 9);
    // Both arrays are indexed by Position, so a page added or moved in the enum needs the same
    // change here and in the count of 9 above.
    const char* titles[] = {"File Types", "Domains", "General", "MS-Word and Excel", "Cookies", "Log File Cache",
                            "Real-Time", "ODBC", "Report Languages"};
    const char* names[] = {"file_types", "domains", "general", "office", "cookies", "log_cache", "realtime", "odbc",
                           "language"};
    for (int position = kFileTypes; position <= kLanguage; ++position) {
      HWND page = ShowPage(sheet, position);
      STEP(page);
      char title[64] = "";
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = title;
      item.cchTextMax = sizeof title;
      SendMessageA(tabs, TCM_GETITEMA, position, reinterpret_cast<LPARAM>(&item));
      if (std::string(title) != titles[position]) {
        *why = std::string("tab ") + std::to_string(position) + " reads " + title;
        return false;
      }
      Shot(GetAncestor(sheet, GA_ROOT), std::string("log_options_") + names[position]);
    }
    PressSheet(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(why, "");
}

// What each page shows from the INI and what OK writes back.
TEST_F(OptionsSheet, PagesShowTheIniAndOkWritesItBack) {
  vxtest::MessageBoxCatcher boxes;
  // With these keys absent the pages must show their defaults, whatever an earlier test left in
  // the shared INI.
  for (const char* key : {"DNSCacheEntries", "CachedTime", "NoHTMLTitles", "TitleCacheLifespan", "CPUUsage",
                          "AllowBrisklaneODBC", "AllowZAZidiro", "Glossary", "RTTemplate"})
    SetKey("Defaults", key, nullptr);
  SetKey("Defaults", "TitleCacheSize", "300");
  SetKey("Defaults", "FTPDownload", "once");
  SetKey("Defaults", "RTRange", "0");
  SetKey("Cookie", nullptr, nullptr);
  SetKey("Report", "Graph Type", "5");
  const std::string base_ini = folder_->file("VEXLANE.INI");
  WritePrivateProfileStringA("Defaults", "ListRefreshRate", nullptr, base_ini.c_str());
  int end = 0;
  const std::string why = Run(
      [&](HWND sheet, std::string* why) {
        // The page and the INI use different units. The 50 shown for DNS is written as 50000, the
        // session's 30 as 1800 (30 x 60) and the one day of the title cache as 86400 (24 x 60 x
        // 60).
        HWND page = ShowPage(sheet, kGeneral);
        // Absent keys show what the engine and the program use.
        STEP(Field(page, IDE_LOGOPT_DNS) == "50");
        STEP(Field(page, IDE_LOGOPT_REFRESH) == "1");  // 30 seconds
        STEP(Field(page, IDE_LOGOPT_SESSION) == "30");
        STEP(Checked(page, IDX_LOGOPT_TITLES));
        STEP(Checked(page, IDX_LOGOPT_TITLE_CACHE) && Field(page, IDE_LOGOPT_TITLE_CACHE_SIZE) == "300");
        STEP(Field(page, IDE_LOGOPT_TITLE_CACHE_DAYS) == "1");
        STEP(Checked(page, IDR_LOGOPT_GIF));  // a graph type above 1 reads as GIF
        // Unchecking the box sets the size to 0 and disables its field, so OK writes
        // TitleCacheSize=0 in place of the 300 set above.
        ClickNow(page, IDX_LOGOPT_TITLE_CACHE);
        STEP(Field(page, IDE_LOGOPT_TITLE_CACHE_SIZE) == "0" &&
             !IsWindowEnabled(GetDlgItem(page, IDE_LOGOPT_TITLE_CACHE_SIZE)));
        ClickNow(page, IDR_LOGOPT_JPEG);
        // The box says the opposite of its key: it is checked while NoHTMLTitles is absent, and
        // unchecking it makes OK write NoHTMLTitles=1.
        ClickNow(page, IDX_LOGOPT_TITLES);

        page = ShowPage(sheet, kOffice);
        SetDlgItemTextA(page, IDE_LOGOPT_AUTHOR, "Ann Author");
        SetDlgItemTextA(page, IDE_LOGOPT_COMPANY, "Example Works");
        STEP(Checked(page, IDX_LOGOPT_GLOSSARY) && !IsWindowVisible(GetDlgItem(page, IDX_LOGOPT_GLOSSARY)));

        page = ShowPage(sheet, kCookies);
        STEP(Checked(page, IDX_LOGOPT_COOKIES) && Checked(page, IDX_LOGOPT_COOKIES_VALIDATE));
        // Validation depends on cookies being enabled. One click on the first box clears and
        // disables the second, and OK writes both Enable and Validate as 0.
        ClickNow(page, IDX_LOGOPT_COOKIES);
        STEP(!Checked(page, IDX_LOGOPT_COOKIES_VALIDATE) &&
             !IsWindowEnabled(GetDlgItem(page, IDX_LOGOPT_COOKIES_VALIDATE)));

        page = ShowPage(sheet, kLogCache);
        // The value was set as "once" in lower case and still selects its button; OK writes it
        // back as "Once".
        STEP(Checked(page, IDR_LOGOPT_FTP_ONCE) && !Checked(page, IDR_LOGOPT_FTP_ALWAYS));

        page = ShowPage(sheet, kRealtime);
        STEP(SendDlgItemMessageA(page, IDC_RANGE_COMBO, CB_GETCURSEL, 0, 0) == 0);
        // The stored value is not the position in the combo box: RTRange 0 showed as entry 0,
        // while entry 3 is written as 7.
        SendDlgItemMessageA(page, IDC_RANGE_COMBO, CB_SETCURSEL, 3, 0);
        HWND slider = GetDlgItem(page, IDC_LOGOPT_CPU_SLIDER);
        STEP(slider && SendMessageA(slider, 2025, 0, 0) == 100);
        // With CPUUsage absent the slider answered 100; the 40 passed here is what OK is expected
        // to write as CPUUsage.
        SendMessageA(slider, 2024, 40, 0);
        HWND memorized = GetDlgItem(page, IDC_LOGOPT_MEMORIZED);
        STEP(SendMessageA(memorized, CB_GETCOUNT, 0, 0) == 2);
        // CB_SELECTSTRING answers -1 when no entry begins with the text, hence the test for zero
        // or more. It selects without notifying the page, so the page has to read the choice when
        // OK is pressed.
        STEP(SendMessageA(memorized, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("Daily summary")) >= 0);

        page = ShowPage(sheet, kOdbc);
        STEP(!Checked(page, IDX_LOGOPT_ODBC_DATABASES) && !Checked(page, IDX_LOGOPT_ZAZIDIRO));
        ClickNow(page, IDX_LOGOPT_ODBC_DATABASES);
        ClickNow(page, IDX_LOGOPT_ZAZIDIRO);
        PressSheet(sheet, IDOK);
        return true;
      },
      &end);
  // Stops here if a step failed: the frame was then cancelled, and the INI would say nothing about
  // what OK writes.
  ASSERT_EQ(why, "");
  EXPECT_EQ(end, 1);
  EXPECT_TRUE(boxes.boxes().empty());
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } written[] = {
      {"Defaults", "DNSCacheEntries", "50000"}, {"Defaults", "CachedTime", "1800"},
      {"Defaults", "NoHTMLTitles", "1"},        {"Defaults", "TitleCacheSize", "0"},
      {"Defaults", "TitleCacheLifespan", "86400"}, {"Report", "Graph Type", "1"},
      {"Main", "Author", "Ann Author"},         {"Main", "Company", "Example Works"},
      {"Defaults", "Glossary", "1"},            {"Cookie", "Enable", "0"},
      {"Cookie", "Validate", "0"},              {"Defaults", "FTPDownload", "Once"},
      {"Defaults", "RTRange", "7"},             {"Defaults", "CPUUsage", "40"},
      {"Defaults", "RTTemplate", "00000002.MSS"},
      {"Defaults", "AllowBrisklaneODBC", "1"},  {"Defaults", "AllowZAZidiro", "1"},
  };
  for (const auto& w : written) EXPECT_EQ(Key(w.section, w.key), w.expected) << w.key;
  // The refresh rate was left as shown: the program keeps its 30 seconds.
  EXPECT_EQ(Key("Defaults", "ListRefreshRate", base_ini), "<none>");
}

TEST_F(OptionsSheet, DownloadModesSelectTheirButtons) {
  // Case does not matter in the stored value. An unknown word falls back to Always, while an
  // absent key, the null entry, gives Detect. Every run ends in Cancel, so the value set for a
  // case is not written over by the sheet.
  const struct {
    const char* value;
    int button;
  } cases[] = {{"once", IDR_LOGOPT_FTP_ONCE}, {"DETECT", IDR_LOGOPT_FTP_DETECT}, {"Always", IDR_LOGOPT_FTP_ALWAYS},
               {"sometimes", IDR_LOGOPT_FTP_ALWAYS}, {nullptr, IDR_LOGOPT_FTP_DETECT}};
  for (const auto& c : cases) {
    SetKey("Defaults", "FTPDownload", c.value);
    const std::string why = Run([&](HWND sheet, std::string* why) {
      HWND page = ShowPage(sheet, kLogCache);
      STEP(Checked(page, c.button));
      PressSheet(sheet, IDCANCEL);
      return true;
    });
    EXPECT_EQ(why, "") << (c.value ? c.value : "(absent)");
  }
}

// A bad number is put back to its default, said, and keeps the sheet on
// the General page; what came before it stays written, nothing after.
TEST_F(OptionsSheet, ABadNumberKeepsTheSheetOnTheGeneralPage) {
  // The fields are checked and written in turn. In the first case 251 replaces the 7 in the DNS
  // field itself, so nothing is written. In the second, DNS is accepted and 7 is stored as 7000
  // before the session length of 0 is refused.
  const struct {
    int field;
    const char* typed;
    const char* shown;
    std::string message;
    const char* dns_written;
  } cases[] = {
      {IDE_LOGOPT_DNS, "251", "50",
       "Invalid DNS cache size entered.\r\nThe valid range is 1 to 250.\r\nAutomatically resetting to the default "
       "value (50).",
       "<none>"},
      {IDE_LOGOPT_SESSION, "0", "30",
       "Invalid user session length entered.\r\nThe valid range is 1 to 1440.\r\nAutomatically resetting to the "
       "default value (30).",
       "7000"},
  };
  for (const auto& c : cases) {
    for (const char* key : {"DNSCacheEntries", "CachedTime", "NoHTMLTitles", "TitleCacheSize"})
      SetKey("Defaults", key, nullptr);
    SetKey("Cookie", nullptr, nullptr);
    vxtest::MessageBoxCatcher boxes;
    int end = 0;
    const std::string why = Run(
        [&](HWND sheet, std::string* why) {
          // Visiting Cookies first creates that page, so it takes part in OK. Its Enable key
          // staying absent then shows that writing stopped at the General page.
          HWND cookies = ShowPage(sheet, kCookies);
          HWND page = ShowPage(sheet, kGeneral);
          SetDlgItemTextA(page, IDE_LOGOPT_DNS, "7");
          SetDlgItemTextA(page, c.field, c.typed);
          // Leaves General before OK is pressed; being on General afterwards then shows that the
          // sheet went back there by itself.
          ShowPage(sheet, kCookies);
          STEP(cookies);
          PressSheet(sheet, IDOK);
          // OK was posted and its message box has to be answered first, so both signs of the
          // refusal, the default in the field and the current page, are waited for.
          STEP(WaitFor([&] { return Field(page, c.field) == c.shown && CurrentPosition(sheet) == kGeneral; }));
          Shot(GetAncestor(sheet, GA_ROOT), "log_options_general_refused");
          PressSheet(sheet, IDCANCEL);
          return true;
        },
        &end);
    EXPECT_EQ(why, "") << c.typed;
    EXPECT_EQ(end, 2);
    ASSERT_EQ(boxes.boxes().size(), 1u) << c.typed;
    EXPECT_EQ(boxes.boxes()[0].text, c.message);
    EXPECT_EQ(boxes.boxes()[0].caption, "Vexlanes");
    EXPECT_EQ(Key("Defaults", "DNSCacheEntries"), c.dns_written);
    EXPECT_EQ(Key("Defaults", "CachedTime"), "<none>");
    EXPECT_EQ(Key("Defaults", "NoHTMLTitles"), "<none>");
    EXPECT_EQ(Key("Cookie", "Enable"), "<none>");
  }
}

// A spin step is shown only inside the range; a field out of range starts
// again from its default.
TEST_F(OptionsSheet, SpinStepsStayInTheirRange) {
  // Traced: 249 + 1 gives 250; 250 + 1 would leave the range and stays 250; 900 is out of range,
  // so the step starts from the default 50 and shows 51. A refresh of 0 cannot go down, and the
  // unreadable "x" counts as the default 30, which steps to 29.
  const struct {
    int edit, spin;
    const char* typed;
    int delta;
    const char* shown;
  } cases[] = {
      {IDE_LOGOPT_DNS, IDC_LOGOPT_DNS_SPIN, "249", 1, "250"},
      {IDE_LOGOPT_DNS, IDC_LOGOPT_DNS_SPIN, "250", 1, "250"},
      {IDE_LOGOPT_DNS, IDC_LOGOPT_DNS_SPIN, "900", 1, "51"},
      {IDE_LOGOPT_REFRESH, IDC_LOGOPT_REFRESH_SPIN, "0", -1, "0"},
      {IDE_LOGOPT_SESSION, IDC_LOGOPT_SESSION_SPIN, "x", -1, "29"},
  };
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kGeneral);
    for (const auto& c : cases) {
      SetDlgItemTextA(page, c.edit, c.typed);
      // Builds the notice an up-down control sends its parent before it moves. iPos stays 0, so
      // the result has to come from the text in the field. Since the message is sent, the field
      // already shows the outcome when the call returns.
      NMUPDOWN step = {};
      step.hdr.hwndFrom = GetDlgItem(page, c.spin);
      step.hdr.idFrom = static_cast<UINT_PTR>(c.spin);
      step.hdr.code = UDN_DELTAPOS;
      step.iDelta = c.delta;
      SendMessageA(page, WM_NOTIFY, static_cast<WPARAM>(c.spin), reinterpret_cast<LPARAM>(&step));
      if (Field(page, c.edit) != c.shown) {
        *why = std::string(c.typed) + " stepped to " + Field(page, c.edit);
        return false;
      }
    }
    PressSheet(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(why, "");
}

TEST_F(OptionsSheet, TheSheetReopensOnThePageLastShown) {
  // Each position takes two runs: one shows the page and cancels, the next opens a new frame and
  // looks at the page it starts on. The page is thus remembered even when the sheet is cancelled.
  for (int position : {kCookies, kLanguage, kFileTypes}) {
    std::string why = Run([&](HWND sheet, std::string* why) {
      STEP(ShowPage(sheet, position));
      PressSheet(sheet, IDCANCEL);
      return true;
    });
    ASSERT_EQ(why, "");
    why = Run([&](HWND sheet, std::string* why) {
      STEP(CurrentPosition(sheet) == position);
      PressSheet(sheet, IDCANCEL);
      return true;
    });
    EXPECT_EQ(why, "") << position;
  }
}

// After OK the engine reads the settings again: the next report draws its
// charts as JPEG pictures.
TEST_F(OptionsSheet, TheNextReportUsesTheGraphTypeChosen) {
  SetKey("Report", "Graph Type", "0");
  const std::string log = folder_->write("logs\\graphs.log", logtest::SiteLog(60, 40));
  // Counts the files in a report's folder that match a pattern. FindFirstFile already delivers the
  // first match, which is why the loop counts before it asks for the next; no match at all gives
  // 0.
  auto pictures = [&](const std::string& out, const char* pattern) {
    int n = 0;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder_->file(out) + "\\" + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do ++n;
    while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
  };
  ASSERT_FALSE(logtest::ReportPages(*engine_, log, folder_->file("graphs_gif")).empty());
  EXPECT_GT(pictures("graphs_gif", "*.gif"), 0);
  EXPECT_EQ(pictures("graphs_gif", "*.jpg"), 0);
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kGeneral);
    ClickNow(page, IDR_LOGOPT_JPEG);
    if (!Checked(page, IDR_LOGOPT_JPEG)) *why = "the JPEG choice did not take the click";
    PressSheet(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  ASSERT_EQ(Key("Report", "Graph Type"), "1");  // saved before the engine reads it again
  ASSERT_FALSE(logtest::ReportPages(*engine_, log, folder_->file("graphs_jpeg")).empty());
  // The charts are JPEG now; the page pictures stay GIF.
  EXPECT_EQ(pictures("graphs_jpeg", "*.jpg"), pictures("graphs_gif", "*.gif") - pictures("graphs_jpeg", "*.gif"));
  // Needed beside the comparison above, which would also hold as 0 = n - n if every picture had
  // stayed GIF.
  EXPECT_GT(pictures("graphs_jpeg", "*.jpg"), 0);
}

// Page titles switched off on the General page: the next report asks the
// site for none, where the one before fetched them.
TEST_F(OptionsSheet, TheNextReportFetchesNoTitlesOnceTheyAreOff) {
  SetKey("Defaults", "NoHTMLTitles", "0");
  SetKey("Defaults", "TitleCacheSize", "0");  // every report asks again
  // Plays the web site: it reads each request and answers with a small page that has a title. What
  // the test uses is the number of connections, which tells whether a report asked for titles.
  vxtest::LoopbackServer site(
      [](SOCKET s) {
        vxtest::LoopbackServer::receive(s);
        vxtest::LoopbackServer::send_all(
            s, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><title>A page</title></html>");
      },
      1000);
  // The engine reaches the site through a proxy on 127.0.0.1, where page
  // addresses carry no port.
  const std::string base_ini = folder_->file("VEXLANE.INI");
  WritePrivateProfileStringA("Defaults", "ProxyEnable", "1", base_ini.c_str());
  WritePrivateProfileStringA("Defaults", "HttpProxy", ("127.0.0.1:" + std::to_string(site.port())).c_str(),
                             base_ini.c_str());
  // Makes the engine read the proxy keys just written, so the first report already goes through
  // them.
  engine_->RIR_NotifyIniFileChanged(0);
  const std::string home = "http://127.0.0.1/";
  std::string lines;
  // Nine requests one minute apart, from nine addresses ending in 0 to 8. The remainder k % 3
  // spreads them over page0, page1 and page2, so each page is asked for three times.
  for (int k = 0; k < 9; ++k) {
    const time_t t = logtest::kMonday + 3600 + k * 60;
    char when[40], line[200];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /page%d.html HTTP/1.1\" 200 900 \"-\" \"Mozilla/5.0\"\n",
             k, when, k % 3);
    lines += line;
  }
  const std::string log = folder_->write("logs\\titles.log", lines);
  ASSERT_FALSE(logtest::ReportPages(*engine_, log, folder_->file("titles_on"), home).empty());
  // The count after the first report is the baseline. It must be above zero, or an unchanged count
  // after the second report would prove nothing.
  const int asked = site.connections();
  ASSERT_GT(asked, 0);
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kGeneral);
    STEP(Checked(page, IDX_LOGOPT_TITLES));
    ClickNow(page, IDX_LOGOPT_TITLES);
    PressSheet(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  ASSERT_EQ(Key("Defaults", "NoHTMLTitles"), "1");
  ASSERT_FALSE(logtest::ReportPages(*engine_, log, folder_->file("titles_off"), home).empty());
  EXPECT_EQ(site.connections(), asked);
  // The INI and the engine are shared with the other tests. The proxy keys are removed and the
  // engine told again, so later reports do not look for a server that ends with this test.
  WritePrivateProfileStringA("Defaults", "ProxyEnable", nullptr, base_ini.c_str());
  WritePrivateProfileStringA("Defaults", "HttpProxy", nullptr, base_ini.c_str());
  engine_->RIR_NotifyIniFileChanged(0);
}

TEST_F(OptionsSheet, FlushEmptiesTheLogFileCache) {
  const std::string data = folder_->file("vxm_log\\datfiles\\");
  // One of each kind the flush has to tell apart: a .ftp folder with files in it and a .dir
  // listing, which must go, and a .dat file, which must stay.
  folder_->write("vxm_log\\datfiles\\00000001.ftp\\access.log", "cached log\n");
  folder_->write("vxm_log\\datfiles\\00000001.ftp\\error.log", "cached log\n");
  folder_->write("vxm_log\\datfiles\\00000001.dir", "listing\n");
  folder_->write("vxm_log\\datfiles\\00000001.dat", "kept\n");
  vxtest::MessageBoxCatcher boxes(IDYES);
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kLogCache);
    // The flush asks for confirmation in a message box, which the catcher set up with IDYES
    // answers. The click is posted, so the disk is watched for the folder to disappear before the
    // sheet is cancelled.
    Click(page, IDB_LOGOPT_FLUSH_CACHE);
    STEP(WaitFor([&] { return GetFileAttributesA((data + "00000001.ftp").c_str()) == INVALID_FILE_ATTRIBUTES; }));
    PressSheet(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(why, "");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("Do you still want to flush the log file cache?"), std::string::npos);
  EXPECT_FALSE(folder_->exists("vxm_log\\datfiles\\00000001.dir"));
  EXPECT_TRUE(folder_->exists("vxm_log\\datfiles\\00000001.dat"));
}

// ---- The list editors --------------------------------------------------------------

const char kDocumentsCaption[] = "Document File Extensions and Types";

// Adds a file type through the entry dialog with the radio given (0: the
// one checked for a new type).
bool AddType(HWND editor, const std::string& typed, int radio = 0) {
  // The entry dialog is modal to the editor, so its button is pressed with a posted click and the
  // dialog is then waited for.
  Click(editor, IDB_FILE_TYPES_ADD);
  HWND entry = WaitDialog("Add File Type");
  if (!entry) return false;
  SetDlgItemTextA(entry, IDE_FILE_TYPE_EXTENSION, typed.c_str());
  if (radio) ClickNow(entry, radio);
  // The dialog stays open when it refuses the extension, so the result is true only if the type
  // was accepted and the dialog closed.
  Click(entry, IDOK);
  return Gone(entry);
}

// Opens the editor of the File Types page's list at `row`.
HWND OpenTypes(HWND sheet, int row, const char* caption) {
  HWND page = ShowPage(sheet, kFileTypes);
  SendDlgItemMessageA(page, IDC_LOGOPT_LISTS, LB_SETCURSEL, row, 0);
  // Setting a list box's selection by message does not notify its parent. The notice is sent by
  // hand, so that the page follows the row before Edit is pressed.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_LOGOPT_LISTS, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_LOGOPT_LISTS)));
  Click(page, IDB_LOGOPT_EDIT);
  return WaitDialog(caption);
}

TEST_F(OptionsSheet, FileTypesAreAddedEditedRemovedAndReadByTheEngine) {
  // Mixes the two forms a stored type may have, a bare word and a word with its kind in braces.
  // Bare words end up with kind 0: txt is written back as {txt,0}.
  SetKey("Defaults", "DocumentTypes", "htm {html,0} txt");
  vxtest::MessageBoxCatcher boxes;
  std::string after_cancel;
  const std::string why = Run([&](HWND sheet, std::string* why) {
    // Cancel leaves the INI as it was.
    HWND editor = OpenTypes(sheet, 1, kDocumentsCaption);
    STEP(editor);
    HWND list = GetDlgItem(editor, IDC_FILE_TYPES_LIST);
    // The editor can be found before its rows are in the list, so the count is waited for and not
    // read once.
    STEP(WaitFor([&] { return Rows(list) == 3; }));
    STEP(!IsWindowEnabled(GetDlgItem(editor, IDB_FILE_TYPES_EDIT)));
    STEP(AddType(editor, "never"));
    Click(editor, IDCANCEL);
    STEP(Gone(editor));
    after_cancel = Key("Defaults", "DocumentTypes");

    editor = OpenTypes(sheet, 1, kDocumentsCaption);
    STEP(editor);
    list = GetDlgItem(editor, IDC_FILE_TYPES_LIST);
    STEP(WaitFor([&] { return Rows(list) == 3; }));
    STEP(Cell(list, 1) == "html" && Cell(list, 1, 1) == "Non-scripts");
    // One leading dot is taken off what is typed: ".xyz" becomes xyz, and "..abc" on the next line
    // becomes .abc. Without a radio given the new type gets "Always".
    STEP(AddType(editor, ".xyz"));
    STEP(AddType(editor, "..abc", IDR_FILE_TYPE_SCRIPTS));
    STEP(Rows(list) == 5 && Cell(list, 3) == "xyz" && Cell(list, 3, 1) == "Always");
    STEP(Cell(list, 4) == ".abc" && Cell(list, 4, 1) == "Scripts only");
    Shot(editor, "log_options_file_types_editor");

    // An empty extension, or one the stored list would split, is refused.
    for (const char* bad : {"", ".", "my ext", "a;b"}) {
      Click(editor, IDB_FILE_TYPES_ADD);
      HWND entry = WaitDialog("Add File Type");
      STEP(entry);
      SetDlgItemTextA(entry, IDE_FILE_TYPE_EXTENSION, bad);
      if (*bad == '\0') Shot(entry, "log_options_file_type_entry");
      Click(entry, IDOK);
      // Gives the posted OK time to be handled. If the entry dialog is still there afterwards, the
      // extension was refused; each of the four bad ones also raises one message box, which is the
      // count checked at the end.
      Sleep(200);
      STEP(IsWindow(entry));
      Click(entry, IDCANCEL);
      STEP(Gone(entry));
    }

    // Edit keeps the row's slot; its condition changes.
    SelectRow(list, 0, true);
    STEP(WaitFor([&] { return IsWindowEnabled(GetDlgItem(editor, IDB_FILE_TYPES_EDIT)); }));
    Click(editor, IDB_FILE_TYPES_EDIT);
    HWND entry = WaitDialog("Edit File Type");
    STEP(entry && Field(entry, IDE_FILE_TYPE_EXTENSION) == "htm" && Checked(entry, IDR_FILE_TYPE_NON_SCRIPTS));
    ClickNow(entry, IDR_FILE_TYPE_SCRIPTS);
    STEP(Field(entry, IDT_FILE_TYPE_EXPLANATION).find("contains a question mark") != std::string::npos);
    Click(entry, IDOK);
    STEP(Gone(entry));
    STEP(WaitFor([&] { return Cell(list, 0) == "htm" && Cell(list, 0, 1) == "Scripts only"; }));

    // Two rows removed at once; OK closes the gaps.
    SelectRow(list, FindRow(list, "html"), true);
    SelectRow(list, FindRow(list, ".abc"));
    // Of htm, html, txt, xyz and .abc, the second and the last are selected, so htm, txt and xyz
    // remain.
    Click(editor, IDB_FILE_TYPES_REMOVE);
    STEP(WaitFor([&] { return Rows(list) == 3; }));
    Click(editor, IDOK);
    STEP(Gone(editor));
    // Cancelling the sheet does not take the list back: the editor's own OK has already written
    // it, as the key read below shows.
    PressSheet(sheet, IDCANCEL);
    return true;
  });
  ASSERT_EQ(why, "");
  EXPECT_EQ(boxes.boxes().size(), 4u);
  if (!boxes.boxes().empty()) {
    EXPECT_EQ(boxes.boxes()[0].caption, "Invalid file extension");
  }
  EXPECT_EQ(after_cancel, "htm {html,0} txt");
  // The number after each name is its condition: 0 is "Non-scripts", 1 "Scripts only" and 2
  // "Always". The entry edited from row 0 is still first, and xyz has moved up behind txt.
  EXPECT_EQ(Key("Defaults", "DocumentTypes"), "{htm,1} {txt,0} {xyz,2}");

  // Read back through the engine.
  auto read = reinterpret_cast<decltype(&GetFileTypesFromIniFile)>(
      reinterpret_cast<void*>(GetProcAddress(engine_->dll, "GetFileTypesFromIniFile")));
  // The functions are looked up in the loaded engine by name; decltype takes their types from the
  // header without calling or linking to them.
  auto free_array = reinterpret_cast<decltype(&FreeFileTypesArray)>(
      reinterpret_cast<void*>(GetProcAddress(engine_->dll, "FreeFileTypesArray")));
  ASSERT_TRUE(read && free_array);
  uint16_t count = 0;
  FileType** types = read(&count, "DocumentTypes", "");
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(types[2]->name, "xyz");
  EXPECT_EQ(types[2]->kind, 2u);
  EXPECT_EQ(types[0]->kind, 1u);
  // The array was allocated by the engine, so it goes back to the engine's own function, with the
  // count that came with it.
  free_array(types, count);
}

TEST_F(OptionsSheet, FiftyFileTypesAreTheMost) {
  // Builds "{e0,2} {e1,2} ... {e49,2}". The last blank is removed so the text equals what the
  // editor writes back and Key returns.
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "{e" + std::to_string(i) + ",2} ";
  fifty.pop_back();
  SetKey("Defaults", "DownloadTypes", fifty.c_str());
  SetKey("Defaults", "DocumentTypes", nullptr);
  vxtest::MessageBoxCatcher boxes;
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND editor = OpenTypes(sheet, 0, "Download File Extensions and Types");
    STEP(editor);
    HWND list = GetDlgItem(editor, IDC_FILE_TYPES_LIST);
    STEP(WaitFor([&] { return Rows(list) == 50; }));
    // At fifty entries Add raises a message box and opens no entry dialog. As there is nothing to
    // wait for, the absence is checked after a pause.
    Click(editor, IDB_FILE_TYPES_ADD);
    Sleep(300);
    STEP(!FindDialog("Add File Type"));
    // OK on a full list is allowed: fifty is still within the limit, and the key must come back
    // unchanged.
    Click(editor, IDOK);
    STEP(Gone(editor));
    // Without the key the editor shows the engine's own list.
    editor = OpenTypes(sheet, 1, kDocumentsCaption);
    STEP(editor);
    list = GetDlgItem(editor, IDC_FILE_TYPES_LIST);
    STEP(WaitFor([&] { return Rows(list) == 6 && Cell(list, 5) == "html"; }));
    // Cancel must not store the default list that was shown; the key is expected to be absent
    // still.
    Click(editor, IDCANCEL);
    STEP(Gone(editor));
    PressSheet(sheet, IDCANCEL);
    return true;
  });
  ASSERT_EQ(why, "");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Too many file types");
  EXPECT_EQ(boxes.boxes()[0].text,
            "The maximum number of file types (50) has been reached. Try deleting some unused types. ");
  EXPECT_EQ(Key("Defaults", "DownloadTypes"), fifty);
  EXPECT_EQ(Key("Defaults", "DocumentTypes"), "<none>");
}

// A document type added in the editor makes the next report count those
// files as pages.
TEST_F(OptionsSheet, ADocumentTypeAddedChangesTheNextReportsPages) {
  SetKey("Defaults", "DocumentTypes", "html");
  std::string log = logtest::SiteLog(30, 60);
  // Five requests for one .xyz file, at 06:00 to 06:04. With html as the single document type, the
  // first report must not list it among its pages.
  for (int k = 0; k < 5; ++k)
    log += "198.51.100.9 - - [04/Mar/2024:06:0" + std::to_string(k) +
           ":00 +0000] \"GET /papers/annual-report.xyz HTTP/1.1\" 200 5000 \"-\" \"Mozilla/5.0\"\n";
  const std::string path = folder_->write("logs\\documents.log", log);
  const std::string before = logtest::ReportPages(*engine_, path, folder_->file("documents_before"));
  ASSERT_FALSE(before.empty());
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND editor = OpenTypes(sheet, 1, kDocumentsCaption);
    STEP(editor);
    STEP(AddType(editor, "xyz", IDR_FILE_TYPE_NON_SCRIPTS));
    Click(editor, IDOK);
    STEP(Gone(editor));
    // Here the sheet itself is closed with OK, not Cancel: that is when the engine reads its
    // settings again, and the second report depends on it.
    PressSheet(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  EXPECT_EQ(Key("Defaults", "DocumentTypes"), "{html,0} {xyz,0}");
  const std::string after = logtest::ReportPages(*engine_, path, folder_->file("documents_after"));
  EXPECT_EQ(before.find("annual-report.xyz"), std::string::npos);
  EXPECT_NE(after.find("annual-report.xyz"), std::string::npos);
}

TEST_F(OptionsSheet, TheDomainListKeepsFiftyWordsOnceEach) {
  std::string words;
  // Gives "w01 " to "w51 ", four characters each with the blank. That is one word too many, so the
  // editor loads fifty and raises the first message box.
  for (int i = 1; i <= 51; ++i) words += (i < 10 ? "w0" : "w") + std::to_string(i) + " ";
  SetKey("Defaults", "edu_OrgType", words.c_str());
  vxtest::MessageBoxCatcher boxes;
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kDomains);
    HWND lists = GetDlgItem(page, IDC_LOGOPT_LISTS);
    STEP(SendMessageA(lists, LB_GETCOUNT, 0, 0) == 9);
    // Row 7 is the list kept under edu_OrgType; the caption waited for below confirms it.
    SendMessageA(lists, LB_SETCURSEL, 7, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_LOGOPT_LISTS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lists));
    Click(page, IDB_LOGOPT_EDIT);
    HWND editor = WaitDialog("Educational Domains (edu)");
    STEP(editor);
    HWND list = GetDlgItem(editor, IDC_DOMAIN_LIST);
    STEP(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 50; }));
    // Differing only in case, the second word is not added again: after both, the list holds 51
    // items, the fifty loaded and one Alpha. Adding past the limit is thus possible; it is OK that
    // refuses.
    for (const char* typed : {"Alpha", "ALPHA"}) {
      SetDlgItemTextA(editor, IDE_DOMAIN_WORD, typed);
      Click(editor, IDB_DOMAIN_ADD);
      STEP(WaitFor([&] { return SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 1; }));
    }
    STEP(SendMessageA(list, LB_GETCOUNT, 0, 0) == 51);
    Shot(editor, "log_options_domain_editor");
    // 51 words are too many to keep.
    SendMessageA(editor, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
    Click(editor, IDOK);
    Sleep(300);
    STEP(IsWindow(editor));
    // Removes the selected row, which is the word just added, so w01 to w50 remain and the second
    // OK is accepted.
    Click(editor, IDB_DOMAIN_REMOVE);
    STEP(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 50; }));
    Click(editor, IDOK);
    STEP(Gone(editor));
    PressSheet(sheet, IDCANCEL);
    return true;
  });
  ASSERT_EQ(why, "");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "Maximum number of items reached (50).");
  EXPECT_EQ(boxes.boxes()[1].text, "Too many items in the list (maximum: 50).  Please remove a few and try again");
  std::string fifty = words.substr(0, words.size() - 4);  // without "w51 "
  // Cuts off the blank after w50, since the value read back comes without it.
  EXPECT_EQ(Key("Defaults", "edu_OrgType"), fifty.substr(0, fifty.size() - 1));
  // GetPrivateProfileString drops the trailing blank: look at the line.
  const std::string text = folder_->read("vxm_log\\vxm_log.ini");
  EXPECT_NE(text.find("edu_OrgType=" + fifty + "\r\n"), std::string::npos);
}

}  // namespace
