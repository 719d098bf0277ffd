// The module's side of the protocol in this process: the functions it
// offers, its profile list, copy and delete, the data-path lock with its
// question and wait dialog, the profile wizard and the option pages. The
// program runs from a test folder of its own, so VXM_LINK\ is this test's.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_db_format.h"
#include "link_module.h"
#include "link_module_res.h"
#include "link_options.h"
#include "link_profiles.h"
#include "link_report.h"
#include "link_run.h"
#include "link_schedules.h"
#include "link_sheet.h"
#include "vx_protocol.h"
#include "vx_report_language_ids.h"
#include "vx_testkit.h"
#include "vx_ui.h"
#include "vxla.h"

using namespace vxlink;

// Calls the module's exported functions directly and checks what they return, write to INI files
// and show on screen. A fixture empties the module's folder before and after a test, and a fixture
// derived from it also opens the options sheet in a window of its own. Module calls that open a
// modal dialog block the test's thread, so a second thread finds the dialog, fills it in and
// closes it. The test joins that thread before it looks at the results the thread left. Small
// helpers write profiles, read INI values, poll for windows and walk the language files and the
// tree.
VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number);

namespace {

// The path is copied into a string before the local buffer goes. Callers append file names
// straight to it, so they count on its trailing backslash.
std::string ModuleFolder() {
  char folder[MAX_PATH];
  return GetLocalSubPath(ModuleInstance(), folder);
}

// Empties VXM_LINK\ of this test program.
void ClearModuleFolder() {
  const std::string folder = ModuleFolder();
  // Fails without harm when the folder is there already; otherwise the profile writers below would
  // have no folder to write into.
  CreateDirectoryA(folder.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      WIN32_FIND_DATAA inner;
      HANDLE f = FindFirstFileA((folder + name + "\\*").c_str(), &inner);
      if (f != INVALID_HANDLE_VALUE) {
        // Goes one level deep only. DeleteFileA fails on "." and ".." and on nested folders, so
        // RemoveDirectoryA below succeeds just for folders that hold nothing but files.
        do DeleteFileA((folder + name + "\\" + inner.cFileName).c_str());
        while (FindNextFileA(f, &inner));
        FindClose(f);
      }
      RemoveDirectoryA((folder + name).c_str());
    } else {
      DeleteFileA((folder + name).c_str());
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// Writes a minimal profile with these three keys and returns its full path, which tests pass on as
// the profile's ModuleText2.
std::string WriteProfile(const std::string& file, const std::string& description, const std::string& server,
                         const std::string& page) {
  const std::string lap = ModuleFolder() + file;
  WritePrivateProfileStringA("Main", "Description", description.c_str(), lap.c_str());
  WritePrivateProfileStringA("Main", "WebServerName", server.c_str(), lap.c_str());
  WritePrivateProfileStringA("Main", "StartingPage", page.c_str(), lap.c_str());
  // Three null strings ask Windows to flush its cached copy of the INI file, so the module reads
  // what was just written.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, lap.c_str());
  return lap;
}

// A key that does not exist gives an empty string, the same as a key with an empty value. Values
// are cut at 4095 characters.
std::string IniText(const std::string& file, const char* section, const char* key) {
  char text[4096] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
  return text;
}

// True for folders as well as files, which the delete test relies on.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A visible dialog of this process with a descendant of the given id.
HWND FindDialogWith(int control_id) {
  // Carries the wanted id into the enumeration and the matching top-level window back out of it.
  std::pair<int, HWND> search = {control_id, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<std::pair<int, HWND>*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
        HWND found = nullptr;
        std::pair<int, HWND*> inner = {s->first, &found};
        // EnumChildWindows visits grandchildren too, so a control on a property page is found
        // although its direct parent is the page and not the sheet. What is kept is the top-level
        // window, not the control.
        EnumChildWindows(
            w,
            [](HWND c, LPARAM lp2) -> BOOL {
              auto* in = reinterpret_cast<std::pair<int, HWND*>*>(lp2);
              // IsWindowVisible also looks at the parents, so a control on a hidden wizard or
              // sheet page does not match. That lets a test wait for a page by one of its
              // controls.
              if (GetDlgCtrlID(c) == in->first && IsWindowVisible(c)) {
                *in->second = c;
                return FALSE;
              }
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&inner));
        if (found) s->second = w;
        // FALSE ends the enumeration at the first match; TRUE goes on to the next top-level
        // window.
        return found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// Looks about every 50 ms and returns null when the time is up: 20000 ms makes 400 looks. It
// sleeps without pumping messages, so it belongs in a thread other than the one that owns the
// dialog, which would otherwise be stalled.
HWND WaitForDialogWith(int control_id, int ms = 20000) {
  HWND w = nullptr;
  for (int waited = 0; waited < ms && !(w = FindDialogWith(control_id)); waited += 50) Sleep(50);
  return w;
}

// The current page of a sheet.
HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// SendMessageA returns after the window's own thread has handled the text, so a driver thread can
// press a button right afterwards and the new text counts.
void SetText(HWND page, int id, const char* text) { SendMessageA(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

// Gives a test an empty module folder. Clearing it before the test as well covers files left by a
// run that was aborted.
class LinkModuleProtocol : public ::testing::Test {
 protected:
  void SetUp() override { ClearModuleFolder(); }
  void TearDown() override {
    // The module's profile list outlives the call that built it, so it is dropped together with
    // the files it describes.
    LinkModule_FreeProfiles();
    ClearModuleFolder();
  }
};

TEST_F(LinkModuleProtocol, OffersItsFunctionsByNumber) {
  // The protocol's numbers have gaps: these must give a function, and the ones on the next line
  // must give null.
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 14, 22, 23, 26}) EXPECT_NE(IsFunctionSupported(n), nullptr) << n;
  for (int n : {0, 6, 10, 13, 15, 27, 40}) EXPECT_EQ(IsFunctionSupported(n), nullptr) << n;
  // The number alone does not tell the signature, so the pointer is cast to the type that belongs
  // to that number before the call.
  auto help = as_module_function<FN_VXM_GetProfileHelp>(IsFunctionSupported(FN_VXM_GetProfileHelp));
  EXPECT_STREQ(reinterpret_cast<const char*>(help(0, 0)),
               "Report on site quality and detect problem areas on your web site: broken links, slow pages, HTML "
               "syntax and more.");
}

TEST_F(LinkModuleProtocol, ListsTheProfilesOfTheModuleFolder) {
  PROFILE* out = nullptr;
  // An empty folder answers MR_Failed, which is not the MR_EndOfList that follows the last profile
  // of a filled one.
  EXPECT_EQ(PSL_FindProfile(nullptr, nullptr, nullptr, &out), MR_Failed);  // no .LAP file at all

  const std::string a = WriteProfile("LINK0.LAP", "Intranet", "intranet.example.com", "/index.html");
  const std::string b = WriteProfile("LINK1.LAP", "Shop", "shop.example.com", "/");
  std::vector<PROFILE> listed;
  PROFILE* previous = nullptr;
  INT_PTR result;
  // The search is an iterator without a handle: null as the previous profile starts it, and the
  // profile just returned asks for the one after it.
  while ((result = PSL_FindProfile(nullptr, previous, nullptr, &out)) == MR_Done) {
    ASSERT_NE(out, nullptr);
    // Keeps a copy of the entry, so the checks below do not depend on what later calls do with the
    // module's own.
    listed.push_back(*out);
    previous = out;
  }
  EXPECT_EQ(result, MR_EndOfList);
  ASSERT_EQ(listed.size(), 2u);
  for (const PROFILE& p : listed) {
    EXPECT_EQ(p.Kind, MK_Link);
    // Tells the two profiles apart by name, so the test does not depend on the order in which the
    // folder lists them.
    const bool first = std::string(p.Name) == "Intranet";
    EXPECT_STREQ(p.Detail, first ? "http://intranet.example.com/index.html" : "http://shop.example.com/");
    // Compared without regard to case, as Windows treats paths.
    EXPECT_EQ(lstrcmpiA(p.ModuleText2, (first ? a : b).c_str()), 0) << p.ModuleText2;
    EXPECT_NE(LinkModule_FindProfileByPath(p.ModuleText2), nullptr);
  }
}

TEST_F(LinkModuleProtocol, DeleteRemovesTheProfileAndOnlyItsDataFolder) {
  const std::string lap = WriteProfile("LINK3.LAP", "Gone", "gone.example.com", "/");
  const std::string folder = ModuleFolder();
  CreateDirectoryA((folder + "LINK3").c_str(), nullptr);
  // LINK30 begins with the name of the deleted profile. Matching folders by the prefix "LINK3"
  // would remove it too.
  CreateDirectoryA((folder + "LINK30").c_str(), nullptr);
  HANDLE f = CreateFileA((folder + "LINK3\\DOZAZADO.DAT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // The file was opened without sharing, so an open handle would keep the module from deleting it
  // and then its folder.
  CloseHandle(f);
  f = CreateFileA((folder + "LINK30\\DOZAZADO.DAT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);

  PROFILE p = {};
  // Only the path is filled in: deleting must work from ModuleText2 alone.
  strcpy(p.ModuleText2, lap.c_str());
  EXPECT_EQ(PSL_DeleteProfile(nullptr, &p), MR_Done);
  EXPECT_FALSE(Exists(lap));
  EXPECT_FALSE(Exists(folder + "LINK3"));
  EXPECT_TRUE(Exists(folder + "LINK30\\DOZAZADO.DAT"));

  // A profile path that climbs out of the module folder removes no folder
  // outside it.
  vxtest::TempFolder outside;
  outside.write("victim\\keep.txt", "x");
  PROFILE hostile = {};
  // The data folder is named after the .LAP file, here "victim" beside victim.LAP, so going by the
  // path alone would remove it. No such .LAP is written, and the call still reports MR_Done.
  snprintf(hostile.ModuleText2, sizeof hostile.ModuleText2, "%s\\victim.LAP", outside.path().c_str());
  EXPECT_EQ(PSL_DeleteProfile(nullptr, &hostile), MR_Done);
  EXPECT_TRUE(outside.exists("victim\\keep.txt"));
}

// An event file whose profile is gone is skipped, and the events after it
// are still handed out; deleting an event removes its file only.
TEST_F(LinkModuleProtocol, EventsOfMissingProfilesAreSkippedAndDeleteRemovesTheFile) {
  const std::string lap = WriteProfile("LINK0.LAP", "Site", "site.example.com", "/");
  PROFILE* profile = nullptr;
  // Loads the profiles first and keeps the pointer, so that the event can be checked to refer to
  // this very entry of the list.
  ASSERT_EQ(PSL_FindProfile(nullptr, nullptr, nullptr, &profile), MR_Done);
  const std::string folder = ModuleFolder();
  // Writes an event with nothing but a start time and a profile. The checks below expect such an
  // event to be active, with its start time unchanged as its next run.
  auto write_event = [&](const char* file, const std::string& profile_file) {
    const std::string las = folder + file;
    WritePrivateProfileStringA("Main", "StartTime", "2000000000", las.c_str());
    WritePrivateProfileStringA("Main", "AssociatedProfileFilename", profile_file.c_str(), las.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, las.c_str());
    return las;
  };
  // LINK9.LAP is not written by this test, so this event is the one to be skipped. It sits in
  // LINK0.LAS, ahead of the good one by name.
  write_event("LINK0.LAS", folder + "LINK9.LAP");
  const std::string kept = write_event("LINK1.LAS", lap);

  SCHEDULE_EVENT* event = nullptr;
  ASSERT_EQ(PSL_FindScheduledEvent(nullptr, nullptr, &event), MR_Done);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->Profile, profile);
  EXPECT_EQ(event->Active, 1);
  EXPECT_EQ(event->NextRun, 2000000000);
  SCHEDULE_EVENT* next = nullptr;
  EXPECT_EQ(PSL_FindScheduledEvent(nullptr, event, &next), MR_EndOfList);

  EXPECT_EQ(PSL_DeleteScheduledEvent(nullptr, event), MR_Done);
  EXPECT_FALSE(Exists(kept));
  // Skipping an event must not delete its file, and deleting the other event must leave both this
  // file and the profile alone.
  EXPECT_TRUE(Exists(folder + "LINK0.LAS"));
  EXPECT_TRUE(Exists(lap));
}

// The sheet with its Upload Path page, and the FTP login dialog, as a user
// sees them.
TEST_F(LinkModuleProtocol, SheetWithTheUploadPageAndTheLoginDialog) {
  const std::string lap = WriteProfile("LINK0.LAP", "Uploaded", "www.example.com", "/");
  std::atomic<bool> upload{false};
  std::thread driver([&] {
    HWND sheet = vxtest::wait_for_window({"", "Edit Link Analysis Profile (Uploaded)", GetCurrentProcessId()}, 20000);
    if (!sheet) return;
    // Pages are counted from 0, so this is the fourth. The message is sent and not posted, so the
    // page has changed before the next line asks for it.
    SendMessageA(sheet, PSM_SETCURSEL, 3, 0);
    upload = GetDlgItem(Page(sheet), IDE_UPLOAD_PATH) != nullptr;
    // Gives the sheet time to paint before the picture is taken.
    Sleep(200);
    vxtest::take_screenshot("link_sheet_upload");
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  auto data = std::make_unique<LinkAnalysisDataStruct>();
  memset(data.get(), 0, sizeof *data);
  // Runs the sheet to its end in this thread and comes back after the driver has pressed OK.
  VXLA_DoLinkAnalysisWizard(nullptr, data.get(), FALSE, lap.c_str(), 1, TRUE);
  driver.join();
  EXPECT_TRUE(upload.load());
  EXPECT_EQ(IniText(lap, "Main", "Description"), "Uploaded");

  std::atomic<bool> login{false};
  std::thread answer([&] {
    if (HWND dialog = WaitForDialogWith(IDE_LOGIN_USER)) {
      login = IsWindowVisible(GetDlgItem(dialog, IDB_LOGIN_BROWSE)) != FALSE;  // an FTP login browses
      vxtest::take_screenshot("link_login");
      // Posted, so this thread does not have to wait for the handler that ends the dialog.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  char user[64] = "", password[64] = "", path[VXUI_PATH_LEN] = "ftp://ftp.example.com/site";
  // Cancel makes the dialog return FALSE. The path buffer has the full VXUI_PATH_LEN, as the
  // dialog is handed the array without its size.
  EXPECT_FALSE(LinkLoginDialog(nullptr, user, password, true, path));
  answer.join();
  EXPECT_TRUE(login.load());
}

TEST_F(LinkModuleProtocol, CopyMakesCopyOfAndOpensTheSheetOnIt) {
  const std::string lap = WriteProfile("LINK0.LAP", "Site", "site.example.com", "/");
  PROFILE p = {};
  strcpy(p.Name, "Site");
  strcpy(p.ModuleText2, lap.c_str());
  std::atomic<bool> seen{false};
  std::thread driver([&] {
    HWND sheet = WaitForDialogWith(IDE_START_DESCRIPTION);
    if (!sheet) return;
    // The title already names the copy, which shows that the sheet was opened on the new profile
    // and not on the one copied.
    seen = vxtest::window_text(sheet) == "Edit Link Analysis Profile (Copy of Site)";
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  PROFILE* out = nullptr;
  EXPECT_EQ(PSL_CopyProfile(nullptr, &p, &out), MR_Done);
  driver.join();
  EXPECT_TRUE(seen);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out->Name, "Copy of Site");
  // LINK0 is taken by the original, so the copy gets the next number, LINK1.
  EXPECT_EQ(lstrcmpiA(out->ModuleText2, (ModuleFolder() + "LINK1.LAP").c_str()), 0) << out->ModuleText2;
  EXPECT_EQ(IniText(out->ModuleText2, "Main", "Description"), "Copy of Site");
  // The original must keep its own description: the copy may not be written over it.
  EXPECT_EQ(IniText(lap, "Main", "Description"), "Site");
}

// The sheet of an existing profile: verification choices and an exclude
// filter for a subdirectory, saved with OK.
TEST_F(LinkModuleProtocol, SheetEditsVerificationAndAddsASubdirectoryFilter) {
  const std::string lap = WriteProfile("LINK0.LAP", "Edited", "www.example.com", "/");
  PROFILE p = {};
  strcpy(p.ModuleText2, lap.c_str());
  std::atomic<bool> driven{false};
  std::thread driver([&] {
    HWND sheet = WaitForDialogWith(IDE_START_DESCRIPTION);
    if (!sheet) return;
    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    HWND page = Page(sheet);
    if (!GetDlgItem(page, IDX_VER_OUTSIDE)) return;
    // BM_SETCHECK sets the state without a click.
    SendMessageA(GetDlgItem(page, IDX_VER_OUTSIDE), BM_SETCHECK, BST_UNCHECKED, 0);
    // BM_SETCHECK does not clear the other radio button of a group, so the old choice is unchecked
    // by hand before the new one is checked. Otherwise both would read as chosen.
    SendMessageA(GetDlgItem(page, IDR_VER_ALL_FILES), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(page, IDR_VER_SELECTED_FILES), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(page, IDX_VER_IMAGES), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(page, IDX_VER_DOCUMENTS), BM_SETCHECK, BST_CHECKED, 0);
    vxtest::take_screenshot("link_sheet_verification");
    SendMessageA(sheet, PSM_SETCURSEL, 2, 0);
    page = Page(sheet);
    // Posted because the handler opens a modal dialog. A sent message would not return until that
    // dialog closed, and this thread is the one that has to close it.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_FILTER_ADD, BN_CLICKED), 0);
    HWND edit = WaitForDialogWith(IDE_FILTER_URL);
    if (!edit) return;
    SendMessageA(GetDlgItem(edit, IDE_FILTER_URL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("/private"));
    SendMessageA(GetDlgItem(edit, IDX_FILTER_SUBDIR), BM_SETCHECK, BST_CHECKED, 0);
    vxtest::take_screenshot("link_filter_edit");
    PostMessageA(edit, WM_COMMAND, IDOK, 0);
    // The sheet may be used again only after the filter dialog has closed and handed over its
    // filter; pressing OK earlier could save the sheet without it.
    vxtest::wait_window_gone(edit, 10000);
    Sleep(200);
    vxtest::take_screenshot("link_sheet_filters");
    driven = true;
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  PROFILE* out = nullptr;
  INT_PTR result = PSL_EditProfile(nullptr, &p, &out);
  driver.join();
  ASSERT_TRUE(driven);
  EXPECT_EQ(result, MR_Done);
  // Editing an existing profile hands back the caller's own entry and not a new one.
  EXPECT_EQ(out, &p);
  EXPECT_EQ(IniText(lap, "Main", "OutsideLinks"), "0");
  // The two checked boxes are stored as one decimal number of combined bits: 0x2 | 0x20 is 34.
  EXPECT_EQ(IniText(lap, "Main", "FileTypeLinks"), std::to_string(0x2 | 0x20));
  EXPECT_EQ(IniText(lap, "Filters", "NumFilters"), "1");
  EXPECT_EQ(IniText(lap, "Filters", "Flag1"), "1");
  // The page completes what was typed: "/private" gets the scheme and server in front and, as a
  // subdirectory, a slash at its end. Filter keys are numbered from 1, not 0.
  EXPECT_EQ(IniText(lap, "Filters", "URL1"), "http://www.example.com/private/");
}

TEST(LinkDataPathLock, MutexNameIsThePathUpperCasedWithUnderscores) {
  // Windows reads a backslash in a mutex name as the end of a namespace prefix, so backslashes
  // become underscores. Upper case makes two spellings of one path share one lock. Colons, dots
  // and spaces stay as they are.
  EXPECT_EQ(LinkScan_MutexName("C:\\Program Files\\Vexlane\\VXM_LINK\\Link0\\DOZAZADO.DAT"),
            "C:_PROGRAM FILES_VEXLANE_VXM_LINK_LINK0_DOZAZADO.DAT");
  EXPECT_EQ(LinkScan_MutexName("d:\\a.b\\c"), "D:_A.B_C");
}

TEST(LinkDataPathLock, SecondRunAsksWaitsAndCancels) {
  // The process id keeps two runs of this test program at the same time from meeting on one lock.
  // The test creates no file there; the path serves as a name.
  const std::string path = "C:\\vx-test\\" + std::to_string(GetCurrentProcessId()) + "\\DOZAZADO.DAT";
  // The first flag allows the question and the second the waiting, as the calls below show by
  // varying them. A free path is locked without either.
  HANDLE first = VXLA_CreateMutexEx(nullptr, path.c_str(), TRUE, TRUE);
  ASSERT_NE(first, nullptr);

  // Attended: the question (Yes), then the wait dialog, which the catcher
  // cancels as it would a box.
  {
    vxtest::MessageBoxCatcher boxes(IDYES);
    // This same thread already holds the lock and is still turned away. A plain wait on a mutex
    // would let its owner in again, so the lock must not rest on such a wait alone.
    HANDLE second = VXLA_CreateMutexEx(nullptr, path.c_str(), TRUE, TRUE);
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_NE(boxes.boxes()[0].text.find("is currently in use"), std::string::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, "Vexlanes");
    EXPECT_EQ(boxes.boxes()[1].caption, "Please wait...");
  }
  // No to the question: no wait dialog.
  {
    vxtest::MessageBoxCatcher boxes(IDNO);
    EXPECT_EQ(VXLA_CreateMutexEx(nullptr, path.c_str(), TRUE, TRUE), nullptr);
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }

  // The wait ends by itself once the first run lets go.
  std::thread releaser([&] {
    // Lets go only after the wait dialog is on the screen, so that the waiting itself is tested
    // and not a lock that was free from the start.
    if (WaitForDialogWith(IDT_MUTEX_WAIT_TEXT)) {
      vxtest::take_screenshot("link_data_path_wait");
      // Runs in another thread than the one that took the lock, so releasing must work across
      // threads. It also sets the handle to null, which is read after the join.
      VXLA_DestroyMutexEx(&first);
    }
  });
  // Waits without asking first, so no question box appears that somebody would have to answer.
  HANDLE third = VXLA_CreateMutexEx(nullptr, path.c_str(), FALSE, TRUE);
  releaser.join();
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(first, nullptr);

  // Neither asking nor waiting: refused at once.
  EXPECT_EQ(VXLA_CreateMutexEx(nullptr, path.c_str(), FALSE, FALSE), nullptr);
  VXLA_DestroyMutexEx(&third);
  // Once the last holder is gone, even the call that neither asks nor waits succeeds, which shows
  // that the wait left no handle open on the name.
  HANDLE again = VXLA_CreateMutexEx(nullptr, path.c_str(), FALSE, FALSE);
  EXPECT_NE(again, nullptr);
  VXLA_DestroyMutexEx(&again);
}

TEST_F(LinkModuleProtocol, UnattendedScanOfADatabaseInUseIsRefusedAndLogged) {
  const std::string lap = WriteProfile("LINK0.LAP", "Busy", "busy.example.com", "/");
  LinkData data = NewLinkData();
  VXLA_GetLinkAnalysisDataStruct(data.get(), lap.c_str(), FALSE);
  // Takes the lock on the data path that the profile itself yields, so the scan below runs into
  // it.
  HANDLE held = VXLA_CreateMutexEx(nullptr, data->datPath, FALSE, FALSE);
  ASSERT_NE(held, nullptr);
  char program_log[MAX_PATH];
  VXUI_GetScheduleLogFilename(ModuleInstance(), program_log);
  // Removes the log of an earlier run, so the text found later can only come from this scan.
  DeleteFileA(program_log);
  strcpy(data->schedulerLogPath, program_log);
  data->unattended = 1;
  vxtest::MessageBoxCatcher boxes;
  // Returns 0 at once: with nobody there to answer, the scan may neither ask nor wait.
  EXPECT_EQ(VXLA_DoLinkAnalysis(nullptr, data.get(), lap.c_str(), 1), 0);
  EXPECT_TRUE(boxes.boxes().empty());
  HGLOBAL block = nullptr;
  DWORD size = 0;
  // The text lies inside the returned block and is valid until VXUI_UnlockAndFree. It is used with
  // its size and not as a terminated string.
  const char* text = static_cast<const char*>(VXUI_ReadEntireFile(program_log, &block, &size));
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text, size).find("in use"), std::string::npos) << std::string(text, size);
  // The entry names the site by its server, not by the description "Busy", so a reader of the log
  // can tell which scan was refused.
  EXPECT_NE(std::string(text, size).find("-- busy.example.com"), std::string::npos);
  VXUI_UnlockAndFree(&block);
  VXLA_DestroyMutexEx(&held);

  // Without a log name an unattended error goes nowhere.
  data->schedulerLogPath[0] = 0;
  // The file is deleted first, so that its absence afterwards proves nothing was written to the
  // default log either.
  DeleteFileA(program_log);
  LinkModule_ReportError(data.get(), "nobody reads this");
  EXPECT_FALSE(Exists(program_log));
  EXPECT_TRUE(boxes.boxes().empty());
}

// The wizard of a new profile in Express mode: a refused empty
// description, then description and URL, Finish on the Starting URL page.
TEST_F(LinkModuleProtocol, ExpressWizardFinishesOnTheStartingUrlPage) {
  vxtest::MessageBoxCatcher boxes;
  std::atomic<bool> driven{false};
  std::thread driver([&] {
    HWND sheet = WaitForDialogWith(IDR_SETUP_EXPRESS);
    if (!sheet) return;
    vxtest::take_screenshot("link_wizard_setup");
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    HWND page = nullptr;
    // Pages change after Next, so the current page is read anew in each round until it holds the
    // description field. The loop gives up after 200 rounds of 50 ms, about 10 seconds.
    for (int i = 0; i < 200 && !(page = Page(sheet), page && GetDlgItem(page, IDE_START_DESCRIPTION)); ++i) Sleep(50);
    if (!page) return;
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);  // no description yet: refused
    Sleep(300);
    // The same page handle is still used here: a refused Finish leaves the wizard on its page.
    SetText(page, IDE_START_DESCRIPTION, "Our site");
    SetText(page, IDE_START_URL, "http://www.example.com/start/index.html");
    SetText(page, IDE_START_DOMAIN, "www.example.com");
    vxtest::take_screenshot("link_wizard_start_url");
    driven = true;
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  });
  PROFILE* out = nullptr;
  // A null profile asks for a new one, which brings up the wizard in place of the sheet.
  INT_PTR result = PSL_EditProfile(nullptr, nullptr, &out);
  driver.join();
  ASSERT_TRUE(driven);
  EXPECT_EQ(result, MR_Done);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out->Name, "Our site");
  EXPECT_STREQ(out->Detail, "http://www.example.com/start/index.html");
  const std::string lap = ModuleFolder() + "LINK0.LAP";
  EXPECT_EQ(lstrcmpiA(out->ModuleText2, lap.c_str()), 0);
  EXPECT_EQ(IniText(lap, "Main", "WebServerName"), "www.example.com");
  EXPECT_EQ(IniText(lap, "Main", "StartingPage"), "/start/index.html");
  EXPECT_EQ(IniText(lap, "Main", "StayBelow"), "8");  // a default kept
  ASSERT_GE(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Please enter a description.");
}

// The options sheet in a window of the test's, as the options frame holds
// it.
class LinkOptions : public LinkModuleProtocol {
 protected:
  void SetUp() override {
    LinkModuleProtocol::SetUp();
    frame_ = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
    HBITMAP bitmap = nullptr;
    RECT rect = {};
    char label[64] = "", title[128] = "";
    sheet_ = reinterpret_cast<HWND>(OnCreateOptionDialog(frame_, &bitmap, &rect, label, title));
    ASSERT_NE(sheet_, nullptr);
    EXPECT_STREQ(label, "Link\r\nAnalysis");
    EXPECT_STREQ(title, "Link Analysis Options");
    EXPECT_NE(bitmap, nullptr);
    // The sheet belongs to this thread, so its messages arrive only while the test pumps them.
    vxtest::pump_messages(200);
  }
  // A test that closes the sheet itself sets sheet_ to null, so it is not closed twice. The sheet
  // goes before the frame, because destroying the frame would take its child windows along.
  void TearDown() override {
    if (sheet_) OnCloseOptionDialog(0);
    if (frame_) DestroyWindow(frame_);
    LinkModuleProtocol::TearDown();
  }
  // Returns the page that is current afterwards, which is the old one if it refused to be left.
  // Tests compare the handle to see which happened.
  HWND ShowPage(int index) {
    SendMessageA(sheet_, PSM_SETCURSEL, index, 0);
    vxtest::pump_messages(100);
    return Page(sheet_);
  }
  std::string Ini(const char* section, const char* key) {
    char ini[MAX_PATH];
    return IniText(GetModuleIniFile(ModuleInstance(), ini), section, key);
  }
  HWND frame_ = nullptr;
  // Null when no sheet is open; a test that closes the sheet must reset it for TearDown.
  HWND sheet_ = nullptr;
};

TEST_F(LinkOptions, OutOfRangeThreadsPutTheDefaultBackAndOnlyTheModuleIniIsWritten) {
  vxtest::MessageBoxCatcher boxes;
  HWND page = Page(sheet_);
  ASSERT_NE(GetDlgItem(page, IDE_GEN_THREADS), nullptr);
  char range[64];
  GetDlgItemTextA(page, IDT_GEN_THREADS_RANGE, range, sizeof range);
  EXPECT_STREQ(range, "1(min) - 60(max)");
  // 0 lies just below the smallest allowed value, 1. The entry is not checked while typing but
  // when the page is left.
  SetText(page, IDE_GEN_THREADS, "0");
  SetText(page, IDE_GEN_CONNECT, "90");
  ShowPage(1);
  EXPECT_EQ(Page(sheet_), page);  // the page stays
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("The minimum value is 1.\r\nThe maximum value is 60.\r\nThe default value is 20."),
            std::string::npos);
  EXPECT_EQ(GetDlgItemInt(page, IDE_GEN_THREADS, nullptr, FALSE), 20u);
  vxtest::take_screenshot("link_options_general");
  // The second try gets through, because the refusal has put 20 into the field and that is in
  // range.
  HWND net = ShowPage(1);
  ASSERT_NE(GetDlgItem(net, IDC_NET_AGENT), nullptr);
  EXPECT_EQ(SendDlgItemMessageA(net, IDC_NET_AGENT, CB_GETCOUNT, 0, 0), 50);
  vxtest::take_screenshot("link_options_netiquette");
  SetText(net, IDE_NET_DELAY, "5");
  EXPECT_EQ(OnCloseOptionDialog(1), 1);
  sheet_ = nullptr;
  EXPECT_EQ(Ini("Main", "NumThreads"), "20");
  // The timeout was typed before the refusal and must survive it: only the wrong field is reset.
  EXPECT_EQ(Ini("Main", "DialupTimeout"), "90");
  EXPECT_EQ(Ini("Main", "InBetweenDelay"), "5");
  // No profile file was written by the options.
  EXPECT_FALSE(Exists(ModuleFolder() + ".LAP"));
  EXPECT_FALSE(Exists(ModuleFolder() + ".lap"));
}

TEST_F(LinkOptions, FileTypesRefuseMoreThanAHundredWords) {
  vxtest::MessageBoxCatcher boxes;
  HWND page = ShowPage(3);
  HWND list = GetDlgItem(page, IDL_FT_WORDS);
  ASSERT_NE(list, nullptr);
  SendDlgItemMessageA(page, IDC_FT_LIST_KIND, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent by
  // hand. Without it the page would go on showing the words of the first kind.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_FT_LIST_KIND, CBN_SELCHANGE), 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Adds x0 to x100, which is 101 words and one too many. Adding is not limited; the count is
  // checked when the page is left.
  for (int i = 0; i < 101; ++i) {
    SetText(page, IDE_FT_WORD, ("x" + std::to_string(i)).c_str());
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_FT_ADD, BN_CLICKED), 0);
  }
  SetText(page, IDE_FT_WORD, "x7");  // already listed: not added twice
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_FT_ADD, BN_CLICKED), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 101);
  vxtest::take_screenshot("link_options_file_types");
  ShowPage(0);
  EXPECT_EQ(Page(sheet_), page);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Too many items in the list.  The maximum is 100.");

  // An index of -1 clears the selection of the whole list, so Remove takes only the item selected
  // next.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_FT_REMOVE, BN_CLICKED), 0);
  // With x0 removed, exactly 100 words remain, the largest number the page accepts.
  ShowPage(0);
  EXPECT_NE(Page(sheet_), page);
  // Read while the sheet is still open: leaving the page has already written its words.
  const std::string value = Ini("FileExtensions", "GraphicsImages");
  static char words[120][33];
  char ini[MAX_PATH];
  EXPECT_EQ(LinkFileTypes_Load(GetModuleIniFile(ModuleInstance(), ini), 1, words, 120), 100) << value;
  EXPECT_EQ(value.find("x0 "), std::string::npos);
  OnCloseOptionDialog(0);
  sheet_ = nullptr;
}

// The report-language page of the module's options over the shipped
// ENGLISH.RPL: a new language may not take a listed name (which would
// overwrite its untouched copy) nor a name that is no plain file name.
TEST_F(LinkOptions, AddLanguageRefusesAUsedNameAndAPath) {
  const std::string templates = ModuleFolder() + "TEMPLATE\\";
  CreateDirectoryA(templates.c_str(), nullptr);
  for (const char* name : {"ENGLISH.RPL", "LANG.TRE"})
    ASSERT_TRUE(CopyFileA(vxtest::product_file(std::string("VXM_LINK\\TEMPLATE\\") + name).c_str(),
                          (templates + name).c_str(), FALSE))
        << name;
  HWND page = ShowPage(2);
  HWND languages = GetDlgItem(page, IDC_RPL_LANGUAGES);
  ASSERT_NE(languages, nullptr);
  vxtest::pump_messages(5000, [&] { return SendMessageA(languages, LB_GETCOUNT, 0, 0) == 1; });
  ASSERT_EQ(SendMessageA(languages, LB_GETCOUNT, 0, 0), 1);
  vxtest::take_screenshot("link_options_language");

  // The dialogs are modal in this thread: a thread of the test answers them.
  std::vector<std::string> texts;
  // The first name differs from the shipped ENGLISH only in case and must count as the same. The
  // second leads out of the folder. The third is accepted and brings no message.
  for (const char* name : {"english", "..\\evil", "GERMAN"}) {
    std::atomic<bool> done{false};
    std::string box;
    std::thread driver([&] {
      HWND dialog = WaitForDialogWith(IDC_RPL_BASE_LIST);  // the name's id is also the page's Default button
      if (dialog) {
        // Reading the list here is no race: the test thread adds to it only after joining the
        // driver, and it is empty in the first round alone.
        if (texts.empty()) vxtest::take_screenshot("link_options_language_add");
        SendMessageA(GetDlgItem(dialog, IDC_RPL_NEW_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        vxtest::wait_window_gone(dialog, 10000);
        vxtest::WindowQuery q;
        q.class_name = "#32770";
        q.title = "Report Editor";
        q.process_id = GetCurrentProcessId();
        q.visible_only = true;
        // For the accepted name no box appears, so after 3 seconds the text stays empty, which is
        // what the third check expects.
        if (HWND shown = vxtest::wait_for_window(q, 3000)) {
          box = vxtest::message_box_text(shown);
          PostMessageA(shown, WM_COMMAND, IDOK, 0);
        }
      }
      // Set even if the dialog was not found, so the pump below need not run to its limit of 30
      // seconds.
      done = true;
    });
    // Posted, so the handler and its modal dialogs run inside the pump below.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_ADD, BN_CLICKED), 0);
    vxtest::pump_messages(30000, [&] { return done.load(); });
    driver.join();
    vxtest::pump_messages(200);
    texts.push_back(box);
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "The language \"english\" exists already.");
  EXPECT_EQ(texts[1], "\"..\\evil\" cannot be the name of a language file.");
  EXPECT_EQ(texts[2], "");
  EXPECT_FALSE(Exists(ModuleFolder() + "evil.RPL"));
  EXPECT_TRUE(Exists(templates + "GERMAN.RPL"));
  // The .ORG file is the untouched copy that Restore reads, so a new language needs one from the
  // start.
  EXPECT_TRUE(Exists(templates + "GERMAN.ORG"));
  EXPECT_EQ(SendMessageA(languages, LB_GETCOUNT, 0, 0), 2);

  // The page's other two dialogs, pictured and closed.
  std::thread restore([] {
    if (HWND dialog = WaitForDialogWith(IDC_RPL_ENTRY_ONLY)) {
      vxtest::take_screenshot("link_options_language_restore");
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  // Sent, so it returns only when the other thread has cancelled the Restore dialog.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_RESTORE, BN_CLICKED), 0);
  restore.join();
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_FIND, BN_CLICKED), 0);
  vxtest::pump_messages(300);
  // The Find dialog is modeless: the click has returned and the dialog is still open, so this
  // thread can look for it and close it itself.
  HWND find = FindDialogWith(IDC_RPL_FIND_WHAT);
  ASSERT_NE(find, nullptr);
  vxtest::take_screenshot("link_options_language_find");
  SendMessageA(find, WM_COMMAND, IDCANCEL, 0);
  OnCloseOptionDialog(0);
  sheet_ = nullptr;
}

// Every "<Name>={text}" entry of a report-language file.
std::map<std::string, std::string> LanguageEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened gives an empty map, so the callers' at() throws and fails the
  // test.
  if (f == INVALID_HANDLE_VALUE) return entries;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  // An entry counts only where "<" begins a line after a line break, so "<" inside a text does not
  // start one.
  for (size_t at = text.find("\n<"); at != std::string::npos; at = text.find("\n<", at + 1)) {
    const size_t name_end = text.find(">={", at);
    // Carries a failed search for the name's end on to the check below. The text ends at the first
    // "}", which is why the page refuses that character in a text.
    const size_t value_end = name_end == std::string::npos ? name_end : text.find('}', name_end);
    if (value_end == std::string::npos) break;
    // For "\n<Link_SummaryPage>={Site Summary}" the name begins 2 after the line break and is 16
    // long, so ">={" stands at 18. The text begins at 21 and ends before the "}" at 33: 12
    // characters.
    entries[text.substr(at + 2, name_end - at - 2)] = text.substr(name_end + 3, value_end - name_end - 3);
  }
  return entries;
}

std::string FieldText(HWND page, int id) {
  char text[4096] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// As a user replaces the field's text: a multi-line edit tells its parent
// of typing, not of WM_SETTEXT.
void TypeOver(HWND page, int id, const char* text) {
  // 0 to -1 selects the whole text, so nothing of the old one is left.
  SendDlgItemMessageA(page, id, EM_SETSEL, 0, -1);
  SendDlgItemMessageA(page, id, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// Searches an item, then its children, then its next sibling, and returns the first match from the
// top. Labels longer than 255 characters are cut and would not match.
HTREEITEM FindTreeItem(HWND tree, HTREEITEM from, const std::string& label) {
  for (HTREEITEM item = from; item; item = TreeView_GetNextSibling(tree, item)) {
    char text[256] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    if (label == text) return item;
    if (HTREEITEM inner = FindTreeItem(tree, TreeView_GetChild(tree, item), label)) return inner;
  }
  return nullptr;
}

// Copies the files of one folder without its subfolders. The target must end in a backslash, as
// file names are appended to it. A failed ASSERT leaves only this function, not the test that
// called it.
void CopyProductFolder(const std::string& rel, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  const std::string from = vxtest::product_file(rel) + "\\";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((from + "*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE) << from;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      CopyFileA((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), FALSE);
  while (FindNextFileA(find, &found));
  FindClose(find);
}

// A report of a one-page database into folder, in the module's ENGLISH.
std::string ReportSummary(const vxtest::TempFolder& folder) {
  LinkDatabaseHeader h = MakeDatabaseHeader(false);
  LinkPageRecord r = {};
  strcpy(r.host, "localhost");
  strcpy(r.path, "/index.html");
  r.schemeKind = LINK_SCHEME_HTTP;
  r.contentClass = 1;
  r.status = 200;
  const std::string header(reinterpret_cast<const char*>(&h), sizeof h);
  // The page file is the header followed directly by one record in its memory layout. The other
  // two files get the bare header, which makes them valid but empty.
  folder.write("DOZAZADO.DAT", header + std::string(reinterpret_cast<const char*>(&r), sizeof r));
  folder.write("DOZAZADO.REF", header);
  folder.write("DOZAZADO.DYD", header);
  auto d = std::make_unique<LinkAnalysisDataStruct>();
  memset(d.get(), 0, sizeof *d);
  strcpy(d->datPath, folder.file("DOZAZADO.DAT").c_str());
  strcpy(d->refPath, folder.file("DOZAZADO.REF").c_str());
  strcpy(d->dydPath, folder.file("DOZAZADO.DYD").c_str());
  strcpy(d->dataFolder, folder.path().c_str());
  // Points the report at this test's copy of the templates, so it picks up the language file the
  // options page has edited.
  strcpy(d->moduleFolder, ModuleFolder().c_str());
  strcpy(d->webServerName, "localhost");
  strcpy(d->reportLanguage, "ENGLISH");
  strcpy(d->reportTitle, "Language check");
  strcpy(d->destination, folder.file("Out\\REPORT.HTM").c_str());
  d->flags |= LINK_REPORT_ASKED | LINK_SCHEDULED_RUN;
  d->unattended = 1;
  EXPECT_TRUE(VXLA_GenerateLinkAnalysisSummary(nullptr, d.get(), nullptr, nullptr));
  // Gives an empty string if no summary was written, so a caller must look for an expected text
  // and not only for the absence of another.
  return folder.exists("Out\\report_summary.htm") ? folder.read("Out\\report_summary.htm") : "";
}

// The language page edits one text of ENGLISH.RPL: a "}" is refused, the
// saved text shows in the next report and no other entry changes, and
// Restore brings back the text of ENGLISH.ORG.
TEST_F(LinkOptions, EditedLanguageTextShowsInTheNextReportAndRestoreBringsTheOriginalBack) {
  const std::string templates = ModuleFolder() + "TEMPLATE\\";
  CopyProductFolder("VXM_LINK\\TEMPLATE", templates);
  CopyProductFolder("VXM_LINK\\IMAGES", ModuleFolder() + "IMAGES\\");
  const std::string rpl = templates + "ENGLISH.RPL";
  const auto shipped = LanguageEntries(rpl);
  ASSERT_EQ(shipped.at("Link_SummaryPage"), "Site Summary");
  // Two folders, so that the second report cannot be mistaken for what the first one left behind.
  vxtest::TempFolder run1, run2;
  ASSERT_NE(ReportSummary(run1).find("Site Summary"), std::string::npos);

  vxtest::MessageBoxCatcher boxes;
  HWND page = ShowPage(2);
  HWND languages = GetDlgItem(page, IDC_RPL_LANGUAGES);
  vxtest::pump_messages(5000, [&] { return SendMessageA(languages, LB_GETCOUNT, 0, 0) == 1; });
  HWND tree = GetDlgItem(page, IDC_RPL_TREE);
  HTREEITEM item = FindTreeItem(tree, TreeView_GetRoot(tree), "Site Summary");
  ASSERT_NE(item, nullptr);
  TreeView_SelectItem(tree, item);
  vxtest::pump_messages(100);
  EXPECT_EQ(FieldText(page, IDC_RPL_TEXT), "Site Summary");

  // Refused while typing and not at Save: the box appears at once and the field gets its earlier
  // text back.
  TypeOver(page, IDC_RPL_TEXT, "Site } Summary");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "A report-language text cannot contain \"}\": it would end the text there.");
  EXPECT_EQ(FieldText(page, IDC_RPL_TEXT), "Site Summary");

  TypeOver(page, IDC_RPL_TEXT, "Overview of the site");
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_SAVE, BN_CLICKED), 0);
  auto edited = LanguageEntries(rpl);
  EXPECT_EQ(edited.at("Link_SummaryPage"), "Overview of the site");
  // Puts the old text back into the map read from the file. If it then equals the shipped map,
  // saving changed this entry and nothing else.
  edited["Link_SummaryPage"] = "Site Summary";
  EXPECT_TRUE(edited == shipped);
  const std::string summary = ReportSummary(run2);
  EXPECT_NE(summary.find("Overview of the site"), std::string::npos);
  EXPECT_EQ(summary.find("Site Summary"), std::string::npos);
  vxtest::take_screenshot("link_options_language_edited");

  // Restore, this entry only: the dialog's choice as it opens, which the
  // box catcher takes with OK.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_RESTORE, BN_CLICKED), 0);
  // The catcher counts the refusal from before as well, so the Restore dialog is the second box.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].caption, "Restore Original Texts");
  EXPECT_EQ(FieldText(page, IDC_RPL_TEXT), "Site Summary");
  // Restore has put the old text in the field; it is saved here before the file is compared with
  // the shipped one.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_SAVE, BN_CLICKED), 0);
  EXPECT_TRUE(LanguageEntries(rpl) == shipped);
  OnCloseOptionDialog(0);
  sheet_ = nullptr;
}

TEST(LinkFileTypesLoad, TakesAtMostAHundredWords) {
  vxtest::TempFolder tmp;
  std::string words;
  // Puts a space before and a tab after the words, so both must work as separators and neither may
  // end up in a word.
  for (int i = 0; i < 120; ++i) words += " ext" + std::to_string(i) + "\t";
  const std::string ini = tmp.file("DOZAZADO.INI");
  WritePrivateProfileStringA("FileExtensions", "HTML", words.c_str(), ini.c_str());
  static char out[120][33];
  // The array has room for 120 words and 120 are offered, so the 100 returned is the loader's own
  // limit and not that of the array.
  EXPECT_EQ(LinkFileTypes_Load(ini.c_str(), 0, out, 120), 100);
  EXPECT_STREQ(out[0], "ext0");
  EXPECT_STREQ(out[99], "ext99");
  // Kind 1 reads a key this file does not have, which gives 0 words; the words loaded before do
  // not count.
  EXPECT_EQ(LinkFileTypes_Load(ini.c_str(), 1, out, 120), 0);
}

}  // namespace
