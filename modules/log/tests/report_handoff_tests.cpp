// Handing reports on: Word, Excel and the browser are stand-in programs
// registered in this Wine prefix where the real ones would be, that record
// the command line they were started with; the mail program is a stand-in
// Simple MAPI library that records the message. The Excel tables are read
// back from the files the extraction writes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_identity.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "progress_dialog.h"
#include "quillan_register.h"
#include "report_excel_tables.h"
#include "report_handoff.h"
#include "report_run.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using namespace vxlog;

// Sets a registry string for the life of the object and puts back what
// was there before.
class RegistryValue {
 public:
  // Makes the key if it is missing and keeps the old value before writing the new one. A null name
  // stands for the key's default value.
  RegistryValue(HKEY root, const std::string& key, const char* name, const std::string& value)
      : root_(root), key_(key), name_(name ? name : "") {
    RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_, nullptr);
    // The buffer is zeroed and one byte is held back, because a registry string may be stored
    // without its ending null.
    char old[1024] = {};
    DWORD size = sizeof old - 1;
    had_ = RegQueryValueExA(handle_, name_.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
           ERROR_SUCCESS;
    old_ = old;
    Set(value);
  }
  // A value that was not there is deleted, not left empty. Two objects on the same value must go
  // in reverse order of making, so that the older one restores the true original; scopes take care
  // of that.
  ~RegistryValue() {
    if (had_) Set(old_);
    else RegDeleteValueA(handle_, name_.c_str());
    RegCloseKey(handle_);
  }

 private:
  void Set(const std::string& v) {
    // The size of a REG_SZ value counts the ending null, hence the 1 added.
    RegSetValueExA(handle_, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   static_cast<DWORD>(v.size() + 1));
  }
  HKEY root_;
  std::string key_, name_, old_;
  HKEY handle_ = nullptr;
  bool had_ = false;
};

constexpr char kExcelAppPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EXCEL.EXE";
constexpr char kWordKey[] = "SOFTWARE\\Microsoft\\Office\\8.0";
constexpr char kWordTemplatesKey[] = "SOFTWARE\\Microsoft\\Office\\8.0\\Common\\FileNew\\LocalTemplates";
constexpr char kHttpCommand[] = "Software\\Classes\\http\\shell\\open\\command";
constexpr char kMailClients[] = "Software\\Clients\\Mail";

// A report with markers as the engine puts them around its tables: two
// tables with titles, a metafile chart between them (the GIF is not
// taken), a table without titles and with a sheet name, and one whose
// statistics hold no column count.
const char kReport[] =
    "<HTML><BODY>\r\n"
    "<!-- VX_TABLE_STATS>3 20 8 8</VX_TABLE_STATS -->\r\n"
    "<TABLE><TR><TH><B>Page</B></TH><TH><B>Hits</B></TH><TH><B>Bytes,&nbsp;KB</B></TH></TR>\r\n"
    "<TR><TD ALIGN=LEFT>/index.htm</TD><TD>10,240</TD><TD>5</TD></TR>\r\n"
    "<TR><TD><A HREF=\"/a.htm\">/a.htm</A></TD><TD>7</TD><TD>1</TD></TR>\r\n"
    "<TR><TD colspan=\"2\"><B>Total</B></TD><TD>6</TD></TR>\r\n"
    "</TABLE>\r\n"
    "<IMG SRC=\"chart1.gif\">\r\n"
    "<IMG SRC=\"traffic02.wmf\">\r\n"
    "<!-- VX_TABLE_STATS>2 30 10</VX_TABLE_STATS -->\r\n"
    "<TABLE><!-- VX_NO_COLUMN_TITLES --><!-- VX_EXCEL_SHEET_NAME>Browsers and their versions by day</VX_EXCEL_SHEET_NAME -->\r\n"
    "<TR><TD>Viewer<BR>5.0</TD><TD>12</TD></TR>\r\n"
    "<TR><TD>Other\tkind</TD><TD>3</TD></TR>\r\n"
    "</TABLE >\r\n"
    "<!-- VX_TABLE_STATS>widths only</VX_TABLE_STATS -->\r\n"
    "<TABLE><TR><TD>x</TD></TR></TABLE>\r\n"
    "</BODY></HTML>\r\n";

// Points the module at a temporary program folder, so the reports, templates and helper programs
// of each test live there.
class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as data only: its resources can be read, but none of its code runs.
    language_ = LoadLibraryExA(vxtest::product_file("ENGLISH.LNG").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(language_, nullptr);
    RegisterModuleIdentity(kLogModuleIdentity);
    module().language = language_;
    module().instance = GetModuleHandleA(nullptr);
    // The module's program folder is kept with its ending backslash.
    module().program_folder = program_.path() + "\\";
    vxh::SetLanguageResources(language_, 0);
    RegisterProgressBarClass(module().instance);
    reports_ = program_.path() + "\\Reports";
    CreateDirectoryA(reports_.c_str(), nullptr);
  }
  // The dialog and the resource cache go before FreeLibrary, since both draw on the language
  // library.
  void TearDown() override {
    EndProgressDialog();
    vxh::ClearResourceCache();
    vxh::SetLanguageResources(nullptr, 0);
    module().language = nullptr;
    FreeLibrary(language_);
  }

  // The recorder program copied to rel, for a registry key to name.
  std::string Recorder(const std::string& rel) {
    // The empty file is written first because CopyFileA makes no folders; the copy then replaces
    // it.
    const std::string target = program_.file(rel);
    program_.write(rel, "");
    EXPECT_TRUE(CopyFileA(vxtest::test_bin_file("url_recorder.exe").c_str(), target.c_str(), FALSE));
    return target;
  }
  // What the recorder in folder rel was started with ("" until it ran).
  std::string Recorded(const std::string& folder, int wait_ms = 10000) {
    // The recorder writes its file beside itself, so folder is the one it was copied to. Messages
    // are pumped during the wait, and an empty file counts as not yet written.
    const std::string rel = folder + "\\url_recorder.txt";
    std::string seen;
    vxtest::pump_messages(wait_ms, [&] {
      seen = program_.exists(rel) ? program_.read(rel) : "";
      return !seen.empty();
    });
    return seen;
  }
  HWND StartProgress() {
    // The dialog is given the address of the flag, so it is a member and outlives the call.
    cancel_ = 0;
    return StartProgressDialog(nullptr, &cancel_, "Building Report...", SW_SHOW);
  }

  vxtest::TempFolder program_;
  std::string reports_;
  HMODULE language_ = nullptr;
  BOOL cancel_ = 0;
};

// Stands in for the macro of the Office program: once the program was
// started, the progress dialog hears "all done" (or "failed"). A program
// start can take long on a loaded machine; one that never comes still ends
// the dialog's wait (as "failed"), so the test fails instead of hanging.
class MacroAnswer {
 public:
  // Make it before the call that starts the program, as that call waits for the answer. The
  // recorder's file serves as the sign that the program ran; it is looked for every 50 ms, 1800
  // times, about 90 seconds in all.
  MacroAnswer(HWND progress, std::string recorded_file, bool done)
      : thread_([this, progress, recorded_file, done] {
          for (int k = 0; k < 1800 && !stop_; ++k) {
            if (GetFileAttributesA(recorded_file.c_str()) != INVALID_FILE_ATTRIBUTES) {
              if (done) PostMessageA(progress, kMsgWordPercent, 100, 1);
              else PostMessageA(progress, kMsgWordFailed, 0, 0);
              return;
            }
            Sleep(50);
          }
          if (!stop_) PostMessageA(progress, kMsgWordFailed, 0, 0);
        }) {}
  // The flag is set first so that a thread still polling ends at its next look and posts nothing;
  // join then takes at most about one pause of 50 ms.
  ~MacroAnswer() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Declared before the thread, as members are initialised in that order and the thread reads the
  // flag from its start.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Only the extension counts. An unknown one, a name without a dot and an empty name all give
// kDocOther.
TEST(DocumentTypes, ByExtensionIgnoringCase) {
  const struct {
    const char* name;
    WORD type;
  } cases[] = {
      {"c:\\r\\report.htm", kDocHtml}, {"report.HTML", kDocHtml}, {"a.doc", kDocWord},  {"A.Xls", kDocExcel},
      {"list.CMA", kDocComma},         {"x.txt", kDocText},       {"a.b", kDocOther},   {"report", kDocOther},
      {"c:\\r.pdf", kDocOther},        {"", kDocOther},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDocumentType(c.name), c.type) << c.name;
}

TEST(DestinationFields, ByKind) {
  // An ordinary hidden window does for the dialog, since only the two edit fields 1 and 2 are
  // used. They start with "x", so a field that is not written shows up.
  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (int id : {1, 2})
    CreateWindowExA(0, "EDIT", "x", WS_CHILD, 0, 0, 5, 5, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    nullptr, nullptr);
  const struct {
    const char* destination;
    WORD kind;
    const char* file;
    const char* address;
  } cases[] = {
      {"c:\\out\\report.htm", 0, "c:\\out\\report.htm", ""},
      {"127.0.0.1/site/report.htm", 1, "127.0.0.1/site/report.htm", ""},
      {"boss@example.com\\report.htm", 3, "report.htm", "boss@example.com"},
      {"boss@example.com/x/report.htm", 3, "x/report.htm", "boss@example.com"},
      {"boss@example.com", 3, "", "boss@example.com"},
  };
  for (const auto& c : cases) {
    SetDestinationFields(dialog, 1, 2, c.destination, c.kind);
    EXPECT_EQ(vxtest::window_text(GetDlgItem(dialog, 1)), c.file) << c.destination;
    EXPECT_EQ(vxtest::window_text(GetDlgItem(dialog, 2)), c.address) << c.destination;
  }
  DestroyWindow(dialog);
}

// One extraction is followed through all it writes: a comma file per table, the combined text
// file, the renamed page and the INI file that tells the macro what to build.
TEST_F(HandOff, TablesBecomeCommaFilesTextAndTheControlFileBesideExcel) {
  const std::string excel = Recorder("Office\\EXCEL.EXE");
  RegistryValue app_path(HKEY_LOCAL_MACHINE, kExcelAppPath, nullptr, excel);
  // The page is HTML under the extension of the document wanted, which is how the extraction
  // receives it.
  const std::string report = program_.write("Reports\\traffic report.XLS", kReport);
  HWND progress = StartProgress();
  ASSERT_NE(progress, nullptr);
  char ini[MAX_PATH] = "";
  // File names take the first six characters of the report's name and the item's number, so
  // "traffic report" gives traffi01.CMA. Commas inside a cell are dropped, as they would split it:
  // 10,240 becomes 10240.
  EXPECT_EQ(ExtractReportTables(progress, report.c_str(), kDocExcel, 1, ini), kDocExcel);
  EXPECT_EQ(std::string(ini), program_.file("Office\\VX_EXCEL.INI"));

  // Items are numbered in document order; the image takes number 2.
  // The Total label spans two columns: the row keeps the table's three cells.
  EXPECT_EQ(program_.read("Reports\\traffi01.CMA"),
            "Page, Hits, Bytes KB\r\n/index.htm, 10240, 5\r\n/a.htm, 7, 1\r\nTotal, , 6\r\n");
  // A <BR> becomes " - " and a tab is dropped, so each row stays on one line and a cell stays one
  // cell.
  EXPECT_EQ(program_.read("Reports\\traffi03.CMA"), "Viewer - 5.0, 12\r\nOtherkind, 3\r\n");
  // The statistics of this table give no column count, so its file is made but stays empty; the
  // INI file shows 0 columns and 0 rows for it.
  EXPECT_EQ(program_.read("Reports\\traffi04.CMA"), "");
  EXPECT_FALSE(program_.exists("Reports\\traffi02.CMA"));
  // The page moves to .HTM, which leaves the name ending in .XLS free for the workbook; the INI
  // file gives that name as Output.
  EXPECT_EQ(program_.read("Reports\\traffic report.HTM"), kReport);
  EXPECT_FALSE(program_.exists("Reports\\traffic report.XLS"));
  const std::string line(60, '-');
  EXPECT_EQ(program_.read("Reports\\traffic report.TXT"),
            "Page, Hits, Bytes KB\r\n" + line + "\r\n/index.htm, 10240, 5\r\n/a.htm, 7, 1\r\nTotal, , 6\r\n\r\n\r\n" +
                "\r\n\r\n" +
                "-------->> Browsers and their versions by day <<--------\r\n" + line +
                "\r\nViewer - 5.0, 12\r\nOtherkind, 3\r\n\r\n\r\n" + "\r\n\r\n");

  auto key = [&](const char* section, const char* name) {
    char value[300] = "";
    GetPrivateProfileStringA(section, name, "<none>", value, sizeof value, ini);
    return std::string(value);
  };
  // The section Vexlanes describes the whole report, and the numbered ones an item each. NumTables
  // counts the image too: three tables and one chart give 4. NumRows leaves out a title row, so
  // the first table has 3 and the untitled one 2. Window handles are written as their low 16 bits
  // in decimal.
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } expected[] = {
      {"Vexlanes", "Output", report},
      {"Vexlanes", "fViewIt", "1"},
      {"Vexlanes", "HWND", std::to_string(LOWORD(reinterpret_cast<UINT_PTR>(progress)))},
      {"Vexlanes", "STATIC",
       std::to_string(LOWORD(reinterpret_cast<UINT_PTR>(GetDlgItem(progress, IDT_PROGRESS_STATUS))))},
      {"Vexlanes", "NumTables", "4"},
      {"Vexlanes", "Graphs", "1"},
      {"Vexlanes", "ReportsDir", reports_},
      {"1", "File", "traffi01.CMA"},
      {"1", "ColumnWidths", "3 20 8 8"},
      {"1", "NumColumns", "3"},
      {"1", "BoldFaceHeader", "1"},
      {"1", "NumRows", "3"},
      {"1", "Table", "<none>"},
      {"2", "Image", "traffic02.wmf"},
      {"3", "File", "traffi03.CMA"},
      {"3", "NumColumns", "2"},
      {"3", "BoldFaceHeader", "0"},
      {"3", "Table", "3 - Browsers and their versi"},
      {"3", "NumRows", "2"},
      {"4", "ColumnWidths", "widths only"},
      {"4", "NumColumns", "0"},
      {"4", "NumRows", "0"},
  };
  for (const auto& e : expected) EXPECT_EQ(key(e.section, e.key), e.value) << e.section << " " << e.key;
  // The dialog heard that every item was done.
  EXPECT_EQ(ProgressResult(), 0);
}

// A page without tables, a missing file and a cancelled run all end as kDocOther.
TEST_F(HandOff, ExtractionEndsWithSixWhenNothingOrCancelled) {
  vxtest::MessageBoxCatcher boxes;
  HWND progress = StartProgress();
  ASSERT_NE(progress, nullptr);
  const std::string plain = program_.write("Reports\\plain.CMA", "<HTML>no tables</HTML>");
  EXPECT_EQ(ExtractReportTables(progress, plain.c_str(), kDocComma, 0, nullptr), kDocOther);
  EXPECT_TRUE(program_.exists("Reports\\plain.CMA"));  // left as it was
  EXPECT_EQ(ExtractReportTables(progress, program_.file("Reports\\gone.CMA").c_str(), kDocComma, 0, nullptr),
            kDocOther);

  // Cancel in the progress dialog stops before the first item.
  const std::string report = program_.write("Reports\\cancel.CMA", kReport);
  // Posted ahead of the call, so it waits in the queue until the extraction looks at its messages.
  PostMessageA(progress, WM_COMMAND, IDB_PROGRESS_CANCEL, 0);
  EXPECT_EQ(ExtractReportTables(progress, report.c_str(), kDocComma, 0, nullptr), kDocOther);
  EXPECT_FALSE(program_.exists("Reports\\cancel01.CMA"));
}

// The command line names only the macro workbook. The report is not on it; the macro learns of it
// through the INI file beside Excel.
TEST_F(HandOff, ExcelIsStartedOnTheMacroWorkbook) {
  const std::string excel = Recorder("Office\\EXCEL.EXE");
  RegistryValue app_path(HKEY_LOCAL_MACHINE, kExcelAppPath, nullptr, excel);
  std::string report = program_.write("Reports\\sheet.XLS", kReport);
  HWND progress = StartProgress();
  // Must be running before the report is opened, because opening waits until the progress dialog
  // hears from the macro.
  MacroAnswer macro(progress, program_.file("Office\\url_recorder.txt"), true);
  EXPECT_EQ(OpenReportByDocumentType(&report, progress, 1, kDestFile, ".TXT"), 0);
  EXPECT_EQ(Recorded("Office"),
            "\"" + excel + "\" /r \"" + program_.path() + "\\Base\\Template\\VX_XL95.XLS\" /e");
  EXPECT_EQ(vxtest::window_text(progress), "Microsoft Excel Report");
  EXPECT_EQ(ProgressResult(), 0);
}

// Checks where each piece ends up: the report's text in a temporary file, the default document
// under the report's name, and the macros in the user's template folder.
TEST_F(HandOff, WordBuildsTheDocumentFromTheReportText) {
  const std::string word = Recorder("Word\\WINWORD.EXE");
  // BinDirPath names the folder of WINWORD.EXE, not the program itself.
  RegistryValue bin_dir(HKEY_LOCAL_MACHINE, kWordKey, "BinDirPath", program_.file("Word"));
  RegistryValue templates(HKEY_CURRENT_USER, kWordTemplatesKey, nullptr, program_.file("Templates"));
  CreateDirectoryA(program_.file("Templates").c_str(), nullptr);
  program_.write("Base\\Template\\VEXLANE.DOC", "the default document");
  program_.write("Base\\Template\\VX80.DOT", "the Word 97 macros");
  // The first two temporary names are taken, so the next free one, TEMP0002.TXT, must be used.
  program_.write("TEMP0000.TXT", "");
  program_.write("TEMP0001.TXT", "");
  std::string report = program_.write("Reports\\site.DOC", "the report text");
  HWND progress = StartProgress();
  MacroAnswer macro(progress, program_.file("Word\\url_recorder.txt"), true);
  EXPECT_EQ(OpenReportByDocumentType(&report, progress, 0, kDestFile, ".TXT"), 0);
  const std::string temp = program_.path() + "\\TEMP0002.TXT";
  // Word gets the text file, the document to fill and, after /m, the macro to run.
  EXPECT_EQ(Recorded("Word"),
            "\"" + word + "\" \"" + temp + "\"  \"" + report + "\"  /mVXCreateVexlanesReport /a");
  EXPECT_EQ(program_.read("TEMP0002.TXT"), "the report text");
  EXPECT_EQ(program_.read("Reports\\site.DOC"), "the default document");
  EXPECT_EQ(program_.read("Templates\\VEXLANE.DOT"), "the Word 97 macros");
  EXPECT_EQ(ProgressResult(), 0);
}

TEST_F(HandOff, AWordRunThatFailsEndsTheWaitAndOpensNothing) {
  Recorder("Word\\WINWORD.EXE");
  RegistryValue bin_dir(HKEY_LOCAL_MACHINE, kWordKey, "BinDirPath", program_.file("Word"));
  program_.write("Base\\Template\\VEXLANE.DOC", "doc");
  program_.write("Base\\Template\\VX80.DOT", "macros");
  std::string report = program_.write("Reports\\site.DOC", "text");
  HWND progress = StartProgress();
  // Answers "failed" once Word has been started. The call below still returns 0: the failure
  // reaches the user through the dialog, not through the result.
  MacroAnswer macro(progress, program_.file("Word\\url_recorder.txt"), false);
  EXPECT_EQ(OpenReportByDocumentType(&report, progress, 1, kDestFile, ".TXT"), 0);
  // Only the building run was started: no document is opened for viewing.
  EXPECT_NE(Recorded("Word").find("/mVXCreateVexlanesReport"), std::string::npos);
  EXPECT_EQ(ProgressResult(), 0);
}

TEST_F(HandOff, WordFailuresSayWhyAndKeepTheReport) {
  program_.write("Base\\Template\\VX80.DOT", "macros");
  // In the first case Word is found but the default document is missing; in the second it is the
  // other way round.
  const struct {
    bool word_installed;
    bool document_there;
    const char* says;
  } cases[] = {
      {true, false, "Unable to copy the default document"},
      {false, true, "Couldn't locate Microsoft Word 7.0 or 8.0 via the system registry."},
  };
  for (const auto& c : cases) {
    // A catcher for each pass, so each counts from zero.
    vxtest::MessageBoxCatcher boxes;
    // The folder is shared by both passes, so the document is removed and written again only where
    // the case wants it.
    DeleteFileA(program_.file("Base\\Template\\VEXLANE.DOC").c_str());
    if (c.document_there) program_.write("Base\\Template\\VEXLANE.DOC", "doc");
    std::string word_folder = c.word_installed ? program_.file("Word") : program_.file("NoWord");
    if (c.word_installed) Recorder("Word\\WINWORD.EXE");
    RegistryValue bin_dir(HKEY_LOCAL_MACHINE, kWordKey, "BinDirPath", word_folder);
    std::string report = program_.write("Reports\\site.DOC", "the report text");
    HWND progress = StartProgress();
    EXPECT_EQ(OpenReportByDocumentType(&report, progress, 1, kDestFile, ".TXT"), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u) << c.says;
    // Position 0 means the message begins with this text; whatever follows it is left open.
    EXPECT_EQ(boxes.boxes()[0].text.find(c.says), 0u) << boxes.boxes()[0].text;
    EXPECT_EQ(program_.read("Reports\\site.DOC"), "the report text");
    // No temporary copy of the text may be left behind by a run that failed.
    EXPECT_FALSE(program_.exists("TEMP0000.TXT"));
    EXPECT_EQ(ProgressResult(), 0);
    // Ended here because the next pass starts a progress dialog of its own.
    EndProgressDialog();
  }
}

TEST_F(HandOff, ATextReportIsShownAsHtmlWhenTheUserSaysSo) {
  const std::string browser = Recorder("Browser\\browse.exe");
  // The shell puts the address in place of %1, so the recorder sees the page it was asked to show.
  RegistryValue handler(HKEY_LOCAL_MACHINE, kHttpCommand, nullptr, "\"" + browser + "\" \"%1\"");
  std::string report = program_.write("Reports\\list.TXT", kReport);
  HWND progress = StartProgress();
  // The choice comes from a second thread because the call below stays in the Report Style dialog
  // until it is answered. If the dialog never shows, the thread gives up after ten seconds and
  // join still returns.
  std::thread chooser([] {
    HWND style = vxtest::wait_for_window({"", "Report Style"}, 10000);
    if (!style) return;
    vxtest::take_screenshot("report_style");
    vxtest::post_command(style, IDB_REPORT_STYLE_HTML);
  });
  EXPECT_EQ(OpenReportByDocumentType(&report, progress, 1, kDestFile, ".TXT"), 0);
  chooser.join();
  // The browser is given a page ending in .HTM, since it would show the .TXT file as plain text;
  // the original must stay where it was.
  EXPECT_NE(Recorded("Browser").find(program_.file("Reports\\list.HTM")), std::string::npos);
  EXPECT_TRUE(program_.exists("Reports\\list.TXT"));
}

TEST_F(HandOff, AReportNoProgramCanShowSaysWhereItWasWritten) {
  // The browser registered for web addresses is gone; a page whose
  // extension the shell would not open as a page has nothing to show it.
  RegistryValue handler(HKEY_LOCAL_MACHINE, kHttpCommand, nullptr, "\"" + program_.file("Gone\\browse.exe") + "\" \"%1\"");
  const std::string report = program_.write("Reports\\site.asp", "<html></html>");
  vxtest::MessageBoxCatcher boxes;
  // Returns 0 although nothing could show the page; the message box is what tells the user, and it
  // must name the file.
  EXPECT_EQ(ShowReportInBrowser(nullptr, 0, report.c_str(), "", nullptr), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text,
            "No program was found to show the report.\r\n\r\nThe report was written to:\r\n" + report);
}

TEST_F(HandOff, AMailedCommaReportIsSentAsItsText) {
  std::string report = program_.write("Reports\\list.CMA", kReport);
  HWND progress = StartProgress();
  // The path is passed by address and changed to the file to be mailed: the last argument gives
  // the new extension, so list.CMA becomes list.TXT.
  EXPECT_EQ(OpenReportByDocumentType(&report, progress, 0, kDestMail, ".TXT"), 0);
  EXPECT_EQ(report, program_.file("Reports\\list.TXT"));
}

// The mail program behind Simple MAPI is the test's recorder library; the
// program's mail settings (VEXLANE.INI beside the test) choose MAPI.
class Mail : public HandOff {
 protected:
  // The base comes first, since it sets up the program folder and module state that the steps
  // below build on.
  void SetUp() override {
    HandOff::SetUp();
    const std::string library = program_.file("Mail\\mapi_recorder.dll");
    program_.write("Mail\\mapi_recorder.dll", "");
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("mapi_recorder.dll").c_str(), library.c_str(), FALSE));
    // Simple MAPI finds its library in two steps: the default value of the Mail key names the
    // client, and DLLPath in that client's own key names the library.
    client_ = std::make_unique<RegistryValue>(HKEY_LOCAL_MACHINE, kMailClients, nullptr, "Vexlane Test Mail");
    dll_ = std::make_unique<RegistryValue>(HKEY_LOCAL_MACHINE, std::string(kMailClients) + "\\Vexlane Test Mail",
                                           "DLLPath", library);
    // The program's mail settings choose the mail program.
    char folder[MAX_PATH] = "";
    // This INI file is in the program's real local folder, not in the temporary one, so it
    // outlives the test unless TearDown removes the section.
    ini_ = std::string(VXUI_GetLocalDirectory(nullptr, folder)) + "VEXLANE.INI";
    WritePrivateProfileStringA("eMail", "eMailType", "MAPI", ini_.c_str());
    // The mark before each name tells what becomes of the file after sending: "+" stays and "-" is
    // temporary and deleted. The mark is not part of the file's name, hence substr(1) below.
    files_ = {"+index.htm", "-chart1.gif", "+page2.htm", "-logo.gif"};
    for (const std::string& f : files_) program_.write("Reports\\" + f.substr(1), f);
  }
  void TearDown() override {
    // A null key name removes the whole eMail section.
    WritePrivateProfileStringA("eMail", nullptr, nullptr, ini_.c_str());
    // Undone in the reverse order of SetUp, and before the base clears up.
    dll_.reset();
    client_.reset();
    HandOff::TearDown();
  }
  // Held by pointer because the values can be set only once SetUp knows where the library lies.
  std::unique_ptr<RegistryValue> client_, dll_;
  std::vector<std::string> files_;
  std::string ini_;
};

TEST_F(Mail, AnHtmlReportGoesWithItsPagesFirstAndTheTemporaryFilesGo) {
  HWND progress = StartProgress();
  // A copy, because a successful call empties the list it is given.
  std::vector<std::string> list = files_;
  EXPECT_EQ(SendReportByMail(nullptr, progress, program_.file("Reports\\index.htm").c_str(), "boss@example.com", &list,
                             nullptr),
            1);
  const std::string r = reports_ + "\\";
  // The list alternates pages and images, but the message must hold both pages before both images.
  EXPECT_EQ(program_.read("Mail\\mapi_recorder.txt"),
            "flags 9\nto 1|boss@example.com|SMTP:boss@example.com\n"
            "file index.htm|" + r + "index.htm\nfile page2.htm|" + r + "page2.htm\n"
            "file chart1.gif|" + r + "chart1.gif\nfile logo.gif|" + r + "logo.gif\n");
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(program_.exists("Reports\\index.htm"));
  EXPECT_TRUE(program_.exists("Reports\\page2.htm"));
  EXPECT_FALSE(program_.exists("Reports\\chart1.gif"));
  EXPECT_FALSE(program_.exists("Reports\\logo.gif"));
}

TEST_F(Mail, WithoutAMailProgramTheUserIsToldAndEveryFileStays) {
  // Covers the client set by SetUp. It goes at the end of the test, before TearDown, so SetUp's
  // own value is restored in the right order.
  RegistryValue nobody(HKEY_LOCAL_MACHINE, kMailClients, nullptr, "No Such Mail Program");
  vxtest::MessageBoxCatcher boxes;
  HWND progress = StartProgress();
  std::vector<std::string> list = files_;
  EXPECT_EQ(SendReportByMail(nullptr, progress, program_.file("Reports\\index.htm").c_str(), "boss@example.com", &list,
                             nullptr),
            0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Sending e-Mail Failed");
  EXPECT_NE(boxes.boxes()[0].text.find("Simple MAPI"), std::string::npos) << boxes.boxes()[0].text;
  EXPECT_NE(boxes.boxes()[0].text.find(reports_), std::string::npos) << boxes.boxes()[0].text;
  for (const std::string& f : files_) EXPECT_TRUE(program_.exists("Reports\\" + f.substr(1))) << f;
  // The recorder's library was never called, so no message went out.
  EXPECT_FALSE(program_.exists("Mail\\mapi_recorder.txt"));

}

// Uploads go through the engine's FTP layer to the FTP library's test
// servers on 127.0.0.1 (started by a ctest fixture, described in an INI file).
std::string FtpIni(const char* key) {
  // Gives "" for a missing key and for a missing file alike; the test uses that to tell that the
  // servers were not started.
  char buf[300] = {};
  GetPrivateProfileStringA("server", key, "", buf, sizeof buf, FTP_STATE_FILE);
  return buf;
}

// Two uploads of the same report: the first is refused at login and must leave all files alone,
// the second works and clears the temporary ones.
TEST_F(HandOff, FtpUploadSendsTheListedFilesAndKeepsThemWhenItFails) {
  ASSERT_FALSE(FtpIni("port").empty()) << "FTP servers not started";
  const std::string data = program_.file("vxm_log\\datfiles\\");
  // Written only so that the engine's data folder exists before it registers.
  program_.write("vxm_log\\datfiles\\keep.txt", "");
  DWORD network = 0;
  // A negative result means failure. The number is kept because RIR_DeRegister needs it at the
  // end.
  const short client = RIR_Register(data.c_str(), 60, kEngineClientId, PeekMessageCallback, &network,
                                    GetModuleHandleA(nullptr), nullptr, DisplayReportError);
  ASSERT_GE(client, 0);
  // The process id keeps runs at the same time from using the same folder on the server.
  const std::string folder = "handoff" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA((FtpIni("root") + "\\" + folder).c_str(), nullptr);
  const std::string target = "127.0.0.1:" + FtpIni("port") + "/" + folder + "/";
  const std::string page = program_.write("Reports\\index.htm", "<html>report</html>");
  program_.write("Reports\\chart1.gif", "GIF89a chart");
  HWND progress = StartProgress();
  {
    // A wrong password: the user is told, and nothing is deleted.
    vxtest::MessageBoxCatcher boxes;
    // A list of its own, so nothing this attempt does to it reaches the second upload.
    std::vector<std::string> list = {"+index.htm", "-chart1.gif"};
    EXPECT_EQ(UploadReportByFtp(nullptr, progress, &list, page.c_str(), target.c_str(), nullptr,
                                FtpIni("user").c_str(), "not-the-password"),
              0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "FTP Upload Failed");
    // The message may explain the failed login but must not repeat the password.
    EXPECT_EQ(boxes.boxes()[0].text.find("not-the-password"), std::string::npos);
    EXPECT_TRUE(program_.exists("Reports\\chart1.gif"));
  }
  // The last file does not exist on disk. It is passed over, and the upload as a whole still
  // counts as done.
  std::vector<std::string> list = {"+index.htm", "-chart1.gif", "+never-written.htm"};
  EXPECT_EQ(UploadReportByFtp(nullptr, progress, &list, page.c_str(), target.c_str(), nullptr, FtpIni("user").c_str(),
                              FtpIni("password").c_str()),
            1);
  // Reads the file straight from the server's root folder, so the check does not depend on the FTP
  // code under test. At most 255 bytes come back, enough for these contents.
  auto uploaded = [&](const char* name) {
    HANDLE f = CreateFileA((FtpIni("root") + "\\" + folder + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return std::string("<missing>");
    char buf[256] = {};
    DWORD got = 0;
    ReadFile(f, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(f);
    return std::string(buf, got);
  };
  EXPECT_EQ(uploaded("index.htm"), "<html>report</html>");
  EXPECT_EQ(uploaded("chart1.gif"), "GIF89a chart");
  EXPECT_EQ(uploaded("never-written.htm"), "<missing>");
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(program_.exists("Reports\\index.htm"));
  EXPECT_FALSE(program_.exists("Reports\\chart1.gif"));
  EndProgressDialog();
  // Undoes RIR_Register, after the progress dialog has ended.
  RIR_DeRegister(client);
}

}  // namespace
