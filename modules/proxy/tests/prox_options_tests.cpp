// The proxy module's options as the user meets them: the module loaded
// through the host's loader from a copy of the product, its sheet inside
// the program's Options frame, driven from a second thread with the
// messages a user's clicks send. What the pages saved is read back from
// the module's template folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <future>
#include <string>

#include "general_options_ids.h"
#include "host_state.h"
#include "office_cache_ids.h"
#include "modules.h"
#include "options_frame.h"
#include "panel_state.h"
#include "realtime_options_ids.h"
#include "shared_ids.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_report_language_ids.h"
#include "vx_testkit.h"
#include "word_lists_ids.h"

namespace {

// Reads a window or control of either thread: for the driver this is a sent message, so it returns
// only once the frame's thread answers. A null window gives "", and longer texts are cut to 4095
// characters.
std::string Text(HWND window) {
  char text[4096] = "";
  if (window) GetWindowTextA(window, text, sizeof text);
  return text;
}

// Searches the top-level windows for the first one that belongs to this process, is visible and
// has exactly this caption. The process check keeps a window of another running program with the
// same caption from being taken.
HWND FindDialog(const std::string& caption) {
  struct Search {
    std::string caption;
    HWND found = nullptr;
  } search{caption};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        // The callback must be a plain function and so can't capture; the caption and the result
        // travel through the LPARAM. Returning FALSE ends the search at the first match.
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || Text(w) != s->caption) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls for up to about 10 seconds (500 tries of 20 ms), because the dialogs are opened by posted
// clicks and appear some time later. Returns null when the time runs out, which callers catch with
// STEP.
HWND WaitDialog(const std::string& caption) {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindDialog(caption)) return w;
    Sleep(20);
  }
  return nullptr;
}

// Posts, so it returns before the click is handled. That is needed for buttons that open a modal
// dialog: a sent click would hold the driver until that dialog closed, and the driver is the one
// who has to close it. Follow it with a wait before checking its effect.
void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Sends, so the handler has finished when this returns and the next step can rely on its result.
// Not for buttons that open a modal dialog; those need Click.
void Command(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Repaints the whole window, then sends WM_NULL five times with pauses: each send returns only
// after the window's thread has answered it, which gives pending painting time to finish before
// the picture is taken.
void Shot(HWND window, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (int i = 0; i < 5; ++i) SendMessageA(window, WM_NULL, 0, 0), Sleep(30);
  vxtest::take_screenshot(name);
}

// Ends the enclosing function with false and leaves the condition's source text in `why`, which
// Run hands back to the test. It works only where a `why` pointer is in scope and the return type
// is bool. The gtest assertions stay outside the driver, on the test's own thread.
#define STEP(condition)                \
  if (!(condition)) {                  \
    *why = "step failed: " #condition; \
    return false;                      \
  }

using Steps = std::function<bool(HWND sheet, std::string* why)>;

// The language page's first entry of the outline, selected; its text.
std::string SelectFirstEntry(HWND page) {
  // Goes down from the root through first children until an item has none, so a group heading is
  // never what gets selected. An empty tree gives "<no entry>", which can't be confused with an
  // entry whose text is empty.
  HWND tree = GetDlgItem(page, IDC_RPL_TREE);
  HTREEITEM entry = TreeView_GetRoot(tree);
  for (HTREEITEM child; entry && (child = TreeView_GetChild(tree, entry)) != nullptr;) entry = child;
  if (!entry) return "<no entry>";
  TreeView_SelectItem(tree, entry);
  return Text(GetDlgItem(page, IDC_RPL_TEXT));
}

class ProxOptions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitCommonControls();
    // Lives just while the modules load, and is deleted before the first test so that the tests
    // that count message boxes do so with a catcher of their own.
    auto* start_boxes = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::SetProgramFolderForTest(folder_->path() + "\\");
    base_ = LoadLibraryA(folder_->file("BASE.RSL").c_str());
    vxh::SetLanguageResources(base_, 1033);
    vxh::host().instance = GetModuleHandleA(nullptr);
    // No profile is loaded for the whole suite; the Real-Time test relies on this for the list of
    // ranges it expects.
    vxh::host().profiles.clear();
    // When loading fails module_ stays null, and the assertion in SetUp then fails each test
    // rather than letting it run without the module.
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_Proxy);
    delete start_boxes;
  }
  // The order matters: the modules go first, the language resources are let go before the library
  // they come from is freed, and the folder is deleted last, since the file of a loaded library
  // can't be deleted.
  static void TearDownTestSuite() {
    vxh::ShutDownModules();
    vxh::SetLanguageResources(nullptr, 0);
    if (base_) FreeLibrary(base_);
    vxh::SetProgramFolderForTest("");
    delete folder_;
  }
  // A failed assertion here skips the test body, but TearDown still runs; owner_ is null then and
  // DestroyWindow merely fails.
  void SetUp() override {
    ASSERT_NE(base_, nullptr);
    ASSERT_NE(module_, nullptr);
    vxh::panel_state().current_tab_kind = MK_Proxy;
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 20, 20, 900, 700, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }

  // Reads from disk in the product copy, so it shows what was really saved and not what a page
  // holds in memory.
  static std::string ReadTemplate(const char* name) {
    return folder_->read(std::string("vxm_prox\\template\\") + name);
  }

  // Opens the Options frame on the module's sheet and runs it here while
  // `steps` drive it from another thread; should they fail, the frame is
  // cancelled so the run ends. The driver's complaint, "" when every step
  // ran.
  std::string Run(const Steps& steps) {
    // The frame is created and run on the calling thread, because a window's messages are handled
    // by the thread that made it. The returned text is empty on success, so tests compare it with
    // "".
    auto frame = vxh::CreateOptionFrame(owner_);
    if (!frame) return "no frame";
    HWND sheet = nullptr;
    for (int i = 0; i < frame->button_count(); ++i)
      if (frame->button(i)->owner_kind == MK_Proxy) sheet = frame->button(i)->page;
    if (!sheet) return "no sheet of the module";
    ShowWindow(frame->GetHwnd(), SW_SHOW);
    HWND frame_window = frame->GetHwnd();
    // The async policy is essential: a deferred driver would start only at get(), which is reached
    // after the frame has closed, and nothing would ever close it. Capturing locals by reference
    // works because get() waits for the driver before they go out of scope.
    auto driver = std::async(std::launch::async, [&] {
      std::string why;
      const bool ok = steps(sheet, &why);
      if (!ok) {
        // A failed step may leave dialogs open above the frame. Each round posts Cancel to the
        // visible dialogs of the frame's thread ("#32770" is the system's dialog class), and the
        // repeats catch those that remain or come up after an earlier round.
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
        // Comes last, after the dialogs above the frame had their chance to close; without it
        // RunOptionFrame would not return and the test would hang.
        PostMessageA(frame_window, WM_COMMAND, IDCANCEL, 0);
      }
      // Success is always "", whatever `why` holds; a failure that left no text still gets one, so
      // it can't pass for success.
      return ok ? std::string() : why.empty() ? std::string("driver failed") : why;
    });
    // Handles the frame's messages until it closes. Steps must therefore end with OK or Cancel
    // when they return true, as only a failure makes the driver cancel the frame itself.
    vxh::RunOptionFrame(frame.get());
    return driver.get();
  }

  // Shared by the suite, so the product is copied and the module loaded once. What one test saves
  // in the INI or the templates is still there for the next, which is why tests first write the
  // keys they depend on.
  static vxtest::TempFolder* folder_;
  static HMODULE base_;
  static const vxh::ModuleEntry* module_;
  HWND owner_ = nullptr;
};
vxtest::TempFolder* ProxOptions::folder_ = nullptr;
HMODULE ProxOptions::base_ = nullptr;
const vxh::ModuleEntry* ProxOptions::module_ = nullptr;

// Takes the language page as the last tab instead of by a fixed number: with 7 tabs it selects
// index 6. The page is selected before its window is asked for, since a property sheet normally
// creates a page only when it is first shown.
HWND LanguagePage(HWND sheet) {
  const int last = static_cast<int>(SendMessageA(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)),
                                                 TCM_GETITEMCOUNT, 0, 0)) - 1;
  SendMessageA(sheet, PSM_SETCURSEL, last, 0);
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Sheet positions.
enum Position { kFileTypes, kDomains, kGeneral, kOffice, kLogCache, kRealtime };

// Returns the window of the page that is current afterwards. If the sheet refused to leave the old
// page, that is the old one, so callers that need certainty also check for a control belonging to
// the page they want.
HWND ShowPage(HWND sheet, int position) {
  SendMessageA(sheet, PSM_SETCURSEL, position, 0);
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
// Asks the sheet which page is really showing, so a test can see that the sheet itself moved to
// another page.
int CurrentPosition(HWND sheet) {
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return static_cast<int>(SendMessageA(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
}
// Tries the condition at once and then every 20 ms, for about 5 seconds in all. Needed after
// Click, whose effect comes later; the condition runs on the driver's thread.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    Sleep(20);
  }
  return false;
}
std::string Field(HWND page, int id) { return Text(GetDlgItem(page, id)); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// The General page shows the module INI (absent keys as the engine reads
// them), refuses a DNS cache size of 0 by putting 50 back and staying open,
// and writes every key on OK.
TEST_F(ProxOptions, TheGeneralPageShowsItsKeysRefusesABadCacheSizeAndWritesThem) {
  const std::string ini = folder_->file("vxm_prox\\vxm_prox.ini");
  // A null value deletes the key, so the page has to fall back to its defaults whatever the
  // product's INI or an earlier test left there.
  for (const char* key : {"DNSCacheEntries", "CachedTime", "NoHTMLTitles", "TitleCacheSize", "TitleCacheLifespan"})
    WritePrivateProfileStringA("Defaults", key, nullptr, ini.c_str());
  // The page works in thousands: 50 / 1000 is 0 in whole numbers, below the least allowed value of
  // 1. The "50" seen in the field is thus the default, not the number stored here.
  WritePrivateProfileStringA("Defaults", "DNSCacheEntries", "50", ini.c_str());  // 50 / 1000 is out of range
  WritePrivateProfileStringA("Report", "Graph Type", "0", ini.c_str());
  auto key = [&](const char* section, const char* name) {
    char text[100] = "";
    GetPrivateProfileStringA(section, name, "<none>", text, sizeof text, ini.c_str());
    return std::string(text);
  };
  vxtest::MessageBoxCatcher boxes;
  std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kGeneral);
    STEP(page && GetDlgItem(page, IDE_LOGOPT_DNS));
    STEP(Field(page, IDE_LOGOPT_DNS) == "50");
    STEP(Field(page, IDE_LOGOPT_SESSION) == "30");
    STEP(!Checked(page, IDX_LOGOPT_TITLES) && !Checked(page, IDX_LOGOPT_TITLE_CACHE));
    STEP(Checked(page, IDR_LOGOPT_GIF));
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_general");
    SetDlgItemTextA(page, IDE_LOGOPT_DNS, "0");
    // Leaves the General page before OK, so the check below proves that the refusal also brings
    // the sheet back to the page with the bad value.
    ShowPage(sheet, kDomains);
    Click(sheet, IDOK);
    STEP(WaitFor([&] { return Field(page, IDE_LOGOPT_DNS) == "50" && CurrentPosition(sheet) == kGeneral; }));
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_general_refused");
    SetDlgItemTextA(page, IDE_LOGOPT_DNS, "120");
    SetDlgItemTextA(page, IDE_LOGOPT_SESSION, "45");
    // BM_CLICK toggles the box and notifies the page as a mouse click does; setting the check mark
    // directly would send no notification. Being sent, it is finished before the next step, so the
    // size of 500 can be checked without a wait.
    SendMessageA(GetDlgItem(page, IDX_LOGOPT_TITLES), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(page, IDX_LOGOPT_TITLE_CACHE), BM_CLICK, 0, 0);
    STEP(Field(page, IDE_LOGOPT_TITLE_CACHE_SIZE) == "500");
    SetDlgItemTextA(page, IDE_LOGOPT_TITLE_CACHE_DAYS, "2");
    SendMessageA(GetDlgItem(page, IDR_LOGOPT_JPEG), BM_CLICK, 0, 0);
    Click(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  // Fatal, because the next line reads the first box and would go out of bounds with none caught.
  ASSERT_GE(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text,
            "Invalid DNS cache size entered.\r\nThe valid range is 1 to 250.\r\nAutomatically resetting to the default "
            "value (50).");
  // The units change on the way to the file: 120 * 1000 = 120000, 45 minutes * 60 = 2700 seconds,
  // and 2 days * 86400 = 172800 seconds. NoHTMLTitles has the opposite sense of its box, so a
  // ticked box is written as 0.
  EXPECT_EQ(key("Defaults", "DNSCacheEntries"), "120000");
  EXPECT_EQ(key("Defaults", "CachedTime"), "2700");
  EXPECT_EQ(key("Defaults", "NoHTMLTitles"), "0");
  EXPECT_EQ(key("Defaults", "TitleCacheSize"), "500");
  EXPECT_EQ(key("Defaults", "TitleCacheLifespan"), "172800");
  EXPECT_EQ(key("Report", "Graph Type"), "1");

  // Shown again as written.
  why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kGeneral);
    STEP(page);
    STEP(Field(page, IDE_LOGOPT_DNS) == "120" && Field(page, IDE_LOGOPT_SESSION) == "45");
    STEP(Checked(page, IDX_LOGOPT_TITLES) && Checked(page, IDX_LOGOPT_TITLE_CACHE));
    STEP(Field(page, IDE_LOGOPT_TITLE_CACHE_DAYS) == "2" && Checked(page, IDR_LOGOPT_JPEG));
    Click(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(why, "");
}

// The MS-Word and Excel and Log File Cache pages show their keys and write
// what was chosen; a download mode the page does not know shows as Always.
TEST_F(ProxOptions, TheOfficeAndLogCachePagesWriteTheirKeys) {
  const std::string ini = folder_->file("vxm_prox\\vxm_prox.ini");
  WritePrivateProfileStringA("Defaults", "FTPDownload", "sometimes", ini.c_str());
  WritePrivateProfileStringA("Defaults", "Glossary", "0", ini.c_str());
  std::string why = Run([&](HWND sheet, std::string* why) {
    HWND office = ShowPage(sheet, kOffice);
    STEP(office && GetDlgItem(office, IDE_LOGOPT_AUTHOR));
    STEP(!Checked(office, IDX_LOGOPT_GLOSSARY) && Checked(office, IDX_LOGOPT_DESCRIPTIONS));
    SetDlgItemTextA(office, IDE_LOGOPT_AUTHOR, "Ann Author");
    SetDlgItemTextA(office, IDE_LOGOPT_COMPANY, "Example Works");
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_office");
    // The author and company are left unsaved on a page no longer showing; the OK below must write
    // both this page and that one.
    HWND cache = ShowPage(sheet, kLogCache);
    STEP(cache && Checked(cache, IDR_LOGOPT_FTP_ALWAYS));
    SendMessageA(GetDlgItem(cache, IDR_LOGOPT_FTP_ONCE), BM_CLICK, 0, 0);
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_log_cache");
    Click(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  auto key = [&](const char* section, const char* name) {
    char text[100] = "";
    GetPrivateProfileStringA(section, name, "<none>", text, sizeof text, ini.c_str());
    return std::string(text);
  };
  EXPECT_EQ(key("Main", "Author"), "Ann Author");
  EXPECT_EQ(key("Main", "Company"), "Example Works");
  EXPECT_EQ(key("Defaults", "Glossary"), "0");
  EXPECT_EQ(key("Defaults", "Descriptions"), "1");
  EXPECT_EQ(key("Defaults", "FTPDownload"), "Once");
  why = Run([&](HWND sheet, std::string* why) {
    HWND office = ShowPage(sheet, kOffice);
    STEP(office && Field(office, IDE_LOGOPT_AUTHOR) == "Ann Author");
    HWND cache = ShowPage(sheet, kLogCache);
    STEP(cache && Checked(cache, IDR_LOGOPT_FTP_ONCE));
    Click(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(why, "");
}

// The Real-Time page shows the processor use, the range counted in the
// Range page's full list and the memorized report RTTemplate names; OK
// writes what was chosen, and the page shows it again.
TEST_F(ProxOptions, TheRealtimePageWritesItsKeysAndShowsThemAgain) {
  const std::string ini = folder_->file("vxm_prox\\vxm_prox.ini");
  // The two reports must exist before the frame opens. The list shows their descriptions while the
  // INI key holds the file name, so the test has to follow the link in both directions.
  folder_->write("vxm_prox\\DATFILES\\00000001.MSS", "[General]\r\nDescription=Hourly summary\r\n");
  folder_->write("vxm_prox\\DATFILES\\00000002.MSS", "[General]\r\nDescription=Daily summary\r\n");
  WritePrivateProfileStringA("Defaults", "CPUUsage", "250", ini.c_str());  // more than 100 reads as 100
  WritePrivateProfileStringA("Defaults", "RTRange", "5", ini.c_str());     // "Today"
  WritePrivateProfileStringA("Defaults", "RTTemplate", "00000001.MSS", ini.c_str());
  // With nothing selected CB_GETCURSEL gives -1 and the result is "", so no text is asked for an
  // item that isn't there.
  auto selected = [](HWND combo) {
    char text[200] = "";
    const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (item >= 0) SendMessageA(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
    return std::string(text);
  };
  std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kRealtime);
    STEP(page && GetDlgItem(page, IDC_LOGOPT_MEMORIZED));
    HWND slider = GetDlgItem(page, IDC_LOGOPT_CPU_SLIDER);
    STEP(slider && SendMessageA(slider, 2025, 0, 0) == 100);
    HWND range = GetDlgItem(page, IDC_RANGE_COMBO);
    // The stored number counts in the full list, the selection in the shorter one without its four
    // profile-only ranges: stored 5 becomes 5 - 4 = 1. Stored 0 lies before those four and stays
    // 0.
    STEP(SendMessageA(range, CB_GETCURSEL, 0, 0) == 1);
    // Without a profile the profile-only ranges are left out.
    STEP(SendMessageA(range, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Last hour")) ==
         CB_ERR);
    HWND memorized = GetDlgItem(page, IDC_LOGOPT_MEMORIZED);
    STEP(SendMessageA(memorized, CB_GETCOUNT, 0, 0) == 2 && selected(memorized) == "Hourly summary");
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_realtime");
    SendMessageA(slider, 2024, 40, 0);
    // CB_SETCURSEL sends the page no change notification, unlike a user's choice, so the value
    // expected in the INI depends on the combo being read when the page is saved.
    SendMessageA(range, CB_SETCURSEL, 0, 0);  // "All of Log"
    // Starting from -1 searches the whole list. The match is on the beginning of the text, so the
    // two descriptions must start differently.
    SendMessageA(memorized, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Daily summary"));
    Click(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  auto key = [&](const char* name) {
    char text[100] = "";
    GetPrivateProfileStringA("Defaults", name, "<none>", text, sizeof text, ini.c_str());
    return std::string(text);
  };
  EXPECT_EQ(key("CPUUsage"), "40");
  EXPECT_EQ(key("RTRange"), "0");
  EXPECT_EQ(key("RTTemplate"), "00000002.MSS");

  // A later range counts past the four profile-only ones; all shown again.
  why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kRealtime);
    STEP(page);
    STEP(SendDlgItemMessageA(page, IDC_LOGOPT_CPU_SLIDER, 2025, 0, 0) == 40);
    STEP(SendDlgItemMessageA(page, IDC_RANGE_COMBO, CB_GETCURSEL, 0, 0) == 0);
    STEP(selected(GetDlgItem(page, IDC_LOGOPT_MEMORIZED)) == "Daily summary");
    SendDlgItemMessageA(page, IDC_RANGE_COMBO, CB_SETCURSEL, 3, 0);
    Click(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  // Shown index 3 lies past the four left-out ranges, so it is stored as 3 + 4 = 7.
  EXPECT_EQ(key("RTRange"), "7");
}

// OK on the list editor; true once it closed. OK in the word field adds
// the word: the list takes the focus first.
bool SaveListEditor(HWND editor) {
  // With TRUE the message takes a control's handle and moves the focus inside the window's own
  // thread; SetFocus called from the driver would not work on a window of another thread.
  SendMessageA(editor, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(editor, IDC_DOMAIN_LIST)), TRUE);
  // Posted so that the wait below sets the limit: if the editor stays open, the caller gets false
  // after 5 seconds.
  PostMessageA(editor, WM_COMMAND, IDOK, 0);
  return vxtest::wait_window_gone(editor, 5000);
}

// The list editor of both list pages reads at most 50 words, says so, and
// on OK writes those it shows; the Domains page offers its two lists.
TEST_F(ProxOptions, TheListEditorStopsAtFiftyWords) {
  const std::string ini = folder_->file("vxm_prox\\vxm_prox.ini");
  std::string sixty;
  // Gives "w100 " to "w159 ". Numbers of equal length keep the words in the same order whether
  // they are sorted or left as written, so the result can be compared as one string.
  for (int i = 0; i < 60; ++i) sixty += "w" + std::to_string(100 + i) + " ";
  WritePrivateProfileStringA("Defaults", "DownloadTypes", sixty.c_str(), ini.c_str());
  vxtest::MessageBoxCatcher boxes;
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND domains = ShowPage(sheet, kDomains);
    STEP(domains);
    HWND lists = GetDlgItem(domains, IDC_LOGOPT_LISTS);
    STEP(SendMessageA(lists, LB_GETCOUNT, 0, 0) == 2);
    char second[100] = "";
    SendMessageA(lists, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(second));
    STEP(std::string(second) == "Government Domains (gov)");
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_domains");
    HWND page = ShowPage(sheet, kFileTypes);
    STEP(page);
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_file_types");
    // The editor is modal to the page, so the click has to be posted for the driver to go on and
    // find it.
    Click(page, IDB_LOGOPT_EDIT);
    HWND editor = WaitDialog("Download File Extensions and Types");
    STEP(editor);
    STEP(WaitFor([&] { return SendDlgItemMessageA(editor, IDC_DOMAIN_LIST, LB_GETCOUNT, 0, 0) == 50; }));
    Shot(editor, "prox_options_list_editor");
    // The editor must be closed before OK goes to the sheet below it.
    STEP(SaveListEditor(editor));
    Click(sheet, IDOK);
    return true;
  });
  EXPECT_EQ(why, "");
  // Exactly one: ten words are over the limit, but the message must not come once for each of
  // them.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Maximum number of items reached (50).");
  char written[1200] = "";
  GetPrivateProfileStringA("Defaults", "DownloadTypes", "", written, sizeof written, ini.c_str());
  std::string first50;
  for (int i = 0; i < 50; ++i) first50 += "w" + std::to_string(100 + i) + " ";
  // What remains is "w100" to "w149": 50 * 5 = 250 characters, less the last blank makes 249.
  EXPECT_EQ(std::string(written), first50.substr(0, first50.size() - 1));  // the INI drops the last blank
}

// Select All marks every word for Remove and Un-select All none; OK
// writes what is left.
TEST_F(ProxOptions, TheListEditorSelectsAndClearsEveryWordForRemove) {
  const std::string ini = folder_->file("vxm_prox\\vxm_prox.ini");
  WritePrivateProfileStringA("Defaults", "DownloadTypes", "zip exe gz", ini.c_str());
  vxtest::MessageBoxCatcher boxes;
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = ShowPage(sheet, kFileTypes);
    STEP(page);
    Click(page, IDB_LOGOPT_EDIT);
    HWND editor = WaitDialog("Download File Extensions and Types");
    STEP(editor);
    // Serves for both the number of words and the number selected. LB_GETSELCOUNT gives an error
    // value on a single-selection list, so these steps need a list that allows several.
    auto count = [&](UINT message) { return SendDlgItemMessageA(editor, IDC_DOMAIN_LIST, message, 0, 0); };
    STEP(WaitFor([&] { return count(LB_GETCOUNT) == 3; }));
    Click(editor, IDB_LIST_SELECT_ALL);
    STEP(WaitFor([&] { return count(LB_GETSELCOUNT) == 3; }));
    Shot(editor, "prox_options_list_editor_all");
    Click(editor, IDB_LIST_UNSELECT_ALL);
    STEP(WaitFor([&] { return count(LB_GETSELCOUNT) == 0; }));
    // Remove with nothing selected must leave the list alone. No wait is needed: posted messages
    // are handled in order, and the next check finds 3 selected words only if none was removed.
    Click(editor, IDB_DOMAIN_REMOVE);
    Click(editor, IDB_LIST_SELECT_ALL);
    STEP(WaitFor([&] { return count(LB_GETSELCOUNT) == 3; }));
    Click(editor, IDB_DOMAIN_REMOVE);
    // The list must be empty before "tar" is added, or the count of 1 below would not show that
    // just the new word is there.
    STEP(WaitFor([&] { return count(LB_GETCOUNT) == 0; }));
    SetDlgItemTextA(editor, IDE_DOMAIN_WORD, "tar");
    Click(editor, IDB_DOMAIN_ADD);
    STEP(WaitFor([&] { return count(LB_GETCOUNT) == 1; }));
    STEP(SaveListEditor(editor));
    Click(sheet, IDOK);
    return true;
  });
  EXPECT_EQ(why, "");
  EXPECT_TRUE(boxes.boxes().empty());
  char written[100] = "";
  GetPrivateProfileStringA("Defaults", "DownloadTypes", "", written, sizeof written, ini.c_str());
  EXPECT_STREQ(written, "tar");
}

// An entry edited and saved lands in the module's ENGLISH.RPL and nowhere
// else in it; Restore brings the entry back from ENGLISH.ORG.
TEST_F(ProxOptions, TheLanguagePageSavesAnEntryAndRestoresItFromTheOriginal) {
  const std::string original = ReadTemplate("ENGLISH.RPL");
  ASSERT_FALSE(original.empty());
  // Filled in by the first driver and used after it, both for the expected file and as the text
  // Restore must bring back. Run returns only when its driver is done, so the two threads don't
  // touch it at once.
  std::string first_value;
  std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = LanguagePage(sheet);
    STEP(page && GetDlgItem(page, IDC_RPL_TREE));
    STEP(SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_GETCOUNT, 0, 0) >= 1);
    first_value = SelectFirstEntry(page);
    STEP(!first_value.empty() && first_value != "<no entry>");
    // Selects the whole text and replaces it, which counts as an edit in the way typing does;
    // setting the text outright would clear the control's modified mark.
    SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Proxy edited text"));
    Shot(GetAncestor(sheet, GA_ROOT), "prox_options_language");
    // Sent, so the save is finished before OK is posted to the sheet.
    Command(page, IDC_RPL_SAVE);
    Click(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  std::string expected = original;
  // Builds the expected file by changing the first place where the old text occurs, so the entry
  // selected in the tree must also be the first match in the file. Comparing the whole file then
  // shows up a change anywhere else.
  const size_t at = expected.find(first_value);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, first_value.size(), "Proxy edited text");
  EXPECT_EQ(ReadTemplate("ENGLISH.RPL"), expected);

  why = Run([&](HWND sheet, std::string* why) {
    HWND page = LanguagePage(sheet);
    STEP(page);
    STEP(SelectFirstEntry(page) == "Proxy edited text");
    Click(page, IDC_RPL_RESTORE);
    HWND restore = WaitDialog("Restore Original Texts");
    STEP(restore);
    Shot(restore, "prox_options_language_restore");
    // Checks the one radio button and clears the others in the range, so just the selected entry
    // is restored.
    CheckRadioButton(restore, IDC_RPL_ENTRY_ONLY, IDC_RPL_WHOLE_LANGUAGE, IDC_RPL_ENTRY_ONLY);
    PostMessageA(restore, WM_COMMAND, IDOK, 0);
    STEP(vxtest::wait_window_gone(restore, 5000));
    // At this point only the page's text is checked; the file is compared after Save and OK.
    STEP(Text(GetDlgItem(page, IDC_RPL_TEXT)) == first_value);
    Command(page, IDC_RPL_SAVE);
    Click(sheet, IDOK);
    return true;
  });
  ASSERT_EQ(why, "");
  EXPECT_EQ(ReadTemplate("ENGLISH.RPL"), original);
}

// "Add New Report Language" makes a language from the chosen one, and
// refuses a name in use or one that is not a plain file name, leaving the
// files it would have overwritten as they were.
TEST_F(ProxOptions, AddingALanguageRefusesAUsedOrUnsafeName) {
  vxtest::MessageBoxCatcher boxes(IDOK);
  // Kept from before the run, because accepting "english" as a new language would write over this
  // file.
  const std::string english_org = ReadTemplate("ENGLISH.ORG");
  const std::string why = Run([&](HWND sheet, std::string* why) {
    HWND page = LanguagePage(sheet);
    STEP(page);
    // One good name, then two to refuse: "english" differs from the existing ENGLISH only in case,
    // which Windows file names ignore, and "..\\evil" would climb out of the template folder to
    // vxm_prox\evil.RPL, the path checked below.
    for (const char* name : {"Dutch", "english", "..\\evil"}) {
      Click(page, IDC_RPL_ADD);
      HWND add = WaitDialog("New Report Language");
      STEP(add);
      if (std::string(name) == "Dutch") Shot(add, "prox_options_language_add");
      SetDlgItemTextA(add, IDC_RPL_NEW_NAME, name);
      SendDlgItemMessageA(add, IDC_RPL_BASE_LIST, LB_SETCURSEL, 0, 0);
      PostMessageA(add, WM_COMMAND, IDOK, 0);
      // The dialog has to close for refused names as well; one still open would be found by the
      // next round's WaitDialog in place of the new one.
      STEP(vxtest::wait_window_gone(add, 5000));
    }
    // Waits up to about a second for the new language to be listed. The count of 2 is the original
    // language plus Dutch, so neither refused name may have added an entry.
    for (int i = 0; i < 50 && SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_GETCOUNT, 0, 0) < 2; ++i) Sleep(20);
    STEP(SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_GETCOUNT, 0, 0) == 2);
    // The sheet is cancelled, yet Dutch.RPL is expected below: adding a language writes its files
    // at once, without waiting for OK.
    Click(sheet, IDCANCEL);
    return true;
  });
  EXPECT_EQ(why, "");
  EXPECT_EQ(ReadTemplate("Dutch.RPL"), ReadTemplate("ENGLISH.RPL"));
  EXPECT_EQ(ReadTemplate("ENGLISH.ORG"), english_org);
  EXPECT_FALSE(folder_->exists("vxm_prox\\evil.RPL"));
  // Joins the texts of all caught boxes, so the checks depend neither on their order nor on their
  // number, and a failure prints everything that was shown.
  std::string texts;
  for (const auto& b : boxes.boxes()) texts += b.text + "|";
  EXPECT_NE(texts.find("exists already"), std::string::npos) << texts;
  EXPECT_NE(texts.find("cannot be the name"), std::string::npos) << texts;
}

}  // namespace
