// The profile sheet's database, remote report, Advanced Brisklane and
// ZAZidiro pages, driven through their controls in a property sheet of the
// test's own, with what they store written and read back through the
// engine; and the Configure ZAZidiro sheet over a SQLite data source that
// unixODBC lists from this test's own ini file.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "log_identity.h"
#include "db_pages.h"
#include "db_pages_ids.h"
#include "language.h"
#include "module_state.h"
#include "odbc_api.h"
#include "odbc_connection.h"
#include "odbc_new_source.h"
#include "quillan.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"
#include "zazidiro_sheet.h"

namespace {

using vxlog::db_pages_sheet;

// Goes to RIR_Register in DataFolder as its last argument, so whatever the engine passes there is
// dropped and no window opens.
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

// Runs the posted messages of this thread until none are left.
void Settle() {
  MSG msg;
  // The limit of 50 messages lets the call return even when messages keep arriving, as they do
  // from a running timer. PeekMessageA also hands out WM_TIMER, so the steps of a Script can run
  // from in here.
  for (int round = 0; round < 50; ++round) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The test kit's box catcher takes any dialog with an OK button for a
// message box; a sheet it should leave alone is marked as already seen.
void NotABox(HWND window) {
  if (window) SetPropA(window, "vx_caught", reinterpret_cast<HANDLE>(1));
}

// A modeless property sheet over pages of this file's choice.
class TestSheet {
 public:
  // Builds one page for each pair of dialog template id and dialog procedure, then opens the sheet
  // and lets its first messages run before the test touches it.
  TestSheet(std::vector<std::pair<WORD, DLGPROC>> pages, bool wizard) {
    std::vector<PROPSHEETPAGEA> psp;
    for (auto& [id, proc] : pages) {
      DWORD size = 0;
      // With PSP_DLGINDIRECT the page uses the template memory itself, and a page is created when
      // it is first shown. The copies are therefore kept in a member that lives as long as the
      // sheet.
      copies_.push_back(vxlog::GetPageTemplateCopy(id, &size));
      PROPSHEETPAGEA page = {};
      page.dwSize = sizeof page;
      page.dwFlags = PSP_DLGINDIRECT;
      page.hInstance = vxlog::module().language;
      page.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(copies_.back().get());
      page.pfnDlgProc = proc;
      psp.push_back(page);
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    // PSH_MODELESS makes PropertySheetA return at once with the window handle, which the cast
    // below relies on; a modal sheet would hold the test until it closed. PSH_PROPSHEETPAGE says
    // that ppsp points to page structures and not to page handles.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS | (wizard ? PSH_WIZARD : 0);
    header.hInstance = vxlog::module().language;
    // FindConfigureSheet compares with this same caption to pass over the profile's sheet. Change
    // both together, or the scripts will take this sheet for the Configure one.
    header.pszCaption = "Edit Web Log Profile";
    header.nPages = static_cast<UINT>(psp.size());
    header.ppsp = psp.data();
    window_ = reinterpret_cast<HWND>(PropertySheetA(&header));
    NotABox(window_);
    Settle();
  }
  ~TestSheet() {
    // A modeless sheet that has ended after OK or Cancel still exists as a window, and its creator
    // has to destroy it. The Settle that follows runs what the destruction left in the queue, so
    // nothing of it reaches the next sheet.
    if (IsWindow(window_)) DestroyWindow(window_);
    Settle();
  }
  HWND window() const { return window_; }
  // The page at that place, made current first.
  HWND page(int index) {
    // The page is made current before its handle is asked for, because a page that was never shown
    // has no window yet.
    PropSheet_SetCurSel(window_, nullptr, index);
    Settle();
    return PropSheet_GetCurrentPageHwnd(window_);
  }
  // OK: true when every page stored and the sheet ended.
  bool ok() {
    // A page that refuses keeps the sheet open, so the current page handle stays set and the
    // answer is false. The sheet window is destroyed only in the destructor, so a test may still
    // read the fields of a page after a refusal.
    PropSheet_PressButton(window_, PSBTN_OK);
    Settle();
    return PropSheet_GetCurrentPageHwnd(window_) == nullptr;
  }
  bool cancel() {
    PropSheet_PressButton(window_, PSBTN_CANCEL);
    Settle();
    return PropSheet_GetCurrentPageHwnd(window_) == nullptr;
  }

 private:
  std::vector<vxh::ResourceCopy> copies_;
  HWND window_ = nullptr;
};

// Sends the notification straight to the page and not a mouse click to the control. The control's
// own state does not change, and a disabled or hidden control is not held back. The call returns
// when the page's handler does, so a handler that opens a modal dialog keeps it waiting until that
// dialog closes.
void Click(HWND page, int id) {
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  Settle();
}
// CheckDlgButton changes the mark without telling the page, so the click notification follows to
// make the page react. When the box already has the wanted state nothing is sent, and the page
// keeps the state it had.
void SetCheck(HWND page, int id, bool on) {
  if ((IsDlgButtonChecked(page, id) == BST_CHECKED) != on) {
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(page, id);
  }
}
// CB_SETCURSEL does not raise CBN_SELCHANGE, so the notification is sent by hand; without it the
// page would not react to the new choice.
void SelectCombo(HWND page, int id, int index) {
  SendDlgItemMessageA(page, id, CB_SETCURSEL, index, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  Settle();
}
std::string Text(HWND page, int id) {
  // Text of 600 characters or more is cut to fit. The buffer starts empty, so a control that does
  // not exist reads as an empty string.
  char text[600] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}
std::string ComboSelection(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  // CB_GETCURSEL answers -1 when nothing is selected; the text is then not fetched and the result
  // is an empty string.
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[300] = "";
  if (index >= 0) SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}
std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  // List boxes and combo boxes use different message numbers for the same questions, so the window
  // class picks the set. The items must be shorter than 300 characters, since neither message that
  // fetches the text takes a buffer size.
  const bool combo = vxtest::window_class(list) == "ComboBox";
  const int count = static_cast<int>(SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[300] = "";
    SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}
// Every window of this thread is painted before the picture is taken.
BOOL CALLBACK Paint(HWND window, LPARAM) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}
void Shot(const std::string& name) {
  EnumThreadWindows(GetCurrentThreadId(), Paint, 0);
  // GDI may hold drawing calls back in a batch; flushing puts them on the screen before the
  // picture is taken.
  GdiFlush();
  vxtest::take_screenshot("db_pages_" + name);
}

// Unix path of the ini that ctest names in ODBCINI, as a Windows path.
std::string WindowsPathOfUnix(std::string unix_path) {
  // Wine shows the root of the Unix file system as drive Z:, so /home/a/odbc.ini becomes
  // Z:\home\a\odbc.ini.
  for (char& c : unix_path)
    if (c == '/') c = '\\';
  return "Z:" + unix_path;
}
std::string UnixPath(const std::string& windows_path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // The function is looked up at run time because only Wine's kernel32 exports it. Where it is
  // missing, or where it gives no path, the Windows path comes back unchanged.
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide, MAX_PATH);
  char* path = to_unix ? to_unix(wide) : nullptr;
  if (!path) return windows_path;
  std::string out = path;
  // Wine allocates the path on the process heap and leaves it to the caller to free, so it is
  // copied into the string first.
  HeapFree(GetProcessHeap(), 0, path);
  return out;
}

// The engine takes three registrations per process at most: every test
// keeps its profiles in one data folder.
const std::string& DataFolder() {
  static vxtest::TempFolder folder;
  // The lambda runs on the first call only, so the process registers once however many tests ask.
  // A failed registration is remembered as an empty string, which makes the ASSERT in SetUp fail
  // for each later test too.
  static const std::string data = [] {
    std::string d = folder.path() + "\\";
    return RIR_Register(d.c_str(), 60, 17742, nullptr, nullptr, nullptr, nullptr, ShowNothing) >= 0 ? d : "";
  }();
  return data;
}

class DbPages : public ::testing::Test {
 protected:
  // The language module comes first, since the page templates and texts are taken from it. The
  // profile is then entered with the engine, so that SavedAndRead has an entry to update.
  void SetUp() override {
    // LOAD_LIBRARY_AS_DATAFILE maps the module for its resources and runs none of its code.
    language_ = LoadLibraryExA(vxtest::product_file("ENGLISH.LNG").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(language_, nullptr);
    vxlog::RegisterModuleIdentity(vxlog::kLogModuleIdentity);
    vxlog::module().language = language_;
    vxh::SetLanguageResources(language_, 0);
    ASSERT_FALSE(DataFolder().empty());
    profile_ = AnalysisProfile_New();
    strcpy(profile_->Description, "Shop");
    ServerList_AddServer(&profile_->Servers, "LocalMachine", "C:\\logs\\ex*.log", "", "");
    ASSERT_EQ(RIR_CreateCyberEntry(profile_), 0);
    // The pages read their profile and their surroundings from this one shared object. Starting
    // from a fresh one keeps a protocol or profile list set by an earlier test out of this one.
    db_pages_sheet() = vxlog::DbPagesSheet();
    db_pages_sheet().profile = profile_;
  }
  // The order matters: the shared sheet state lets go of the profile before it is freed, and the
  // language resources are detached before their module is unloaded.
  void TearDown() override {
    vxlog::CloseOdbcConnection();
    db_pages_sheet() = vxlog::DbPagesSheet();
    AnalysisProfile_Free(profile_);
    vxh::SetLanguageResources(nullptr, 0);
    vxlog::module().language = nullptr;
    FreeLibrary(language_);
  }
  // Saves the profile through the engine and reads it back.
  AnalysisProfile* SavedAndRead() {
    // The checks here are EXPECT and not ASSERT because an ASSERT returns without a value, which a
    // method with a result cannot do. The caller owns the profile that comes back and must free
    // it.
    EXPECT_EQ(RIR_UpdateCyberEntry(profile_), 0);
    char path[MAX_PATH];
    BuildLogProfileFilename(path, profile_);
    AnalysisProfile* read = AnalysisProfile_New();
    EXPECT_EQ(ReadCyberFile(path, read), 4);
    return read;
  }

  HMODULE language_ = nullptr;
  vxtest::TempFolder folder_;
  AnalysisProfile* profile_ = nullptr;
};

// ---- Database and Real-Time ---------------------------------------------------

TEST_F(DbPages, DatabasePageStoresRealTimeSettingsThatReadBackThroughTheEngine) {
  // Both templates run on the same dialog procedure and must store the same values. The flag goes
  // back to 0 at the start of each round, since the first round leaves it at 1 and the checks
  // below expect the database to be off.
  for (WORD templ : {IDD_DATABASE_PAGE, IDD_DATABASE_ODBC_PAGE}) {
    profile_->BrisklaneFlag = 0;
    TestSheet sheet({{templ, DatabasePageProc}}, false);
    HWND page = sheet.page(0);
    ASSERT_NE(page, nullptr);
    // With the database off nothing below it can be chosen.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDX_REALTIME_ANALYSIS)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDE_REALTIME_INTERVAL)));
    // The boxes are ticked from the top down because each opens the next part: the analysis box is
    // disabled while the database is off, and Save As has to be enabled once the reports box is
    // ticked.
    SetCheck(page, IDX_DATABASE_ON, true);
    SetCheck(page, IDX_REALTIME_ANALYSIS, true);
    SetCheck(page, IDX_REALTIME_REPORTS, true);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDE_REALTIME_SAVE_AS)));
    // The unit is chosen before the interval is typed, because a change of unit resets an interval
    // outside the new range. Unit 1 takes 1 to 23, so 12 stands.
    SelectCombo(page, IDC_REALTIME_UNIT, 1);
    SetDlgItemTextA(page, IDE_REALTIME_INTERVAL, "12");
    SetDlgItemTextA(page, IDE_REALTIME_SAVE_AS, "C:\\Reports\\live.html");
    Shot(templ == IDD_DATABASE_PAGE ? "database_page" : "database_odbc_page");
    vxtest::MessageBoxCatcher boxes;
    ASSERT_TRUE(sheet.ok());
    EXPECT_TRUE(boxes.boxes().empty());

    AnalysisProfile* read = SavedAndRead();
    EXPECT_EQ(read->BrisklaneFlag, 1);
    EXPECT_EQ(read->RealtimeAnalysis, 1);
    EXPECT_EQ(read->RealtimeReports, 1);
    EXPECT_EQ(read->RealtimeReportFrequency, 1);
    EXPECT_EQ(read->RealtimeReportInterval, 12);
    EXPECT_STREQ(read->ReportSaveToPath, "C:\\Reports\\live.html");
    EXPECT_STREQ(read->ODBCBrisklane, "");
    AnalysisProfile_Free(read);
  }
}

TEST_F(DbPages, DatabasePageRefusesABadIntervalSaveAsOrRemoteRealTime) {
  profile_->BrisklaneFlag = 1;
  profile_->RealtimeAnalysis = profile_->RealtimeReports = 1;
  profile_->RealtimeReportInterval = 10;
  // Unit 0 takes 5 to 59 and unit 1 takes 1 to 23, so 4 and 24 fall just outside and the field is
  // reset to the lower end, 5 or 1. In the next three cases the interval 7 is good and stays,
  // while the path or the protocol is refused. The last case shows that 59 still counts and that
  // .HTM may be in capitals.
  const struct {
    const char* interval;
    int unit;
    const char* save_as;
    int protocol;
    const char* message;  // null: stored
    const char* field_after;
  } cases[] = {
      {"4", 0, "C:\\r\\a.htm", 0,
       "Invalid report frequency entered.\r\nThe valid range is 5 to 59.\r\nAutomatically resetting to the default "
       "value (5).",
       "5"},
      {"24", 1, "C:\\r\\a.htm", 0,
       "Invalid report frequency entered.\r\nThe valid range is 1 to 23.\r\nAutomatically resetting to the default "
       "value (1).",
       "1"},
      {"7", 2, "C:\\r\\a.txt", 0,
       "Please enter a valid 'Save As:' filename.  You must specify the full path to the file, and you must also use "
       "a '.HTM' extension.",
       "7"},
      {"7", 2, "", 0,
       "Please enter a valid 'Save As:' filename.  You must specify the full path to the file, and you must also use "
       "a '.HTM' extension.",
       "7"},
      {"7", 2, "C:\\r\\a.htm", 1,
       "Sorry.  The 'real-time' analysis option is only available for 'local' files.\r\nPlease specify a local file, "
       "or turn off real-time analysis.",
       "7"},
      {"59", 0, "C:\\r\\a.HTM", 0, nullptr, "59"},
  };
  for (const auto& c : cases) {
    db_pages_sheet().protocol = c.protocol;
    // A new sheet is opened for each case, so text left in the fields by a refusal does not carry
    // over into the next one.
    TestSheet sheet({{IDD_DATABASE_ODBC_PAGE, DatabasePageProc}}, false);
    HWND page = sheet.page(0);
    SelectCombo(page, IDC_REALTIME_UNIT, c.unit);
    SetDlgItemTextA(page, IDE_REALTIME_INTERVAL, c.interval);
    SetDlgItemTextA(page, IDE_REALTIME_SAVE_AS, c.save_as);
    vxtest::MessageBoxCatcher boxes;
    EXPECT_EQ(sheet.ok(), c.message == nullptr) << c.interval << " " << c.save_as;
    if (c.message) {
      // ASSERT ends the test here when no box was caught, since the lines below index the first
      // one.
      ASSERT_EQ(boxes.boxes().size(), 1u) << c.interval;
      EXPECT_EQ(boxes.boxes()[0].text, c.message);
      EXPECT_EQ(boxes.boxes()[0].caption, "Vexlanes");
      EXPECT_EQ(Text(page, IDE_REALTIME_INTERVAL), c.field_after);
    } else {
      EXPECT_EQ(profile_->RealtimeReportInterval, 59);
    }
  }
}

TEST_F(DbPages, ChangingTheUnitResetsAnIntervalOutsideItsRangeAtOnce) {
  profile_->BrisklaneFlag = 1;
  profile_->RealtimeAnalysis = profile_->RealtimeReports = 1;
  // 30 is good for the unit the page starts with but not for unit 2, so the change of unit alone
  // must bring the field to 1, before OK is pressed.
  profile_->RealtimeReportInterval = 30;
  TestSheet sheet({{IDD_DATABASE_PAGE, DatabasePageProc}}, false);
  HWND page = sheet.page(0);
  EXPECT_EQ(Text(page, IDE_REALTIME_INTERVAL), "30");
  SelectCombo(page, IDC_REALTIME_UNIT, 2);
  EXPECT_EQ(Text(page, IDE_REALTIME_INTERVAL), "1");
  // The arrows step within the unit's range only.
  NMUPDOWN step = {};
  step.hdr.hwndFrom = GetDlgItem(page, IDC_REALTIME_INTERVAL_SPIN);
  step.hdr.idFrom = IDC_REALTIME_INTERVAL_SPIN;
  step.hdr.code = UDN_DELTAPOS;
  // The field starts at 1 and must end at 2. The step of 10 therefore leaves the field as it was
  // and does not push it to an end of the range, since unit 2 starts at 1 and accepts 7 as well.
  for (int delta : {1, 1, -1, 10}) {
    step.iDelta = delta;
    SendMessageA(page, WM_NOTIFY, IDC_REALTIME_INTERVAL_SPIN, reinterpret_cast<LPARAM>(&step));
  }
  EXPECT_EQ(Text(page, IDE_REALTIME_INTERVAL), "2");
}

TEST_F(DbPages, TwoProfilesNeverShareADataSourceOrFolderButAProfileMayKeepItsOwn) {
  AnalysisProfile* other = AnalysisProfile_New();
  AnalysisProfile* stored = AnalysisProfile_New();
  strcpy(other->Description, "Other shop");
  // The list holds another profile and the saved copy of the profile being edited. The copy is
  // also named in the sheet state as stored, which is how the check can tell a profile's own place
  // from somebody else's.
  AnalysisProfile* list[] = {other, stored};
  db_pages_sheet().profiles = list;
  db_pages_sheet().profile_count = 2;
  db_pages_sheet().stored = stored;
  // Kind 2 is a data source and kind 1 a folder. A place collides only with one of the same kind:
  // the other profile's DSN=Shared; counts against a data source when its flag is 2, but not when
  // its flag is 1 and the text sits in the folder field. Case does not matter, so D:\Data and
  // d:\data are the same folder.
  const struct {
    WORD other_kind;
    const char* other_place;
    const char* place;
    bool collides;
  } cases[] = {
      {2, "DSN=Shared;", "dsn=shared;", true},
      {1, "DSN=Shared;", "DSN=Shared;", false},
      {1, "D:\\Data", "d:\\data", true},
      {2, "D:\\Data", "D:\\Data", false},
  };
  for (const auto& c : cases) {
    other->BrisklaneFlag = stored->BrisklaneFlag = c.other_kind;
    strcpy(c.other_kind == 2 ? other->ODBCBrisklane : other->BrisklaneRepository, c.other_place);
    // The saved copy gets the same place as the edited profile, yet a collision must bring up one
    // box, and that box must name the other shop.
    strcpy(c.other_kind == 2 ? stored->ODBCBrisklane : stored->BrisklaneRepository, c.place);
    strcpy(profile_->ODBCBrisklane, c.place);
    strcpy(profile_->BrisklaneRepository, c.place);
    vxtest::MessageBoxCatcher boxes;
    // The kind of the edited profile follows from how its place begins. The place was written to
    // both of its fields, so the flag set below decides which of them is in use.
    const bool odbc = strncmp(c.place, "DSN", 3) == 0 || strncmp(c.place, "dsn", 3) == 0;
    profile_->BrisklaneFlag = odbc ? 2 : 1;
    const int found = odbc ? vxlog::CheckOdbcSourceInUse(nullptr, profile_)
                           : vxlog::CheckDatabaseFolderInUse(nullptr, profile_);
    EXPECT_EQ(found, c.collides ? 1 : 0) << c.place;
    if (c.collides) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_NE(boxes.boxes()[0].text.find("the Brisklane database for \"Other shop\""), std::string::npos);
    }
    // Clears both places of the other profile, so that text written for one case cannot match in
    // the next.
    other->ODBCBrisklane[0] = other->BrisklaneRepository[0] = '\0';
  }
  AnalysisProfile_Free(other);
  AnalysisProfile_Free(stored);
}

// ---- Advanced Brisklane ---------------------------------------------------------

TEST_F(DbPages, AdvancedPageStoresTheFolderOrTheDefaultAndRefusesAnEmptyOne) {
  AnalysisProfile* other = AnalysisProfile_New();
  strcpy(other->Description, "Other shop");
  other->BrisklaneFlag = 1;
  strcpy(other->BrisklaneRepository, "D:\\Taken");
  // One pointer serves as a list of length one, with the count set to match. The variable must
  // outlive the sheets below, since the sheet state holds its address.
  db_pages_sheet().profiles = &other;
  db_pages_sheet().profile_count = 1;
  // D:\taken differs from the other profile's D:\Taken in case alone and must still be refused. In
  // the last case a folder is typed but the default is ticked, and an empty path is stored: an
  // empty path stands for the default folder, which is why an empty one with the default off is
  // refused.
  const struct {
    bool use_default;
    const char* folder;
    const char* message_start;  // null: stored
    const char* stored;
  } cases[] = {
      {false, "", "No path was entered for the Brisklane database location.", nullptr},
      {false, "D:\\taken", "The directory chosen is already being used as the Brisklane database for \"Other shop\".",
       nullptr},
      {false, "D:\\Shop data", nullptr, "D:\\Shop data"},
      {true, "D:\\Ignored", nullptr, ""},
  };
  for (const auto& c : cases) {
    TestSheet sheet({{IDD_ADVANCED_DATABASE_PAGE, AdvancedDatabasePageProc}}, false);
    HWND page = sheet.page(0);
    SetCheck(page, IDX_DATABASE_DEFAULT_FOLDER, c.use_default);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, IDE_DATABASE_FOLDER)) != 0, !c.use_default);
    // SetDlgItemTextA also writes to a disabled field, so the last case really does have a folder
    // in it when OK is pressed.
    SetDlgItemTextA(page, IDE_DATABASE_FOLDER, c.folder);
    if (c.stored && c.stored[0]) Shot("advanced_page");
    vxtest::MessageBoxCatcher boxes;
    EXPECT_EQ(sheet.ok(), c.message_start == nullptr) << c.folder;
    if (c.message_start) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      // rfind with position 0 can match only at the very start, so this tests how the message
      // begins and leaves the rest of it open.
      EXPECT_EQ(boxes.boxes()[0].text.rfind(c.message_start, 0), 0u) << boxes.boxes()[0].text;
    } else {
      AnalysisProfile* read = SavedAndRead();
      EXPECT_STREQ(read->BrisklaneRepository, c.stored);
      AnalysisProfile_Free(read);
    }
  }
  AnalysisProfile_Free(other);
}

// ---- Remote Reports -------------------------------------------------------------

TEST_F(DbPages, RemoteReportsChoiceReadsBackAsTheSameOwner) {
  // The names depend on the machine, so they are first read from a sheet that is closed without
  // OK. The loop then chooses each of them in turn.
  std::vector<std::string> items;
  {
    TestSheet sheet({{IDD_REMOTE_REPORTS_PAGE, RemoteReportsPageProc}}, false);
    HWND page = sheet.page(0);
    items = ListItems(GetDlgItem(page, IDC_REMOTE_OWNER));
    Shot("remote_reports_page");
  }
  ASSERT_GE(items.size(), 2u);  // "Anyone" and at least the account the test runs as
  EXPECT_EQ(items[0], "Anyone");
  for (size_t i = 0; i < items.size(); ++i) {
    {
      TestSheet sheet({{IDD_REMOTE_REPORTS_PAGE, RemoteReportsPageProc}}, false);
      HWND page = sheet.page(0);
      SelectCombo(page, IDC_REMOTE_OWNER, static_cast<int>(i));
      ASSERT_TRUE(sheet.ok());
    }
    AnalysisProfile* read = SavedAndRead();
    const std::string& item = items[i];
    // The owner is stored with a letter in front for its kind. An entry in brackets is a group, so
    // [Staff] is stored as gStaff; an entry without them is a user, so ann is stored as uann. The
    // first entry, Anyone, is stored as an empty string.
    const std::string expected = i == 0 ? "" : item[0] == '[' ? "g" + item.substr(1, item.size() - 2) : "u" + item;
    EXPECT_EQ(read->LogOwner, expected);
    AnalysisProfile_Free(read);
    // Reopens the page on the profile in memory, so the stored text also has to lead back to the
    // same entry of the list.
    TestSheet again({{IDD_REMOTE_REPORTS_PAGE, RemoteReportsPageProc}}, false);
    EXPECT_EQ(ComboSelection(again.page(0), IDC_REMOTE_OWNER), item);
  }
}

// ---- ZAZidiro -------------------------------------------------------------------

// Steps run from a timer while a modal sheet or dialog holds the thread;
// each is retried until it answers true. Anything still open after the
// steps stall is cancelled, so a fault fails the test instead of hanging it.
class Script {
 public:
  // Create the script before the call that opens the modal window, because that call does not
  // return until the window has closed. The timer belongs to the thread and not to a window, so
  // whichever message loop is running delivers its ticks. The callback gets no pointer to the
  // object and finds it through current_, so one script can be active at a time.
  explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 40, Tick);
  }
  ~Script() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // True only when the last step has answered true. A stall moves next_ one beyond the end, so no
  // further step runs and this stays false.
  bool finished() const { return next_ == steps_.size(); }
  size_t step() const { return next_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current_;
    // A step may run messages itself, through Settle or a message box, and the timer can fire
    // again inside it. The flag turns those ticks away; otherwise the same step would start a
    // second time before its first run had ended.
    if (!s || s->running_) return;
    s->running_ = true;
    if (s->next_ < s->steps_.size()) {
      if (s->steps_[s->next_]()) {
        ++s->next_;
        s->idle_ = 0;
      } else if (++s->idle_ > 250) {
        // Reached after 251 false answers in a row, which at 40 ms a tick is about ten seconds.
        // Each step that succeeds starts the count again.
        s->next_ = s->steps_.size() + 1;  // stalled: close what this thread shows
        EnumThreadWindows(GetCurrentThreadId(), CloseStalled, 0);
      }
    }
    s->running_ = false;
  }
  static BOOL CALLBACK CloseStalled(HWND window, LPARAM) {
    // A property sheet is itself a window of class #32770, so the sheet test comes before the
    // class test and the sheet gets its own Cancel. Both messages are posted, so the windows close
    // after the enumeration and the timer callback are done.
    ADD_FAILURE() << "left open: \"" << vxtest::window_text(window) << "\"";
    if (PropSheet_GetCurrentPageHwnd(window))
      PostMessageA(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    else if (vxtest::window_class(window) == "#32770")
      PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  static inline Script* current_ = nullptr;
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  int idle_ = 0;
  bool running_ = false;
  UINT_PTR timer_ = 0;
};

// The Configure ZAZidiro sheet: a wizard takes its current page's caption,
// so it is known as this thread's sheet that is not the profile's.
BOOL CALLBACK FindConfigureSheet(HWND window, LPARAM found) {
  // Windows that are not property sheets do not answer the question for a current page, and a
  // sheet that has ended answers null, so both are passed over. Returning TRUE goes on to the next
  // window, and FALSE below stops at the first match.
  if (vxtest::window_text(window) == "Edit Web Log Profile" || !PropSheet_GetCurrentPageHwnd(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}
HWND ConfigureSheet() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindConfigureSheet, reinterpret_cast<LPARAM>(&found));
  return found;
}
// The sheet's current page when its caption is that text.
HWND CurrentPage(const char* caption) {
  // Null means that no sheet is open yet or that a different page is showing. The script steps
  // turn it into false, so they simply wait for the next tick.
  HWND sheet = ConfigureSheet();
  HWND page = sheet ? PropSheet_GetCurrentPageHwnd(sheet) : nullptr;
  return page && vxtest::window_text(page) == caption ? page : nullptr;
}
// Posted, unlike Click, so that the step returns before the page handles it. If the handler opens
// a modal dialog, a sent message would keep the step running for as long as the dialog is open,
// and the step meant to answer that dialog would never start.
void PostClick(HWND page, int id) {
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

class ZAZidiroPages : public DbPages {
 protected:
  void SetUp() override {
    DbPages::SetUp();
    // The data source: a SQLite file, named in the ini that unixODBC reads.
    char ini_unix[MAX_PATH] = "";
    // The ini is written anew for each test, because its Database line points into that test's own
    // temporary folder. Paths inside the ini are Unix paths for unixODBC, while the ini itself is
    // opened through its Windows path.
    ASSERT_GT(GetEnvironmentVariableA("ODBCINI", ini_unix, sizeof ini_unix), 0u) << "ctest sets ODBCINI";
    const std::string database = folder_.file("facts.db");
    const std::string ini = "[vxtest]\nDriver=SQLite3\nDescription=Facts of the test\nDatabase=" +
                            UnixPath(database) + "\n";
    HANDLE file = CreateFileA(WindowsPathOfUnix(ini_unix).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(file);

    HMODULE library = BindOdbcLibrary();
    ASSERT_NE(library, nullptr);
    // Connects by driver and file, without the data source name, so the tables exist before the
    // pages first open the source.
    SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), ("DRIVER=SQLite3;Database=" + UnixPath(database) + ";").c_str(), "", "");
    ASSERT_NE(dbc, nullptr);
    // The order counts: the wizard test expects visitors ahead of staff, and the columns as
    // address, owner, city, visits. Counted from 1 this makes owner column 2 and city column 3,
    // the numbers checked after the block is stored.
    for (const char* sql : {"CREATE TABLE visitors (address VARCHAR(40), owner VARCHAR(60), city VARCHAR(40), "
                            "visits INTEGER)",
                            "CREATE TABLE staff (login VARCHAR(40), name VARCHAR(60))",
                            "INSERT INTO visitors VALUES ('127.0.0.1', 'Loopback Ltd', 'Here', 3)"}) {
      OdbcStatement stmt;
      ASSERT_TRUE(stmt.Alloc(dbc));
      ASSERT_TRUE(OdbcOk(Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)))
          << sql;
    }
    // Taken down in reverse order: the connection before its environment, the environment before
    // the library that holds its code. The shared handle is then cleared so that the pages do not
    // pick up one that has been freed.
    OdbcDisconnect(dbc);
    Odbc().SQLFreeEnv(OdbcSharedEnv());
    OdbcSetSharedEnv(SQL_NULL_HENV);
    FreeLibrary(library);
  }

  // Configures the IP block as a new one through the wizard.
  void ConfigureNewIPBlock(HWND zazidiro_page) {
    // The steps fill these by reference and the checks come after the wizard has closed, so they
    // are declared before the script and outlive it.
    std::vector<std::string> sources, tables, keys, displayed;
    Script script({
        [&] {
          HWND page = CurrentPage("Data Source");
          if (!page) return false;
          Shot("zazidiro_source");
          PostClick(page, IDB_ZAZIDIRO_SOURCE_BROWSE);
          return true;
        },
        [&] {
          HWND chooser = vxtest::find_window({"#32770", "Select Data Source", GetCurrentProcessId(), true});
          if (!chooser) return false;
          sources = ListItems(GetDlgItem(chooser, IDL_ODBC_SOURCES));
          // The search starts at the top with -1 and takes the first entry that begins with the
          // text, whatever its case.
          SendDlgItemMessageA(chooser, IDL_ODBC_SOURCES, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>("vxtest"));
          Shot("odbc_sources");
          PostMessageA(chooser, WM_COMMAND, IDOK, 0);
          return true;
        },
        [&] {
          HWND page = CurrentPage("Data Source");
          // Waits until the chosen name has arrived in the field. Pressing Next earlier would ask
          // the page to go on without a source.
          if (!page || Text(page, IDE_ZAZIDIRO_SOURCE) != "vxtest") return false;
          PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
          return true;
        },
        [&] {
          HWND page = CurrentPage("Table");
          if (!page) return false;
          tables = ListItems(GetDlgItem(page, IDC_ZAZIDIRO_TABLE));
          // CB_SELECTSTRING sends the page no notification, so the choice counts because the page
          // reads the combo box when Next is pressed.
          SendDlgItemMessageA(page, IDC_ZAZIDIRO_TABLE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>("visitors"));
          Shot("zazidiro_table");
          PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
          return true;
        },
        [&] {
          HWND page = CurrentPage("Key");
          if (!page) return false;
          keys = ListItems(GetDlgItem(page, IDC_ZAZIDIRO_KEY));
          SendDlgItemMessageA(page, IDC_ZAZIDIRO_KEY, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>("address"));
          Shot("zazidiro_key");
          PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
          return true;
        },
        [&] {
          HWND page = CurrentPage("Fields to Display");
          if (!page) return false;
          HWND available = GetDlgItem(page, IDL_ZAZIDIRO_AVAILABLE);
          for (const char* name : {"owner", "city"}) {
            LRESULT i = SendMessageA(available, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(name));
            // If a name were missing, i would be -1, which LB_SETSEL takes to mean all the
            // entries; the check of the displayed list would then fail.
            SendMessageA(available, LB_SETSEL, TRUE, i);
          }
          Click(page, IDB_ZAZIDIRO_ADD);  // sorted list: city first, then owner
          HWND shown = GetDlgItem(page, IDL_ZAZIDIRO_DISPLAYED);
          // Selects owner, the second entry. The first step up turns city, owner into owner, city.
          // The second changes nothing only if the selection moved along with owner; had it stayed
          // on the second place, city would move up and undo the first.
          SendMessageA(shown, LB_SETCURSEL, 1, 0);
          NMUPDOWN up = {};
          up.hdr.hwndFrom = GetDlgItem(page, IDC_ZAZIDIRO_ORDER);
          up.hdr.idFrom = IDC_ZAZIDIRO_ORDER;
          up.hdr.code = UDN_DELTAPOS;
          up.iDelta = -1;  // the up arrow
          SendMessageA(page, WM_NOTIFY, IDC_ZAZIDIRO_ORDER, reinterpret_cast<LPARAM>(&up));
          SendMessageA(page, WM_NOTIFY, IDC_ZAZIDIRO_ORDER, reinterpret_cast<LPARAM>(&up));  // already first
          displayed = ListItems(shown);
          Shot("zazidiro_fields");
          PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
          return true;
        },
        [&] {
          HWND page = CurrentPage("Reporting Options");
          if (!page) return false;
          SetDlgItemTextA(page, IDE_ZAZIDIRO_TITLE, "Owner");
          CheckDlgButton(page, IDX_ZAZIDIRO_ONLY_FOUND, BST_CHECKED);
          Shot("zazidiro_report");
          PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_FINISH, 0);
          return true;
        },
    });
    // The wizard runs inside this call, driven by the script's ticks, and the call returns once
    // Finish has closed it.
    Click(zazidiro_page, IDB_ZAZIDIRO_IP_CONFIGURE);
    // An ASSERT here leaves this method only; the test that called it goes on with its next line.
    ASSERT_TRUE(script.finished()) << "stalled at step " << script.step();
    EXPECT_NE(std::find(sources.begin(), sources.end(), "vxtest"), sources.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"visitors", "staff"}));  // as the driver lists them
    EXPECT_EQ(keys, (std::vector<std::string>{"address", "owner", "city", "visits"}));
    EXPECT_EQ(displayed, (std::vector<std::string>{"owner", "city"}));
  }
};

TEST_F(ZAZidiroPages, ANewBlockMadeThroughTheWizardReadsBackThroughTheEngine) {
  {
    TestSheet sheet({{IDD_ZAZIDIRO_PAGE, ZAZidiroPageProc}}, false);
    HWND page = sheet.page(0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDB_ZAZIDIRO_IP_CONFIGURE)));
    SetCheck(page, IDX_ZAZIDIRO_IP, true);
    SetCheck(page, IDX_ZAZIDIRO_USER, true);  // never configured: stores nothing
    Shot("zazidiro_page");
    ConfigureNewIPBlock(page);
    ASSERT_TRUE(sheet.ok());
  }
  EXPECT_EQ(profile_->lpZAZidiroAuthUser, nullptr);
  AnalysisProfile* read = SavedAndRead();
  const ZAZidiro* block = read->lpZAZidiroIP;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->ZAZidiroEnabled, 1);
  EXPECT_EQ(vxlog::DataSourceName(block->ZAZidiroDSN), "vxtest");
  EXPECT_STREQ(block->ZAZidiroTable, "visitors");
  EXPECT_STREQ(block->ZAZidiroKeyColumn, "address");
  EXPECT_STREQ(block->ZAZidiroReportTitle, "Owner");
  EXPECT_EQ(block->ZAZidiroShowOnlyZAZidiro, 1);
  // The columns are placed by their report sequence, so the order of the linked list does not
  // matter. The ASSERT in the loop keeps the sequence within the two places of this vector.
  std::vector<std::string> columns(2);
  for (const ZAZidiroData* d = block->lpColumns; d; d = d->next) {
    ASSERT_TRUE(d->ZAZidiroReportSequence == 0 || d->ZAZidiroReportSequence == 1);
    columns[d->ZAZidiroReportSequence] = d->ZAZidiroDataColumn;
    EXPECT_EQ(d->ZAZidiroColumnNumber, d->ZAZidiroDataColumn == std::string("owner") ? 2 : 3);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"owner", "city"}));
  EXPECT_EQ(read->lpZAZidiroAuthUser, nullptr);
  AnalysisProfile_Free(read);
}

TEST_F(ZAZidiroPages, AStoredBlockReopensOnItsChoicesAndKeepsOnlyACustomStatement) {
  ZAZidiro* block = AllocZAZidiro();
  strcpy(block->ZAZidiroDSN, "DSN=vxtest;");
  strcpy(block->ZAZidiroTable, "VISITORS");
  strcpy(block->ZAZidiroKeyColumn, "address");
  // Each entry is put at the head, so the list ends up as owner, city while the sequences say city
  // 0 and owner 1. The page must show city first, which proves that it goes by the sequence and
  // not by the list.
  for (auto [name, number, sequence] : {std::tuple{"city", 3, 0}, std::tuple{"owner", 2, 1}}) {
    ZAZidiroData* d = AllocZAZidiroData();
    strcpy(d->ZAZidiroDataColumn, name);
    d->ZAZidiroColumnNumber = number;
    d->ZAZidiroReportSequence = sequence;
    d->next = block->lpColumns;
    block->lpColumns = d;
  }
  std::string source, table, key, offered;
  std::vector<std::string> displayed;
  const std::string custom = "SELECT owner, city FROM visitors WHERE address = ? AND visits > 0";
  Script script({
      [&] {
        HWND page = CurrentPage("Data Source");
        if (!page) return false;
        source = Text(page, IDE_ZAZIDIRO_SOURCE);
        // This sheet is opened with FALSE and has tabs in place of Next buttons, so the script
        // goes to a page by its index.
        PropSheet_SetCurSel(ConfigureSheet(), nullptr, 1);
        return true;
      },
      [&] {
        HWND page = CurrentPage("Table");
        if (!page) return false;
        table = ComboSelection(page, IDC_ZAZIDIRO_TABLE);
        PropSheet_SetCurSel(ConfigureSheet(), nullptr, 2);
        return true;
      },
      [&] {
        HWND page = CurrentPage("Key");
        if (!page) return false;
        key = ComboSelection(page, IDC_ZAZIDIRO_KEY);
        PropSheet_SetCurSel(ConfigureSheet(), nullptr, 3);
        return true;
      },
      [&] {
        HWND page = CurrentPage("Fields to Display");
        if (!page) return false;
        displayed = ListItems(GetDlgItem(page, IDL_ZAZIDIRO_DISPLAYED));
        PropSheet_SetCurSel(ConfigureSheet(), nullptr, 4);
        return true;
      },
      [&] {
        HWND page = CurrentPage("Reporting Options");
        if (!page) return false;
        PostClick(page, IDB_ZAZIDIRO_ADVANCED);  // hidden in the template, still wired
        return true;
      },
      [&] {
        HWND dialog = vxtest::find_window({"#32770", "ZAZidiro Advanced SQL", GetCurrentProcessId(), true});
        if (!dialog) return false;
        offered = Text(dialog, IDE_ZAZIDIRO_SQL);
        Shot("zazidiro_advanced_sql");
        SetDlgItemTextA(dialog, IDE_ZAZIDIRO_SQL, custom.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
      },
      [&] {
        // Waits for the SQL dialog to be gone, so that OK does not reach the sheet while the
        // dialog is still open above it.
        if (vxtest::find_window({"#32770", "ZAZidiro Advanced SQL", GetCurrentProcessId()})) return false;
        PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return true;
      },
  });
  // Runs the sheet to its end and answers 1 for OK. The choices are written into the block that
  // was passed in.
  EXPECT_EQ(vxlog::ZAZidiroSheet(nullptr, FALSE, block, vxlog::kZAZidiroIP), 1);
  ASSERT_TRUE(script.finished()) << "stalled at step " << script.step();
  EXPECT_EQ(source, "vxtest");
  EXPECT_EQ(table, "visitors");
  EXPECT_EQ(key, "address");
  EXPECT_EQ(displayed, (std::vector<std::string>{"city", "owner"}));
  // Names take the catalog's spelling, since they go into the statement as
  // quoted identifiers; the key stays a parameter.
  EXPECT_EQ(offered, "SELECT * FROM \"visitors\" WHERE \"address\" = ?");
  EXPECT_EQ(block->ZAZidiroStatement, custom);
  FreeZAZidiro(block);
}

TEST_F(ZAZidiroPages, AMissingTableGivesWayToTheFirstAndACancelledSheetAnswersZero) {
  ZAZidiro* block = AllocZAZidiro();
  strcpy(block->ZAZidiroDSN, "DSN=vxtest;");
  // No such table exists in the database, so the page falls back to the first one listed, which is
  // visitors.
  strcpy(block->ZAZidiroTable, "gone");
  strcpy(block->ZAZidiroStatement, "SELECT 1");
  std::string table;
  Script script({
      [&] {
        if (!CurrentPage("Data Source")) return false;
        PropSheet_SetCurSel(ConfigureSheet(), nullptr, 1);
        return true;
      },
      [&] {
        HWND page = CurrentPage("Table");
        if (!page) return false;
        table = ComboSelection(page, IDC_ZAZIDIRO_TABLE);
        PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return true;
      },
  });
  EXPECT_EQ(vxlog::ZAZidiroSheet(nullptr, FALSE, block, vxlog::kZAZidiroAuthUser), 0);
  ASSERT_TRUE(script.finished()) << "stalled at step " << script.step();
  EXPECT_EQ(table, "visitors");
  // The block has taken the new table and lost its statement although the sheet was cancelled and
  // answered 0. A caller who needs the old values after a cancel has to keep a copy.
  EXPECT_STREQ(block->ZAZidiroTable, "visitors");
  EXPECT_STREQ(block->ZAZidiroStatement, "");  // another table, another statement
  FreeZAZidiro(block);
}

TEST_F(ZAZidiroPages, TheDataSourcePageRefusesToGoOnWithoutAConnectedSource) {
  ZAZidiro* block = AllocZAZidiro();
  // The ini names vxtest alone, so connecting to this source fails.
  strcpy(block->ZAZidiroDSN, "DSN=nowhere;");
  std::vector<vxtest::MessageBoxCatcher::Box> boxes;
  bool odbc_error = false, stayed = false;
  Script script({
      [&] {
        // The stored source cannot be reached as the sheet starts.
        HWND box = vxtest::find_window({"#32770", "ODBC Error", GetCurrentProcessId()});
        if (!box) return false;
        odbc_error = true;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
      },
      [&] {
        HWND page = CurrentPage("Data Source");
        if (!page) return false;
        // The sheet has buttons of its own and was not opened through TestSheet, so it is marked
        // here; otherwise the catcher below could take it for a message box.
        NotABox(ConfigureSheet());
        vxtest::MessageBoxCatcher catcher;
        // Sent and not posted, so the refusal box opens and the catcher deals with it before the
        // call returns. The boxes can then be copied while the catcher still exists.
        PropSheet_PressButton(ConfigureSheet(), PSBTN_NEXT);
        Settle();
        boxes = catcher.boxes();
        stayed = CurrentPage("Data Source") != nullptr;
        PostMessageA(ConfigureSheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return true;
      },
  });
  EXPECT_EQ(vxlog::ZAZidiroSheet(nullptr, TRUE, block, vxlog::kZAZidiroIP), 0);
  ASSERT_TRUE(script.finished()) << "stalled at step " << script.step();
  EXPECT_TRUE(odbc_error);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "You must choose a valid ODBC data source before continuing.");
  FreeZAZidiro(block);
}

// ---- New data source -------------------------------------------------------------

// The chooser over the data source "vxtest" that unixODBC lists.
class OdbcChooser : public ZAZidiroPages {};

TEST_F(OdbcChooser, ANewSourceForAFreshFileIsChosenKeptAndUsedByTheMirror) {
  const std::string database = UnixPath(folder_.file("fresh.db"));
  std::vector<std::string> drivers;
  std::vector<vxtest::MessageBoxCatcher::Box> refused;
  std::string chosen;
  bool kept_open = false;
  Script script({
      [&] {
        HWND chooser = vxtest::find_window({"#32770", "Select Data Source", GetCurrentProcessId(), true});
        if (!chooser) return false;
        PostClick(chooser, IDB_ODBC_NEW_SOURCE);
        return true;
      },
      [&] {
        HWND dialog = vxtest::find_window({"#32770", "New Data Source", GetCurrentProcessId(), true});
        if (!dialog) return false;
        drivers = ListItems(GetDlgItem(dialog, IDC_ODBC_DRIVER));
        SendDlgItemMessageA(dialog, IDC_ODBC_DRIVER, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>("SQLite3"));
        SetDlgItemTextA(dialog, IDE_ODBC_DATABASE, database.c_str());
        {
          // A name the driver manager lists already is refused, as is a bad one.
          vxtest::MessageBoxCatcher catcher;
          // VXTEST is the listed vxtest in other letters, a;b contains the character that
          // separates fields in a connection string, and the last name is empty. Each OK is sent,
          // so its box has been dealt with before the next name is tried.
          for (const char* name : {"VXTEST", "a;b", ""}) {
            SetDlgItemTextA(dialog, IDE_ODBC_NAME, name);
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
          }
          refused = catcher.boxes();
        }
        kept_open = IsWindow(dialog) != FALSE;
        SetDlgItemTextA(dialog, IDE_ODBC_NAME, "Fresh shop");
        Shot("odbc_new_source");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
      },
      [&] {
        HWND chooser = vxtest::find_window({"#32770", "Select Data Source", GetCurrentProcessId(), true});
        // The chooser stays open beneath the New Data Source dialog, so finding it is not enough;
        // the step waits until the dialog above it has gone.
        if (!chooser || vxtest::find_window({"#32770", "New Data Source", GetCurrentProcessId(), true})) return false;
        HWND list = GetDlgItem(chooser, IDL_ODBC_SOURCES);
        char text[300] = "";
        // Nothing is selected by the script here, so the entry read is the one the chooser
        // selected by itself after the new source was made.
        const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (at >= 0) SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(text));
        chosen = text;
        Shot("odbc_sources_new");
        PostMessageA(chooser, WM_COMMAND, IDOK, 0);
        return true;
      },
  });
  {
    TestSheet sheet({{IDD_DATABASE_ODBC_PAGE, DatabasePageProc}}, false);
    HWND page = sheet.page(0);
    SetCheck(page, IDX_DATABASE_ON, true);
    // Moves the mark to the ODBC button without telling the page; the Click that follows does.
    // That Click returns only after the chooser has closed, so by then the script must have
    // finished.
    CheckRadioButton(page, IDR_DATABASE_LOCAL, IDR_DATABASE_ODBC, IDR_DATABASE_ODBC);
    Click(page, IDR_DATABASE_ODBC);  // with no source yet the chooser opens by itself
    ASSERT_TRUE(script.finished()) << "stalled at step " << script.step();
    ASSERT_TRUE(sheet.ok());
  }
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0].text, "A data source named \"VXTEST\" exists already. Choose another name.");
  for (size_t i : {1, 2}) EXPECT_EQ(refused[i].text.rfind("Enter a name for the data source", 0), 0u);
  EXPECT_TRUE(kept_open);
  EXPECT_EQ(chosen, "Fresh shop");

  // unixODBC does not list what Wine's installer keeps: the profile names the driver.
  const std::string expected = "DRIVER={SQLite3};DATABASE=" + database + ";";
  AnalysisProfile* read = SavedAndRead();
  EXPECT_EQ(read->BrisklaneFlag, 2);
  EXPECT_EQ(read->ODBCBrisklane, expected);
  EXPECT_EQ(RIR_DoODBCTablesExist(read), 0);  // makes them in the fresh file
  EXPECT_EQ(RIR_DoODBCTablesExist(read), 1);
  AnalysisProfile_Free(read);
  EXPECT_NE(GetFileAttributesA(folder_.file("fresh.db").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(OdbcNewSource, AFieldIsOneValueWhateverItHolds) {
  // The driver is put in braces in each case. Another value gets braces when it holds a semicolon
  // or a brace, or begins and ends with a blank, and a closing brace inside is doubled:
  // a.db};UID={admin becomes {a.db}};UID={admin} and stays one value. An equals sign alone needs
  // no braces, as host=1 shows, and an empty value drops its field altogether.
  const struct {
    const char* driver;
    const char* database;
    const char* server;
    const char* text;
  } cases[] = {
      {"SQLite3", "/srv/db/shop.db", "", "DRIVER={SQLite3};DATABASE=/srv/db/shop.db;"},
      {"PostgreSQL ANSI", "shop", "db.example.com", "DRIVER={PostgreSQL ANSI};DATABASE=shop;SERVER=db.example.com;"},
      {"SQLite3", "a.db;UID=admin", "", "DRIVER={SQLite3};DATABASE={a.db;UID=admin};"},
      {"SQLite3", "a.db};UID={admin", "", "DRIVER={SQLite3};DATABASE={a.db}};UID={admin};"},
      {"Odd}", "{x}", " padded ", "DRIVER={Odd}}};DATABASE={{x}}};SERVER={ padded };"},
      {"SQLite3", "", "host=1", "DRIVER={SQLite3};SERVER=host=1;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vxlog::DriverConnectText(c.driver, {{"DATABASE", c.database}, {"SERVER", c.server}}), c.text)
        << c.database;
}

TEST(ZAZidiroFieldList, DisplayHideAndMoveKeepTheSequencesDense) {
  vxlog::ZAZidiroSheetState sheet;
  for (const char* name : {"a", "b", "c", "d"}) sheet.fields.push_back({name, 0, -1, 0, false});
  // Spells the displayed fields in order of their sequence, so a field that is hidden or has a
  // sequence outside 0 to 3 does not appear.
  auto order = [&] {
    std::string out;
    for (int s = 0; s < 4; ++s)
      for (const auto& f : sheet.fields)
        if (f.displayed && f.sequence == s) out += f.name;
    return out;
  };
  // The numbers are places in the fields vector, not on the display. Fields 2, 0 and 3 are c, a
  // and d, and each goes to the end, which gives cad.
  for (size_t i : {2, 0, 3}) vxlog::DisplayField(sheet, i);
  EXPECT_EQ(order(), "cad");
  EXPECT_FALSE(vxlog::MoveField(sheet, 2, -1));  // the first cannot go up
  EXPECT_FALSE(vxlog::MoveField(sheet, 3, 1));   // nor the last down
  EXPECT_TRUE(vxlog::MoveField(sheet, 3, 0));
  EXPECT_EQ(order(), "cda");
  // Takes c out from the front, so d and a move up to 0 and 1, and b then joins at 2 to give dab.
  vxlog::HideField(sheet, 2);
  EXPECT_EQ(order(), "da");
  vxlog::DisplayField(sheet, 1);
  EXPECT_EQ(order(), "dab");
}

}  // namespace
