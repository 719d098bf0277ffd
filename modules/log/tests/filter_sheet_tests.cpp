// The filter wizard and filter pages, compiled in with the installed
// ENGLISH.LNG and driven from a second thread as a user's clicks would.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "FltrWzrd/filter_pages.h"
#include "FltrWzrd/filter_sheet.h"
#include "log_identity.h"
#include "log_ids.h"
#include "module_state.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

using namespace vxlog;

std::string Text(HWND w) {
  char text[512] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Looks every 20 ms, up to 500 times, so about ten seconds, and gives null when no window came.
// The caption need only contain the part, which lets "Add Filter -- Title" serve as proof that the
// wizard has turned to that page, since the caption changes with it.
HWND WaitSheet(const std::string& part) {
  for (int i = 0; i < 500; ++i) {
    struct S {
      std::string part;
      HWND found = nullptr;
    } s{part};
    // A callback without captures converts to the plain function pointer EnumWindows wants, so the
    // search travels through the LPARAM. Returning FALSE ends the enumeration at the first match.
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<S*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          if (pid == GetCurrentProcessId() && IsWindowVisible(w) && Text(w).find(s->part) != std::string::npos) {
            s->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(20);
  }
  return nullptr;
}

HWND Current(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
// Sent, not posted: the page has handled the click when this returns, so a test may check the page
// order on the very next line.
void Click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
// Finds the present position of a page by comparing handles, as positions shift when pages come
// and go. It gives -1 for a page that is not in the sheet. A page without a handle skips the loop,
// since a null handle would match the null answer for an index past the end.
int IndexOf(HWND sheet, int page_id) {
  HPROPSHEETPAGE page = filter_run().pages[page_id].page;
  for (int i = 0; page && i < kMaxFilterPages; ++i)
    if (reinterpret_cast<HPROPSHEETPAGE>(SendMessageA(sheet, PSM_INDEXTOPAGE, i, 0)) == page) return i;
  return -1;
}
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    Sleep(20);
  }
  return false;
}

// Message boxes of this thread, answered; sheets are left alone.
class Boxes {
 public:
  // The hook covers only the thread that constructs the object, so a test makes it on the thread
  // that runs the sheet, not in the driver. The callback finds its object through current_, set
  // before the hook can fire, which allows one Boxes at a time.
  explicit Boxes(int answer) : answer_(answer) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~Boxes() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  void set_answer(int answer) { answer_ = answer; }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && current_) {
      HWND w = reinterpret_cast<HWND>(wp);
      char cls[16] = "";
      GetClassNameA(w, cls, sizeof cls);
      // Message boxes and property sheets share the dialog class "#32770"; the tab control among a
      // sheet's children tells them apart. The window property marks a box already taken, so one
      // that is activated again is neither listed nor answered twice.
      if (lstrcmpA(cls, "#32770") == 0 && vxtest::window_of_this_process(w) &&
          !FindWindowExA(w, nullptr, "SysTabControl32", nullptr) && !GetPropA(w, "vx_caught")) {
        SetPropA(w, "vx_caught", reinterpret_cast<HANDLE>(1));
        {
          // The hook runs on the sheet's thread while the driver reads the list through texts(),
          // so both take the lock. The block ends before the answer is posted.
          std::lock_guard<std::mutex> hold(current_->lock_);
          current_->texts_.push_back(vxtest::message_box_text(w));
        }
        // Posted, because the box is still being activated inside this hook. It finds the command
        // in its own message loop and closes as if the button with that id had been pressed.
        PostMessageA(w, WM_COMMAND, current_->answer_, 0);
      }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static Boxes* current_;
  HHOOK hook_ = nullptr;
  std::atomic<int> answer_;
  std::mutex lock_;
  std::vector<std::string> texts_;
};
Boxes* Boxes::current_ = nullptr;

// Works only inside a function that returns bool and has a string pointer named why. The text of
// the condition becomes the complaint that the test prints.
#define STEP(condition)                \
  if (!(condition)) {                  \
    *why = "step failed: " #condition; \
    return false;                      \
  }

// Runs the steps beside a modal sheet; cancels every sheet when they fail.
std::future<std::string> Drive(std::function<bool(std::string*)> steps) {
  // The async policy is required: a deferred task would start only at get(), which the test
  // reaches after the modal sheet has closed, and nobody would be there to close it.
  return std::async(std::launch::async, [steps] {
    std::string why;
    if (steps(&why)) return std::string();
    // The test's own thread sits in the modal call until the sheet goes, so a failed driver has to
    // cancel it. Each search that finds nothing lasts about ten seconds, so the ten searches can
    // take up to 100 seconds before the complaint is returned.
    for (int i = 0; i < 5; ++i)
      for (const char* part : {"Add Filter", "Filter"})
        if (HWND w = WaitSheet(part)) PostMessageA(w, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return why;
  });
}

class FilterSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    language_ = LoadLibraryExA(vxtest::product_file("ENGLISH.LNG").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(language_, nullptr);
    RegisterModuleIdentity(kLogModuleIdentity);
    module().language = language_;
    vxh::SetLanguageResources(language_, 0);
    InitCommonControls();
    profile_ = AnalysisProfile_New();
    ASSERT_NE(profile_, nullptr);
  }
  void TearDown() override {
    // The language module goes last: the resource cache is cleared and both references to the
    // handle are reset before FreeLibrary makes it invalid.
    AnalysisProfile_Free(profile_);
    vxh::ClearResourceCache();
    vxh::SetLanguageResources(nullptr, 0);
    module().language = nullptr;
    FreeLibrary(language_);
  }
  HMODULE language_ = nullptr;
  AnalysisProfile* profile_ = nullptr;
};

TEST_F(FilterSheet, CriterionPagesFollowTheTicksAndSummaryStaysLast) {
  Boxes boxes(IDOK);
  auto driver = Drive([&](std::string* why) {
    HWND sheet = WaitSheet("Add Filter -- Type");
    STEP(sheet);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    STEP(WaitSheet("Add Filter -- Title"));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    STEP(WaitSheet("Add Filter -- Elements"));
    HWND page = Current(sheet);
    Click(page, IDR_FILTER_CRITERIA);
    Click(page, IDX_CRIT_FILE);
    Click(page, IDX_CRIT_RETURN_CODE);
    // Type, Title, Elements, then the pages in the order they were ticked.
    STEP(IndexOf(sheet, kPageFile) == 3);
    // Positions count from zero. Type, Title and Elements hold 0 to 2, so the first ticked page is
    // at 3, the second at 4 and the summary at 5.
    STEP(IndexOf(sheet, kPageReturnCode) == 4);
    STEP(IndexOf(sheet, kPageSummary) == 5);
    Click(page, IDX_CRIT_FILE);
    // Unticking closes the gap: the return code page moves from 4 to 3 and the summary from 5 to
    // 4.
    STEP(IndexOf(sheet, kPageFile) == -1);
    STEP(IndexOf(sheet, kPageReturnCode) == 3);
    STEP(IndexOf(sheet, kPageSummary) == 4);
    Click(page, IDR_FILTER_DEFAULT);
    STEP(IndexOf(sheet, kPageReturnCode) == -1);
    STEP(IndexOf(sheet, kPageSummary) == 3);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  });
  Filter* made = nullptr;
  // Blocks until the driver cancels the sheet, which is why the driver is started first. A
  // cancelled sheet returns 0 and leaves the filter pointer null.
  EXPECT_EQ(RunFilterSheet(nullptr, &made, profile_, 1), 0);
  EXPECT_EQ(driver.get(), "");
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});  // prints any box that came up
}

TEST_F(FilterSheet, ABadEntryKeepsItsPageAndAGoodOneIsStored) {
  // The directory warning offers OK to go on and Cancel to edit, so Cancel is the answer that
  // keeps the page.
  Boxes boxes(IDCANCEL);
  Filter* filter = CreateNewIncludeFilter();
  ASSERT_NE(filter, nullptr);
  lstrcpynA(filter->Name, "Checked", sizeof filter->Name);
  filter->dwFlags = FILTER_RETURNCODES | FILTER_DIRECTORY | FILTER_HOURS;
  filter->HourAllNone = 0;
  // The cases share one sheet, and a page with a bad entry cannot be left. The last case of each
  // page is therefore a good one, or the move to the next page would be refused.
  const struct {
    int page;
    int edit;
    const char* text;
    const char* second;  // the hour page's end hour
    const char* message;  // null: stored
  } cases[] = {
      {kPageReturnCode, IDC_RETURN_CODES, "20*", nullptr,
       "Mixing the wildcard character (*) with return values is not supported. Try removing the wildcard character or selecting values from the drop-down list. "},
      {kPageReturnCode, IDC_RETURN_CODES, "200 abc", nullptr,
       "Only decimal numbers or the default value (*) are allowed for this field. Try editing your entry or selecting a value from the drop-down list. "},
      {kPageReturnCode, IDC_RETURN_CODES, "200 404", nullptr, nullptr},
      {kPageHour, IDE_HOUR_BEGIN, "8", "24", "Please enter hours between 0 and 23."},
      {kPageHour, IDE_HOUR_BEGIN, "17", "8", nullptr},
      {kPageDirectory, IDE_DIRECTORIES, "my dir", nullptr,
       "Be sure to put quotation marks around directory names which contain spaces or commas. Click OK to continue, or Cancel to edit your entry."},
      {kPageDirectory, IDE_DIRECTORIES, "\"my dir\" /other/", nullptr, nullptr},
  };
  std::vector<std::string> seen;
  auto driver = Drive([&](std::string* why) {
    HWND sheet = WaitSheet("Include Filter");
    STEP(sheet);
    // The sheet can be found by its caption before its pages are complete; IndexOf gives -1 until
    // the summary is in.
    STEP(WaitFor([&] { return IndexOf(sheet, kPageSummary) > 0; }));
    for (const auto& c : cases) {
      SendMessageA(sheet, PSM_SETCURSEL, IndexOf(sheet, c.page), 0);
      HWND page = Current(sheet);
      STEP(page);
      if (c.page == kPageHour) Click(page, IDR_HOURS_BETWEEN);
      SetDlgItemTextA(page, c.edit, c.text);
      if (c.second) SetDlgItemTextA(page, IDE_HOUR_END, c.second);
      const size_t had = boxes.texts().size();
      SendMessageA(sheet, PSM_SETCURSEL, 0, 0);  // leave it for General
      const bool stayed = Current(sheet) == page;
      const size_t now = boxes.texts().size();
      // The count taken before leaving the page is the index of the first new box. For "20*" it is
      // 0 and texts()[0] is the message; for "200 404" it is 2 before and after, so an empty
      // string is stored.
      seen.push_back(now > had ? boxes.texts()[had] : std::string());
      STEP(stayed == (c.message != nullptr));
    }
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    return true;
  });
  EXPECT_GT(RunFilterSheet(nullptr, &filter, profile_, 0), 0);
  ASSERT_EQ(driver.get(), "");
  ASSERT_EQ(seen.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].message ? cases[i].message : "") << i;
  char text[128];
  ReturnCodeStructToString(filter, text, sizeof text);
  EXPECT_STREQ(text, "200 404");
  // An end hour below the begin hour is accepted, and 17 and 8 come back unswapped.
  EXPECT_EQ(filter->HourBegin, 17);
  EXPECT_EQ(filter->HourEnd, 8);
  FilterStructToString(filter->Directory, text, sizeof text);
  EXPECT_STREQ(text, "\"my dir\" /other/");
  FreeOneFilter(filter);
}

TEST_F(FilterSheet, NamesOfNewAndPastedFiltersAndTheSummary) {
  for (const char* name : {"include filter 1", "Include Filter 3"}) {
    Filter* f = CreateNewIncludeFilter();
    lstrcpynA(f->Name, name, sizeof f->Name);
    AddFilterToProfile(f, profile_, -1);
  }
  char name[FILTER_NAME_LEN];
  // The name "include filter 1" counts as number 1 despite its case, and 3 is taken too, so the
  // lowest free number is 2. Exclude filters are numbered separately and start at 1.
  MakeDefaultFilterName(name, FILTER_INCLUDE, profile_);
  EXPECT_STREQ(name, "Include Filter 2");
  MakeDefaultFilterName(name, FILTER_EXCLUDE, profile_);
  EXPECT_STREQ(name, "Exclude Filter 1");

  // A pasted copy is "Copy of" its filter, unless the name would not fit.
  Filter* source = CreateNewExcludeFilter();
  lstrcpynA(source->Name, "Robots", sizeof source->Name);
  ASSERT_EQ(PasteFilter(source, profile_, 0), 1);
  EXPECT_STREQ(profile_->lpFilters->Name, "Copy of Robots");
  // "Copy of " would add eight characters to these 120, which makes 128 before the terminator, so
  // the pasted filter keeps the plain name.
  const std::string long_name(120, 'n');
  lstrcpynA(source->Name, long_name.c_str(), sizeof source->Name);
  ASSERT_EQ(PasteFilter(source, profile_, -1), 1);
  const Filter* last = profile_->lpFilters;
  while (last->next) last = last->next;
  EXPECT_EQ(last->Name, long_name);

  source->dwFlags = FILTER_DAYS | FILTER_HOURS;
  // The mask is 0x42. The summary names the higher bit first, hence "Sat Mon" below.
  source->DayMask = 0x40 | 0x02;  // Saturday, Monday
  source->HourAllNone = 0;
  source->HourBegin = 9;
  source->HourEnd = 17;
  EXPECT_EQ(BuildFilterSummaryText(source),
            "This filter will EXCLUDE log activity that matches at least one value from each of the following filter "
            "elements:\r\n\r\nDay = Sat Mon\r\n\r\nHour = between 9:00 and 17:00\r\n\r\n");
  source->dwFlags |= ENABLE_DEFAULT;
  EXPECT_NE(BuildFilterSummaryText(source).find("No activity excluded"), std::string::npos);
  FreeOneFilter(source);
}

}  // namespace
