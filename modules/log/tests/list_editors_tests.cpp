// The ad-views and intranet list editors as the user meets them: the module
// loaded through the host's loader from a copy of the product, function 18
// or 17 called as the panel calls it, and the dialogs driven from a second
// thread with the messages a user's clicks send. What they wrote is read
// back from the program folder and through a report of the engine.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "box_catcher.h"
#include "host_state.h"
#include "log_ids.h"
#include "modules.h"
#include "profile_list.h"
#include "quillan.h"
#include "site_profiles.h"
#include "vx_testkit.h"

namespace {

using logtest::BoxCatcher;

std::string ReadAll(const std::string& path) {
  // Binary mode keeps each CR LF as it is on disk, so the tests can compare line ends too. A file
  // that cannot be opened reads as "", the same as an empty one.
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}

// The texts of a table row's cells, tags left out.
std::vector<std::string> CellTexts(const std::string& row) {
  std::vector<std::string> cells;
  // Copies only what stands outside angle brackets, so "<TD><B>50%</B></TD>" gives "50%". When a
  // cell has no end tag, the check against the row's size stops the copying.
  for (size_t at = row.find("<TD"); at != std::string::npos; at = row.find("<TD", at + 3)) {
    const size_t end = row.find("</TD>", at);
    std::string text;
    bool tag = false;
    for (size_t i = at; i < end && i < row.size(); ++i) {
      if (row[i] == '<') tag = true;
      else if (row[i] == '>') tag = false;
      else if (!tag) text += row[i];
    }
    cells.push_back(text);
  }
  return cells;
}

// ---- Driving the dialogs from a second thread ----------------------------------------

std::string Text(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Looks once, without waiting, and wants the whole caption. The clean-up in Run uses it directly,
// so that dialogs which are not open cost no time.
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
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || Text(w) != s->caption) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Repeats the search for about ten seconds; null means the dialog never appeared.
HWND WaitDialog(const std::string& caption) {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindDialog(caption)) return w;
    Sleep(20);
  }
  return nullptr;
}

void Click(HWND dialog, int id) {
  // Posted, unlike a sent click: a button that opens a modal dialog does not finish its handler
  // until that dialog closes, and the driver would be stuck in the call. The effect comes later,
  // so every click must be followed by a wait for something visible.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
void SetText(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }
bool Gone(HWND window) { return vxtest::wait_window_gone(window, 5000); }

int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
// Gives -1 when no row is selected, which WaitList checks before it reads the cell.
int Selected(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }
std::string Cell(HWND list, int row, int column = 0) { return vxtest::list_view_text(list, row, column); }

// Waits until the list shows `rows` rows with `first` in the selected row
// ("" for any).
bool WaitList(HWND list, int rows, const std::string& selected = "") {
  for (int i = 0; i < 250; ++i) {
    // This returns once the dialog's thread has taken a sent message. Sent messages overtake
    // posted ones, so a single round does not prove that an earlier Click was handled; the loop
    // repeats for about five seconds until the rows agree.
    SendMessageA(GetParent(list), WM_NULL, 0, 0);
    if (Rows(list) == rows && (selected.empty() || (Selected(list) >= 0 && Cell(list, Selected(list)) == selected)))
      return true;
    Sleep(20);
  }
  return false;
}

void Shot(HWND window, const std::string& name) {
  // Five rounds with 30 ms between them give the dialog's thread about 150 ms to paint before the
  // picture is taken.
  for (int i = 0; i < 5; ++i) SendMessageA(window, WM_NULL, 0, 0), Sleep(30);
  vxtest::take_screenshot(name);
}

// In the tests this writes to the parameter of the steps, which hides the outer string of the same
// name. The outer one is only assigned from what Run returns.
#define STEP(condition)                \
  if (!(condition)) {                  \
    *why = "step failed: " #condition; \
    return false;                      \
  }

using Steps = std::function<bool(std::string*)>;

// ---- The fixture ------------------------------------------------------------------------

class ListEditors : public ::testing::Test {
 protected:
  // The product is copied and loaded once for all tests, so they share one program folder. Each
  // test therefore begins by deleting or writing the list file it works on, and does not rely on
  // what an earlier test left.
  static void SetUpTestSuite() {
    auto* start_boxes = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::host().profiles.clear();
    // A failed load leaves module_ or engine_ null. SetUp checks both, so each test then fails
    // with a plain message and does not call through a null pointer.
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_WebLog);
    if (HMODULE engine = GetModuleHandleA("Quillan.dll")) engine_ = new logtest::Engine(engine);
    delete start_boxes;
  }
  static void TearDownTestSuite() {
    // The modules were loaded from the copied folder, and Windows does not delete a DLL that is
    // still mapped, so they are shut down before the folder goes.
    vxh::ShutDownModules();
    delete engine_;
    delete folder_;
  }
  void SetUp() override {
    ASSERT_NE(module_, nullptr);
    ASSERT_NE(engine_, nullptr);
  }

  // Runs function 17, 18 or 21 here while `steps` drive it from another
  // thread; should they fail, every dialog of the editor is closed so the
  // call returns. The driver's complaint, "" when every step ran.
  std::string Run(int function, const std::vector<std::string>& captions, const Steps& steps) {
    auto edit = as_module_function<FN_VXM_EditAdViews>(module_->slot(function));  // all take the owner only
    if (!edit) return "function not offered";
    // The driver has to be running before edit() below, which does not return until the dialog is
    // closed. Capturing by reference is sound because get() waits for the driver before this
    // function's locals end.
    auto driver = std::async(std::launch::async, [&] {
      std::string why;
      const bool ok = steps(&why);
      if (!ok)
        for (int i = 0; i < 10; ++i)
          for (const std::string& c : captions)
            if (HWND w = FindDialog(c)) PostMessageA(w, WM_CLOSE, 0, 0);
      return ok ? std::string() : why.empty() ? std::string("driver failed") : why;
    });
    // The editor runs its dialogs on the test's own thread. Only after it has returned is the
    // driver's complaint collected.
    result_ = edit(nullptr);
    return driver.get();
  }

  std::string FileText(const std::string& name) { return ReadAll(folder_->file(name)); }

  // Every section of the standard template, selected (GlobalFree it).
  static HGLOBAL AllSections(uint16_t* count) {
    const logtest::Engine& e = *engine_;
    char templates[MAX_PATH], header[kTemplateHeaderSize];
    e.RIR_GetTemplatePath(templates);
    HGLOBAL sections = nullptr;
    const std::string tpl = std::string(templates) + e.RIR_GetTemplateFilename();
    // Any answer but 1 counts as a failure and gives null. On success the caller owns the handle,
    // and count tells how many entries the locked block holds.
    if (e.RIR_ReadTemplateSectionList(tpl.c_str(), count, &sections, header) != 1) return nullptr;
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
    // The report takes the whole list and reads from each entry whether it is wanted, so every one
    // is marked here.
    for (uint16_t k = 0; k < *count; ++k) entries[k].selected = 1;
    GlobalUnlock(sections);
    return sections;
  }

  // The pages of a real-time report over one stored day of the profile's
  // database, "" when none was written.
  std::string DayReport(AnalysisProfile* p, time_t day, const std::string& out_name) {
    // decltype only borrows the signature from the header and does not link to the function. The
    // address comes from the engine that the module itself loaded, so the report uses the same
    // copy of the DLL as the editor.
    auto report = reinterpret_cast<decltype(&RIR_DoRealtime)>(
        reinterpret_cast<void*>(GetProcAddress(engine_->dll, "RIR_DoRealtime")));
    const std::string out = folder_->file(out_name);
    CreateDirectoryA(out.c_str(), nullptr);
    uint16_t count = 0;
    HGLOBAL sections = AllSections(&count);
    // The end is inclusive: a day has 86400 seconds, so day + 86399 is its last one, and day +
    // 86400 would already belong to the next.
    const WORD written = report(p, (out + "\\site.htm").c_str(), "(Default)", [](int) { return 1; },
                                [](int, const char*, int) { return 1; }, 0, day, day + 86399, nullptr, "ENGLISH",
                                sections, count, p->Description, 0, 0);
    GlobalFree(sections);
    if (written != REALTIME_REPORT_DONE) return "";
    std::string pages;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((out + "\\*.htm").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      // Each page is preceded by its file name, so a comparison of two reports also notices a page
      // that is missing or has another name.
      do pages += std::string(found.cFileName) + "\n" + ReadAll(out + "\\" + found.cFileName);
      while (FindNextFileA(h, &found));
      FindClose(h);
    }
    return pages;
  }

  // A report over `log` through the engine the module loaded: its pages.
  std::string Report(const std::string& log, const std::string& out_name) {
    return logtest::ReportPages(*engine_, log, folder_->file(out_name));
  }

  static vxtest::TempFolder* folder_;
  static const vxh::ModuleEntry* module_;
  static logtest::Engine* engine_;
  // Starts at a value the tests do not expect, so a call that was never made cannot pass for one
  // that returned 0.
  INT_PTR result_ = -2;
};
vxtest::TempFolder* ListEditors::folder_ = nullptr;
const vxh::ModuleEntry* ListEditors::module_ = nullptr;
logtest::Engine* ListEditors::engine_ = nullptr;

// The main window's caption stands last, in the order in which Run closes the dialogs after a
// failure.
const std::vector<std::string> kAdCaptions = {"Create New Ad Views and Clicks", "Edit Ad Views and Clicks",
                                              "Delete an Ad Definition", "Ad Views and Clicks Configuration"};

// Adds an ad through the entry dialog; false when a step did not happen.
bool AddAd(HWND main, const std::string& description, const std::string& view, const std::string& click) {
  // Success means only that the entry dialog opened and closed again. The list is refreshed and
  // the file written on the other thread, so the caller still has to wait for the rows.
  Click(main, IDB_AD_ADD);
  HWND entry = WaitDialog("Create New Ad Views and Clicks");
  if (!entry) return false;
  SetText(entry, IDE_AD_DESCRIPTION, description);
  SetText(entry, IDE_AD_VIEW, view);
  SetText(entry, IDE_AD_CLICK, click);
  Click(entry, IDB_ENTRY_OK);
  return Gone(entry);
}

TEST_F(ListEditors, AdsAreAddedEditedAndDeletedInSortedOrderAndCountedByTheNextReport) {
  BoxCatcher boxes;
  DeleteFileA(folder_->file("ADVIEWS.TXT").c_str());
  // The three added lines are two views from two addresses and one click. They give the row
  // checked at the end: 2 views by 2 visitors, 1 click by 1 visitor, and 1 / 2 = 50%.
  const std::string log = folder_->write("logs\\ads.log", logtest::SiteLog(40, 60) +
      "198.51.100.7 - - [04/Mar/2024:05:00:00 +0000] \"GET /ads/summer.gif HTTP/1.1\" 200 900 \"-\" \"Mozilla/5.0\"\n"
      "198.51.100.8 - - [04/Mar/2024:05:01:00 +0000] \"GET /ads/summer.gif HTTP/1.1\" 200 900 \"-\" \"Mozilla/5.0\"\n"
      "198.51.100.8 - - [04/Mar/2024:05:02:00 +0000] \"GET /go/summer-sale HTTP/1.1\" 302 0 \"-\" \"Mozilla/5.0\"\n");
  const std::string before = Report(log, "ads_before");
  ASSERT_GT(before.size(), 1000u) << "a report was written";
  EXPECT_EQ(before.find("Summer campaign"), std::string::npos);

  std::string files[4];
  const std::string why = Run(FN_VXM_EditAdViews, kAdCaptions, [&](std::string* why) {
    HWND main = WaitDialog("Ad Views and Clicks Configuration");
    STEP(main);
    HWND list = GetDlgItem(main, IDC_AD_LIST);
    STEP(WaitList(list, 0));
    // With no row there is nothing to edit or delete, so both buttons have to be disabled.
    STEP(!IsWindowEnabled(GetDlgItem(main, IDB_AD_EDIT)) && !IsWindowEnabled(GetDlgItem(main, IDB_AD_DELETE)));
    STEP(AddAd(main, "Winter banner", "winter.gif", ""));
    STEP(AddAd(main, "Autumn offer", "", "/go/autumn"));
    // Added second but sorted first. The new ad is also the selected one, which is how the wait
    // knows that the second addition has arrived.
    STEP(WaitList(list, 2, "Autumn offer"));

    // OK waits for a description and a view or a click; a double quote,
    // which the file cannot hold, is refused and the dialog stays.
    Click(main, IDB_AD_ADD);
    HWND entry = WaitDialog("Create New Ad Views and Clicks");
    STEP(entry);
    SetText(entry, IDE_AD_DESCRIPTION, "Summer campaign");
    STEP(!IsWindowEnabled(GetDlgItem(entry, IDB_ENTRY_OK)));
    SetText(entry, IDE_AD_VIEW, "/ads/summer.gif");
    SetText(entry, IDE_AD_CLICK, "/go/\"summer\"");
    STEP(IsWindowEnabled(GetDlgItem(entry, IDB_ENTRY_OK)));
    Shot(entry, "ad_views_entry");
    Click(entry, IDB_ENTRY_OK);
    // The box is answered on the editor's thread, so the driver waits until the catcher has
    // recorded it and only then checks that the entry dialog survived.
    for (int i = 0; i < 250 && boxes.boxes().empty(); ++i) Sleep(20);
    STEP(IsWindow(entry) && boxes.boxes().size() == 1);
    SetText(entry, IDE_AD_CLICK, "/go/summer-sale");
    Click(entry, IDB_ENTRY_OK);
    STEP(Gone(entry));
    STEP(WaitList(list, 3, "Summer campaign"));
    files[0] = FileText("ADVIEWS.TXT");
    Shot(main, "ad_views_list");

    // Cancel changes nothing.
    Click(main, IDB_AD_ADD);
    entry = WaitDialog("Create New Ad Views and Clicks");
    STEP(entry);
    SetText(entry, IDE_AD_DESCRIPTION, "Never stored");
    SetText(entry, IDE_AD_VIEW, "never.gif");
    Click(entry, IDB_ENTRY_CANCEL);
    STEP(Gone(entry));

    // The edited ad moves to its sorted place and stays selected.
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    STEP(WaitList(list, 3, "Autumn offer"));
    Click(main, IDB_AD_EDIT);
    entry = WaitDialog("Edit Ad Views and Clicks");
    STEP(entry);
    STEP(Text(GetDlgItem(entry, IDE_AD_CLICK)) == "/go/autumn");
    SetText(entry, IDE_AD_DESCRIPTION, "Yearly offer");
    Click(entry, IDB_ENTRY_OK);
    STEP(Gone(entry));
    STEP(WaitList(list, 3, "Yearly offer"));
    // "Yearly offer" sorts after "Summer campaign" and "Winter banner", so the ad that was row 0
    // is now row 2.
    STEP(Selected(list) == 2);
    files[1] = FileText("ADVIEWS.TXT");

    Click(main, IDB_AD_DELETE);
    HWND remove = WaitDialog("Delete an Ad Definition");
    STEP(remove);
    STEP(Text(GetDlgItem(remove, IDT_AD_DELETE_NAME)) == "Yearly offer");
    Shot(remove, "ad_views_delete");
    Click(remove, IDB_AD_DELETE_OK);
    STEP(Gone(remove));
    // The deleted ad was the last row, so the selection moves up to the row that is now last.
    STEP(WaitList(list, 2, "Winter banner"));
    files[2] = FileText("ADVIEWS.TXT");
    Click(main, IDB_AD_CLOSE);
    STEP(Gone(main));
    return true;
  });
  ASSERT_EQ(why, "") << boxes.all();
  EXPECT_EQ(result_, 0);
  ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
  EXPECT_EQ(boxes.boxes()[0].text, "An ad definition cannot hold a double quote (\"). Please remove it.");
  // The file's columns are view, click and description, not the order of the dialog's fields. A
  // field left empty is written as a pair of quotes, and the lines follow the sorted list.
  EXPECT_EQ(files[0],
            "\"\",\"/go/autumn\",\"Autumn offer\"\r\n"
            "\"/ads/summer.gif\",\"/go/summer-sale\",\"Summer campaign\"\r\n"
            "\"winter.gif\",\"\",\"Winter banner\"\r\n");
  EXPECT_EQ(files[1],
            "\"/ads/summer.gif\",\"/go/summer-sale\",\"Summer campaign\"\r\n"
            "\"winter.gif\",\"\",\"Winter banner\"\r\n"
            "\"\",\"/go/autumn\",\"Yearly offer\"\r\n");
  EXPECT_EQ(files[2],
            "\"/ads/summer.gif\",\"/go/summer-sale\",\"Summer campaign\"\r\n"
            "\"winter.gif\",\"\",\"Winter banner\"\r\n");
  // Closing the window must not change what the last deletion wrote.
  EXPECT_EQ(FileText("ADVIEWS.TXT"), files[2]);

  const std::string after = Report(log, "ads_after");
  // The ad's row: its views (hits, visitors), clicks (hits, visitors) and
  // click-through; the chart above the table is a picture.
  const size_t chapter = after.find("<a name=\"TopAds\">");
  ASSERT_NE(chapter, std::string::npos);
  // The search goes forward to the cell with the ad's name, then back to the start of the row
  // around it. The angle brackets make the name match only as the full text of an element.
  const size_t row = after.rfind("<TR", after.find(">Summer campaign<", chapter));
  ASSERT_NE(row, std::string::npos);
  EXPECT_EQ(CellTexts(after.substr(row, after.find("</TR>", row) - row)),
            (std::vector<std::string>{"1", "Summer campaign", "2", "2", "1", "1", "50%"}));
  // The 10 is the length of the text searched for, so image points at the first character of the
  // file name and the next quote ends it.
  const size_t image = after.find("<IMG SRC=\"", chapter) + 10;
  const std::string chart = after.substr(image, after.find('"', image) - image);
  EXPECT_TRUE(chart.size() > 4 && chart.compare(chart.size() - 4, 4, ".gif") == 0) << chart;
}

// A file the editor cannot read whole is not written by opening and
// closing it; a change asks first, and a No keeps the file.
TEST_F(ListEditors, AnAdFileReadInPartIsKeptUntilTheUserAgreesToDropTheRest) {
  std::string over;
  // Counting from 10000 gives every description five digits, "Ad 10000" to "Ad 11000". Sorting
  // them as text keeps the order of the file, which the comparison at the end depends on.
  for (int i = 0; i < 1001; ++i) over += "\"ad" + std::to_string(i) + ".gif\",\"\",\"Ad " + std::to_string(10000 + i) + "\"\r\n";
  // The first file is one entry over the limit. In the second, the middle line is broken and
  // reading ends there, so only Alpha is listed although the Gamma line is well formed.
  const struct {
    std::string file;
    int rows;
    std::vector<std::string> shown;
  } cases[] = {
      {over, 1000,
       {"The maximum number of advertising entries (1000) has been reached. Vexlanes will continue to operate "
        "normally, but no advertising entries beyond the maximum will be added."}},
      {"\"a.gif\",\"\",\"Alpha\"\r\n\"b.gif\" no end\r\n\"c.gif\",\"\",\"Gamma\"\r\n", 1,
       {"Bad file format in advertising views and clicks file.",
        "Some lines of ADVIEWS.TXT could not be read. The list shows the entries that could be read; the file is "
        "left as it is unless you change the list."}},
  };
  for (const auto& c : cases) {
    folder_->write("ADVIEWS.TXT", c.file);
    BoxCatcher boxes(IDNO);
    std::string why = Run(FN_VXM_EditAdViews, kAdCaptions, [&](std::string* why) {
      HWND main = WaitDialog("Ad Views and Clicks Configuration");
      STEP(main);
      STEP(WaitList(GetDlgItem(main, IDC_AD_LIST), c.rows));
      Click(main, IDB_AD_CLOSE);
      STEP(Gone(main));
      return true;
    });
    ASSERT_EQ(why, "");
    EXPECT_EQ(FileText("ADVIEWS.TXT"), c.file);
    std::vector<std::string> shown;
    for (const auto& b : boxes.boxes()) shown.push_back(b.text);
    EXPECT_EQ(shown, c.shown);

    // A deletion asks; No keeps the file and the list, Yes writes the rest.
    for (int answer : {IDNO, IDYES}) {
      boxes.set_answer(answer);
      why = Run(FN_VXM_EditAdViews, kAdCaptions, [&](std::string* why) {
        HWND main = WaitDialog("Ad Views and Clicks Configuration");
        STEP(main);
        HWND list = GetDlgItem(main, IDC_AD_LIST);
        STEP(WaitList(list, c.rows));
        if (c.rows == 1000) {  // full: no room for a new ad
          // The notices shown on opening are already in the catcher, so the refusal is recognized
          // by the count going up by one.
          const size_t seen = boxes.boxes().size();
          Click(main, IDB_AD_ADD);
          for (int i = 0; i < 250 && boxes.boxes().size() == seen; ++i) Sleep(20);
          STEP(boxes.boxes().size() == seen + 1);
        }
        // The driver selects nothing itself; the row deleted is the one selected on opening, which
        // is the first, as the expected text below shows.
        Click(main, IDB_AD_DELETE);
        HWND remove = WaitDialog("Delete an Ad Definition");
        STEP(remove);
        Click(remove, IDB_AD_DELETE_OK);
        STEP(Gone(remove));
        STEP(WaitList(list, answer == IDYES ? c.rows - 1 : c.rows));
        Click(main, IDB_AD_CLOSE);
        STEP(Gone(main));
        return true;
      });
      ASSERT_EQ(why, "") << boxes.all();
      if (answer == IDNO) {
        EXPECT_EQ(FileText("ADVIEWS.TXT"), c.file);
      }
    }
    const std::string kept = FileText("ADVIEWS.TXT");
    // The expected text starts after the first line and ends before the entry for ad1000, the one
    // beyond the limit: 1001 lines less the deleted one and the dropped one leave 999. In the
    // other case the only readable entry was deleted, so nothing is left.
    EXPECT_EQ(c.rows == 1000 ? over.substr(over.find("\r\n") + 2, over.rfind("\"ad1000") - over.find("\r\n") - 2)
                             : std::string(),
              kept);
  }
}

TEST_F(ListEditors, AFailedWriteIsReportedAndTheListStaysAsTheFileIs) {
  DeleteFileA(folder_->file("ADVIEWS.TXT").c_str());
  // A folder in the file's place: nothing to read, and no file can replace it.
  ASSERT_TRUE(CreateDirectoryA(folder_->file("ADVIEWS.TXT").c_str(), nullptr));
  BoxCatcher boxes;
  const std::string why = Run(FN_VXM_EditAdViews, kAdCaptions, [&](std::string* why) {
    HWND main = WaitDialog("Ad Views and Clicks Configuration");
    STEP(main);
    // The entry dialog closes even though the write fails, so AddAd still returns true. The
    // failure shows in the message box and in the list, which is back at no rows.
    STEP(AddAd(main, "Lost", "lost.gif", ""));
    STEP(WaitList(GetDlgItem(main, IDC_AD_LIST), 0));
    Click(main, IDB_AD_CLOSE);
    STEP(Gone(main));
    return true;
  });
  // Removed before the asserts, which leave the test at once on failure; the folder would
  // otherwise block the file for whatever runs next.
  RemoveDirectoryA(folder_->file("ADVIEWS.TXT").c_str());
  ASSERT_EQ(why, "");
  ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
  EXPECT_EQ(boxes.boxes()[0].caption, "Error Updating  File");
  EXPECT_EQ(boxes.boxes()[0].text, "Can not create Data file");
}

// ---- Intranet ----------------------------------------------------------------------------

const std::vector<std::string> kIntranetCaptions = {"Edit Intranet Domain Name", "Delete an Intranet Domain",
                                                    "Intranet Configuration"};

// Holds what a user types or picks, with state and country as shown in the dialog. The file has
// codes in their place where the lists know the name.
struct IntranetFields {
  std::string name, description, city, state, country, pattern;
};

// Sets all six fields each time, so nothing from a refused attempt remains in the next one.
void Fill(HWND entry, const IntranetFields& f) {
  SetText(entry, IDE_INTRANET_NAME, f.name);
  SetText(entry, IDE_INTRANET_DESCRIPTION, f.description);
  SetText(entry, IDE_INTRANET_CITY, f.city);
  SetText(entry, IDC_INTRANET_STATE, f.state);
  SetText(entry, IDC_INTRANET_COUNTRY, f.country);
  SetText(entry, IDE_INTRANET_PATTERN, f.pattern);
}

TEST_F(ListEditors, IntranetEntriesAreCheckedStoredAsCodesAndPlaceTheNextReportsVisitors) {
  DeleteFileA(folder_->file("VXINTRA.TXT").c_str());
  const std::string log = folder_->write("logs\\intranet.log", logtest::SiteLog(60, 60));
  const std::string before = Report(log, "intranet_before");
  ASSERT_NE(before.find("/dir1/"), std::string::npos);
  EXPECT_EQ(before.find("corpnet"), std::string::npos);

  BoxCatcher boxes;
  // Each row has a single bad field, so the expected words can only come from that field's rule.
  // The valid "Head office" in other rows shows that a description may contain spaces, while a
  // name and a pattern may not.
  const struct {
    IntranetFields fields;
    const char* refused;  // the message of the first failing field
  } refusals[] = {
      {{"corp net", "Head office", "", "None", "Germany (DE)", "198.51.100.*"}, "contains spaces"},
      {{"corpnet", "Head, office", "", "None", "Germany (DE)", "198.51.100.*"}, "contains commas"},
      {{"corpnet", "", "", "None", "Germany (DE)", "198.51.100.*"}, "must be filled in"},
      {{"corpnet", "Head office", "Bonn, Beuel", "None", "Germany (DE)", "198.51.100.*"}, "contains commas"},
      {{"corpnet", "Head office", "", "", "Germany (DE)", "198.51.100.*"}, "must be filled in"},
      {{"corpnet", "Head office", "", "None", "", "198.51.100.*"}, "must be filled in"},
      {{"corpnet", "Head office", "", "None", "Germany (DE)", "198.51.100. *"}, "contains spaces"},
  };
  std::string files[2];
  std::string shown_state, shown_country;
  const std::string why = Run(FN_VXM_EditIntranet, kIntranetCaptions, [&](std::string* why) {
    HWND main = WaitDialog("Intranet Configuration");
    STEP(main);
    HWND list = GetDlgItem(main, IDC_INTRANET_LIST);
    STEP(WaitList(list, 0));
    Click(main, IDB_INTRANET_ADD);
    HWND entry = WaitDialog("Edit Intranet Domain Name");
    STEP(entry);
    STEP(Text(GetDlgItem(entry, IDC_INTRANET_STATE)) == "None");
    STEP(Text(GetDlgItem(entry, IDC_INTRANET_COUNTRY)) == "US");  // the list has no row of its own for it
    for (const auto& r : refusals) {
      // Taken before the click, so the wait sees exactly the box this attempt causes. The entry
      // dialog must stay open, as the next row is typed into the same one.
      const size_t seen = boxes.boxes().size();
      Fill(entry, r.fields);
      Click(entry, IDB_ENTRY_OK);
      for (int i = 0; i < 250 && boxes.boxes().size() == seen; ++i) Sleep(20);
      STEP(boxes.boxes().size() == seen + 1);
      STEP(boxes.boxes().back().text.find(r.refused) != std::string::npos);
      STEP(IsWindow(entry));
    }
    // "None" and an empty city become blanks; a country outside the list
    // is stored as typed.
    Fill(entry, {"corpnet", "Head office", "", "None", "Atlantis", "198.51.100.*"});
    Shot(entry, "intranet_entry");
    Click(entry, IDB_ENTRY_OK);
    STEP(Gone(entry));
    STEP(WaitList(list, 1, "corpnet"));
    Click(main, IDB_INTRANET_ADD);
    entry = WaitDialog("Edit Intranet Domain Name");
    STEP(entry);
    Fill(entry, {"branch", "Branch office", "Sacramento", "California", "Germany (DE)", "203.0.113.0/24"});
    Click(entry, IDB_ENTRY_OK);
    STEP(Gone(entry));
    // "branch" sorts before "corpnet" and is selected as the newest entry, so the two texts read
    // next belong to it.
    STEP(WaitList(list, 2, "branch"));
    STEP(Text(GetDlgItem(main, IDT_INTRANET_STATE)) == "California");
    STEP(Text(GetDlgItem(main, IDT_INTRANET_COUNTRY)) == "Germany (DE)");
    files[0] = FileText("VXINTRA.TXT");
    Shot(main, "intranet_list");

    // Editing shows the codes by name again.
    Click(main, IDB_INTRANET_EDIT);
    entry = WaitDialog("Edit Intranet Domain Name");
    STEP(entry);
    shown_state = Text(GetDlgItem(entry, IDC_INTRANET_STATE));
    shown_country = Text(GetDlgItem(entry, IDC_INTRANET_COUNTRY));
    Click(entry, IDB_ENTRY_CANCEL);
    STEP(Gone(entry));

    // Deleting the first row selects the new first row.
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    // The row count does not change here; the wait is for the selection to reach "branch", which
    // Delete acts on.
    STEP(WaitList(list, 2, "branch"));
    Click(main, IDB_INTRANET_DELETE);
    HWND remove = WaitDialog("Delete an Intranet Domain");
    STEP(remove);
    STEP(Text(GetDlgItem(remove, IDT_INTRANET_DELETE_NAME)) == "Branch office");
    Shot(remove, "intranet_delete");
    Click(remove, IDB_INTRANET_DELETE_OK);
    STEP(Gone(remove));
    STEP(WaitList(list, 1, "corpnet"));
    files[1] = FileText("VXINTRA.TXT");
    Click(main, IDB_INTRANET_CLOSE);
    STEP(Gone(main));
    return true;
  });
  ASSERT_EQ(why, "") << boxes.all();
  // One box for each refusal and no more: the accepted entries, the cancelled edit and the
  // deletion must pass without any.
  EXPECT_EQ(boxes.boxes().size(), std::size(refusals)) << boxes.all();
  // California and Germany (DE) are stored as CA and DE, while Atlantis has no code and stays as
  // typed. An empty city and the state "None" each become a single space, so every line keeps its
  // six fields.
  EXPECT_EQ(files[0],
            "branch,Branch office,Sacramento,CA,DE,203.0.113.0/24\r\n"
            "corpnet,Head office, , ,Atlantis,198.51.100.*\r\n");
  EXPECT_EQ(shown_state, "California");
  EXPECT_EQ(shown_country, "Germany (DE)");
  EXPECT_EQ(files[1], "corpnet,Head office, , ,Atlantis,198.51.100.*\r\n");

  // The "corpnet" entry outlived the deletion, and the same log did not mention that name before,
  // so finding it now shows that the engine read the new file.
  const std::string after = Report(log, "intranet_after");
  EXPECT_NE(after.find("corpnet"), std::string::npos);
}

TEST_F(ListEditors, AnIntranetFileOverTheLimitLoadsTheLimitAndIsNotShortenedByOpeningAndClosing) {
  std::string lines;
  // One line over the limit of 2048. Dividing by 250 keeps the addresses distinct and their parts
  // in range: the last, i = 2048, gives 10.0.8.48.
  for (int i = 0; i < 2049; ++i)
    lines += "host" + std::to_string(10000 + i) + ",Desk " + std::to_string(i) + ", , ,US,10.0." +
             std::to_string(i / 250) + "." + std::to_string(i % 250) + "\r\n";
  folder_->write("VXINTRA.TXT", lines);
  BoxCatcher boxes;
  const std::string why = Run(FN_VXM_EditIntranet, kIntranetCaptions, [&](std::string* why) {
    HWND main = WaitDialog("Intranet Configuration");
    STEP(main);
    STEP(WaitList(GetDlgItem(main, IDC_INTRANET_LIST), 2048));
    Click(main, IDB_INTRANET_CLOSE);
    STEP(Gone(main));
    return true;
  });
  ASSERT_EQ(why, "");
  EXPECT_EQ(FileText("VXINTRA.TXT"), lines);
  ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
  EXPECT_EQ(boxes.boxes()[0].caption, "Maximum Number of Intranet Entries Reached");
  EXPECT_NE(boxes.boxes()[0].text.find("intranet entries (2048)"), std::string::npos);
  // Removed so that these entries do not place the visitors of reports made by later tests.
  DeleteFileA(folder_->file("VXINTRA.TXT").c_str());
}

// ---- Database maintenance ------------------------------------------------------------------

std::string ListText(HWND list, int row) {
  char text[100] = "";
  // LB_GETTEXT is given no buffer size, so the length is asked first. Up to 99 characters fit
  // beside the terminator; a longer text is left out and "" is returned.
  if (SendMessageA(list, LB_GETTEXTLEN, row, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
  return text;
}
int Lines(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }
// Waits about five seconds for an exact count, since the deletions are started by posted clicks.
bool WaitLines(HWND list, int lines) {
  for (int i = 0; i < 250; ++i) {
    if (Lines(list) == lines) return true;
    Sleep(20);
  }
  return false;
}

// A report's pages without the time it was made and how long that took.
std::string WithoutRunTimes(const std::string& pages) {
  // Matches a time such as "Monday March 4 2024 - 05:00:00". Two reports over the same data differ
  // in it, so it is replaced by a fixed word before they are compared.
  static const std::regex made("[A-Z][a-z]+ [A-Z][a-z]+ [0-9]{1,2} [0-9]{4} - [0-9]{2}:[0-9]{2}:[0-9]{2}");
  // The shortest match is taken, so only the first time after the label on that line is replaced;
  // the label and what stands between are put back.
  static const std::regex taken("(Time taken to make the report.*?)[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(std::regex_replace(pages, made, "(made)"), taken, "$1(taken)");
}

// East of UTC a date's local midnight falls on the day before: the dates
// typed here must still name the UTC days the list shows.
class EastOfUtc {
 public:
  EastOfUtc() {
    // The sign in TZ counts the other way round: -10 means ten hours ahead of UTC. Local midnight
    // of 5 March is then 14:00 UTC on 4 March. The runtime takes up the new value at _tzset.
    _putenv_s("TZ", "AES-10");
    _tzset();
  }
  ~EastOfUtc() {
    // An empty value removes the variable, so the runtime goes back to the zone set in Windows.
    _putenv_s("TZ", "");
    _tzset();
  }
};

TEST_F(ListEditors, DatabaseDaysAreDeletedByTheDayTheListShowsAndMasterKeepsItsSize) {
  EastOfUtc zone;
  // Ten days of hits, the database built by the engine's real-time passes.
  std::string text;
  // Every day gets three hits on a page of its own, /p0.html to /p9.html, so the page name in a
  // report proves which day it covers.
  for (int d = 0; d < 10; ++d)
    for (int k = 1; k <= 3; ++k) {
      const time_t t = logtest::kMonday + d * 86400 + k * 3600;
      char when[40], line[200];
      // gmtime matches the +0000 written in the line and is not affected by the zone set above, so
      // every hit falls on its UTC day.
      strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
      snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /p%d.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n",
               k, when, d);
      text += line;
    }
  const std::string log = folder_->write("logs\\days.log", text);
  const logtest::Engine& e = *engine_;
  AnalysisProfile* p = e.AnalysisProfile_New();
  lstrcpynA(p->Description, "Days site", sizeof p->Description);
  p->DNSLookup = 0;
  p->BrisklaneFlag = 1;
  p->RealtimeAnalysis = 1;
  e.ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
  ASSERT_EQ(e.RIR_CreateCyberEntry(p), 0);
  p->tLogStart = logtest::kMonday;
  p->tLogEnd = logtest::kMonday + 1;
  auto update = reinterpret_cast<decltype(&RIR_UpdateRealtime)>(
      reinterpret_cast<void*>(GetProcAddress(e.dll, "RIR_UpdateRealtime")));
  PROFILE host{};
  host.Realtime = 1;
  // The engine works in passes and says when it wants another call. The limit of 40 ends the test
  // should it go on asking.
  for (int i = 0; i < 40 && update(&host, p, nullptr) == REALTIME_CALL_AGAIN; ++i) {
  }
  const std::string master = folder_->file("vxm_log\\datfiles\\" + std::string(p->szFileName) + ".dat\\daily\\master.dat");
  // The reference for the later checks: deleting single days must leave the file at this size.
  const size_t size = ReadAll(master).size();
  ASSERT_GT(size, 448u + 64 * 9);
  std::string before[10];
  for (int d = 0; d < 10; ++d) {
    // Taken while all ten days are stored; the reports of the remaining days are compared with
    // these after the deletions.
    before[d] = DayReport(p, logtest::kMonday + d * 86400, "days_before_" + std::to_string(d));
    ASSERT_NE(before[d].find("/p" + std::to_string(d) + ".html"), std::string::npos) << d;
  }
  ASSERT_GE(vxh::RebuildProfileList(nullptr), 1);  // the reports' profiles are listed too

  BoxCatcher boxes;
  std::vector<std::string> shown;
  std::vector<std::string> dates;
  const std::vector<std::string> caption = {"Brisklane(tm) Database Maintenance"};
  std::string why = Run(FN_VXM_MaintainDatabase, caption, [&](std::string* why) {
    HWND dialog = WaitDialog(caption[0]);
    STEP(dialog);
    HWND days = GetDlgItem(dialog, IDC_DB_DAYS);
    STEP(WaitLines(days, 10));
    STEP(ListText(GetDlgItem(dialog, IDC_DB_PROFILES), 0) == "Days site");
    // The texts are kept to be typed back into the date fields, so the test uses whatever date
    // format the list shows.
    for (int i = 0; i < 10; ++i) dates.push_back(ListText(days, i));
    Shot(dialog, "database_maintenance");
    // An empty or invalid date deletes nothing.
    for (const char* bad : {"", "31/31/99"}) {
      const size_t seen = boxes.boxes().size();
      SetText(dialog, IDE_DB_BEFORE, bad);
      Click(dialog, IDB_DB_DELETE_BEFORE);
      for (int i = 0; i < 250 && boxes.boxes().size() == seen; ++i) Sleep(20);
      STEP(boxes.boxes().size() == seen + 1 && Lines(days) == 10);
    }
    // Removes day 4 of 0 to 9 through the selected row, which leaves nine.
    SendMessageA(days, LB_SETCURSEL, 4, 0);
    Click(dialog, IDB_DB_DELETE_DAY);
    STEP(WaitLines(days, 9));
    // Deletes days 0 and 1 and keeps the typed date itself: nine become seven.
    SetText(dialog, IDE_DB_BEFORE, dates[2]);
    Click(dialog, IDB_DB_DELETE_BEFORE);
    STEP(WaitLines(days, 7));
    // Both ends stay, so between days 5 and 8 only 6 and 7 go: seven become five.
    SetText(dialog, IDE_DB_FROM, dates[5]);
    SetText(dialog, IDE_DB_TO, dates[8]);
    Click(dialog, IDB_DB_DELETE_BETWEEN);
    STEP(WaitLines(days, 5));
    for (int i = 0; i < 5; ++i) shown.push_back(ListText(days, i));
    STEP(ReadAll(master).size() == size);
    Click(dialog, IDB_DB_CLOSE);
    STEP(Gone(dialog));
    return true;
  });
  ASSERT_EQ(why, "") << boxes.all();
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Invalid Date");
  EXPECT_EQ(boxes.boxes()[0].text, "The date field does not contain a valid date.");
  // Left: the day of the "before" date, the one after it, the "between"
  // ends and the last day; their reports are what they were.
  ASSERT_EQ(dates.size(), 10u);
  EXPECT_EQ(shown, (std::vector<std::string>{dates[2], dates[3], dates[5], dates[8], dates[9]}));
  // (A report over a freed day would first fill it again from the log,
  // which still holds it.)
  for (int d : {2, 3, 5, 8, 9}) {
    const std::string after = DayReport(p, logtest::kMonday + d * 86400, "days_after_" + std::to_string(d));
    // Compared inside EXPECT_TRUE so that a failure prints the day's number and not two whole
    // reports.
    EXPECT_TRUE(WithoutRunTimes(after) == WithoutRunTimes(before[d])) << "the report of day " << d << " changed";
  }
  EXPECT_EQ(ReadAll(master).size(), size);

  // Opening the dialog anew shows that the deletions were stored and not merely taken out of the
  // list.
  why = Run(FN_VXM_MaintainDatabase, caption, [&](std::string* why) {
    HWND dialog = WaitDialog(caption[0]);
    STEP(dialog);
    HWND days = GetDlgItem(dialog, IDC_DB_DAYS);
    STEP(WaitLines(days, 5));
    Click(dialog, IDB_DB_DELETE_ALL);
    STEP(WaitLines(days, 0));
    Click(dialog, IDB_DB_CLOSE);
    STEP(Gone(dialog));
    return true;
  });
  ASSERT_EQ(why, "");
  // Unlike the deletion of single days, deleting all of them takes the file itself away.
  EXPECT_EQ(GetFileAttributesA(master.c_str()), INVALID_FILE_ATTRIBUTES);
  e.AnalysisProfile_Free(p);
  auto remove = module_->function<FN_VXM_DeleteProfile>();
  // The profiles created here are deleted through the module, and the host's list is then built
  // again so that it no longer holds them.
  for (PROFILE* listed : vxh::host().profiles) remove(nullptr, listed);
  vxh::RebuildProfileList(nullptr);
}

}  // namespace
