// The web-log module as the host loads it: from a copy of the installed
// product, through the host's own module loader, merged profile list and
// scheduler, over logs written by the tests. The engine's exports are
// bound from the very library the module loaded, so the test's own
// sessions run on the same engine and folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include "host_state.h"
#include "modules.h"
#include "report_language_options.h"
#include "profile_list.h"
#include "quillan.h"
#include "remote_request.h"
#include "../src/schedule_event.h"
#include "vx_dates.h"
#include "vx_remote_status.h"
#include "vx_scheduler.h"
#include "batch_scheduler.h"
#include "site_profiles.h"
#include "vx_testkit.h"

namespace {

using logtest::Engine;

// Peek and Status are the two callbacks given to RIR_DoSummary in the engine session that the
// tests run themselves. Both ignore their arguments and answer 1 on every call, and the summary
// made with them is expected to return nonzero.
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }

using logtest::kMonday;

// `count` hits spread over three days from Monday 01:00, in time order,
// from a handful of visitors, pages and browsers.
std::string SiteLog(int count, time_t* first, time_t* last) {
  // Agent, status, page and visitor are picked by k modulo different list lengths, so the log is
  // the same on every run and its totals can be worked out by hand. The 4 folders and 17 page
  // numbers share no factor and give 68 distinct paths; host numbers run from 10 to 32.
  static const char* const kAgents[] = {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:125.0) Gecko/20100101 Firefox/125.0",
                                        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"};
  static const int kStatus[] = {200, 200, 200, 304, 404};
  std::string log;
  log.reserve(static_cast<size_t>(count) * 160);
  // Whole seconds between hits: 300 hits are 259200 / 300 = 864 seconds apart. Above 259200 hits
  // the division gives 0 and the loop uses one second instead, so 600000 hits run on for nearly
  // seven days.
  const time_t step = count > 1 ? 3 * 86400 / count : 1;
  for (int k = 0; k < count; ++k) {
    // The first hit is at kMonday plus one hour, so with a three-day spread the last ones pass
    // midnight into the fourth day. The tests of report ranges build on that.
    const time_t t = kMonday + 3600 + k * (step ? step : 1);
    char when[40];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    char line[400];
    snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /dir%d/page%02d.html HTTP/1.1\" %d %d \"-\" \"%s\"\n",
             10 + k % 23, when, k % 4, k % 17, kStatus[k % 5], 1000 + k % 700, kAgents[k % 2]);
    log += line;
    // *first and *last are written only inside the loop. A count of 0 leaves both as the caller
    // set them, which is why callers start them at 0.
    if (k == 0) *first = t;
    *last = t;
  }
  return log;
}

// The cells of the table rows of an HTML fragment, tags and blanks removed.
std::vector<std::vector<std::string>> Rows(const std::string& html) {
  // Tags are searched in a lower-case copy, so their case does not matter, while the cell text is
  // cut from the original. Lowering goes character by character and keeps the length, so an offset
  // in one string fits the other.
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
  std::vector<std::vector<std::string>> rows;
  size_t from = 0;
  // Each pass handles the text up to one closing row tag. The loop step first moves `from` past
  // the five characters of that tag and then searches from there; with the two swapped, the same
  // row end would be found again.
  for (size_t end = lower.find("</tr>"); end != std::string::npos; from = end + 5, end = lower.find("</tr>", from)) {
    std::vector<std::string> cells;
    // Only td cells are collected, so a row of th headings gives an empty vector. Callers that
    // want a certain number of columns have to check the size.
    for (size_t c = lower.find("<td", from); c != std::string::npos && c < end; c = lower.find("<td", c + 3)) {
      const size_t open = lower.find('>', c), close = lower.find("</td>", open);
      // A cell with no closing tag before the end of the row stops the scan of that row. Cells
      // already taken are kept, and nothing is read over from the next row.
      if (open == std::string::npos || close == std::string::npos || close > end) break;
      std::string text;
      bool tag = false;
      // Everything between angle brackets is dropped and the rest kept, so a bold "Site" comes out
      // as plain "Site". Entities are not decoded; comparisons see them as they stand in the page.
      for (char ch : html.substr(open + 1, close - open - 1)) {
        if (ch == '<') tag = true;
        else if (ch == '>') tag = false;
        else if (!tag) text += ch;
      }
      // A cell of blanks alone has no first character to find. It is stored as an empty string,
      // not left out, so the number of cells still tells the number of columns.
      const size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
      cells.push_back(b == std::string::npos ? "" : text.substr(b, e - b + 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

// The label and value rows of the General Statistics chapter of a report
// folder's pages.
std::vector<std::vector<std::string>> GeneralStatistics(const std::string& folder) {
  // Reads each page in the folder and keeps the chapter that starts at the GeneralStats anchor.
  // Should several pages hold the anchor, the last one found wins. A missing folder or anchor
  // leaves the chapter empty and the result has no rows, so callers check the size before
  // comparing.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*.htm").c_str(), &found);
  std::string chapter;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      FILE* f = fopen((folder + "\\" + found.cFileName).c_str(), "rb");
      // In a do-while loop `continue` still evaluates the condition, so an unreadable page, or one
      // without the anchor, leads on to the next file and cannot loop forever.
      if (!f) continue;
      std::string page;
      char buffer[65536];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) page.append(buffer, n);
      fclose(f);
      const size_t at = page.find("<a name=\"GeneralStats\">");
      if (at == std::string::npos) continue;
      // The chapter ends at the next named anchor, or at the end of the page. Starting 10
      // characters on takes the search past the opening of the chapter's own anchor, which would
      // otherwise match at once.
      const size_t next = page.find("<a name=\"", at + 10);
      chapter = page.substr(at, (next == std::string::npos ? page.size() : next) - at);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  std::vector<std::vector<std::string>> rows;
  // A label and its value make two cells. Rows of another width are dropped here, so code that
  // takes rows from this function may read row[0] and row[1] without a check.
  for (auto& cells : Rows(chapter))
    if (cells.size() == 2) rows.push_back(cells);
  return rows;
}

// The file is opened in binary mode, so line ends arrive as stored and a search for text with
// "\r\n" in it works. A file that cannot be opened gives the same empty string as an empty one.
std::string ReadAll(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}

// A SQLite file of the test's, reached through the platform's driver
// manager as the engine reaches it.
class SqliteFile {
 public:
  explicit SqliteFile(const std::string& windows_path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // Wine's kernel32 exports this function and Windows' own does not, so it is looked up at run
    // time. Where it is absent the Windows path goes into the connection string unchanged. The
    // cast passes through void* because compilers may warn about a direct cast between unlike
    // function types.
    auto to_unix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide, MAX_PATH);
    char* unix_path = to_unix ? to_unix(wide) : nullptr;
    connect_ = "DRIVER=SQLite3;Database=" + std::string(unix_path ? unix_path : windows_path.c_str()) + ";";
    // The path returned by the conversion is on the process heap and belongs to the caller. It is
    // freed only after connect_ has taken its copy.
    if (unix_path) HeapFree(GetProcessHeap(), 0, unix_path);
    SQLAllocEnv(&env_);
    SQLAllocConnect(env_, &dbc_);
    SQLCHAR out[512];
    SQLSMALLINT length = 0;
    // A failed connection is only remembered here, since a constructor has no result. Execute then
    // answers false, and through it AddHits, which is where the tests notice. SQL_DRIVER_NOPROMPT
    // keeps the driver from opening a dialog that would wait for a user.
    connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(connect_.data()), SQL_NTS,
                                                out, sizeof out, &length, SQL_DRIVER_NOPROMPT));
  }
  ~SqliteFile() {
    // ODBC wants this order: disconnect, free the connection, free the environment. Freeing a
    // connection that is still open, or an environment that still has connections, is refused and
    // would leave the handle behind.
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
  }
  bool Execute(const std::string& text) {
    // Each statement gets a handle of its own and drops it at once, so no cursor stays open on the
    // file while the engine reads it. ODBC commits each statement by itself by default, so rows
    // are visible to the engine's connection as soon as this returns.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!connected_ || !SQL_SUCCEEDED(SQLAllocStmt(dbc_, &stmt))) return false;
    const SQLRETURN r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    SQLFreeStmt(stmt, SQL_DROP);
    // SQL_NO_DATA counts as success because a valid statement that affects no row may answer with
    // it.
    return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
  }
  // `count` requests of the web server's ODBC logging table, one a minute
  // from Monday 09:00 plus `from` minutes, to page `page`.
  bool AddHits(int from, int count, const char* page) {
    // The table is created only when absent, so a second call adds to the rows of the first. The
    // columns have to stay in the order of the VALUES list below, which names none of them.
    bool ok = Execute(
        "CREATE TABLE IF NOT EXISTS weblog (ClientHost varchar(255), username varchar(255), LogTime datetime, "
        "service varchar(255), machine varchar(255), serverip varchar(50), processingtime int, bytesrecvd int, "
        "bytessent int, servicestatus int, win32status int, operation varchar(255), target varchar(255), "
        "parameters varchar(255))");
    // `from` is both the first row number and the minute offset. AddHits(0, 40, ...) followed by
    // AddHits(40, 25, ...) covers 09:00 to 09:39 and then 09:40 to 10:04, with no time used twice.
    // The first insert that fails ends the loop and the result is false.
    for (int k = from; k < from + count && ok; ++k) {
      const time_t t = kMonday + 9 * 3600 + k * 60;
      char when[32], row[400];
      strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", gmtime(&t));
      snprintf(row, sizeof row,
               "INSERT INTO weblog VALUES ('198.51.100.%d', '-', '%s', 'W3SVC1', 'WEB1', '192.0.2.250', 5, 200, "
               "%d, 200, 0, 'GET', '%s', '-')",
               10 + k % 7, when, 1000 + k, page);
      ok = Execute(row);
    }
    return ok;
  }
  // The string ends in a semicolon, so a caller can append further attributes to it, as the
  // password test does.
  const std::string& connect() const { return connect_; }

 private:
  std::string connect_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

// The value of the first General Statistics row whose label holds `label`.
std::string StatisticsValue(const std::vector<std::vector<std::string>>& rows, const std::string& label) {
  // Labels match on a part of their text and the first match wins, so `label` should be specific
  // enough to occur in one row. An empty result means that no row matched. Each row needs two
  // cells, as GeneralStatistics guarantees.
  for (const auto& row : rows)
    if (row[0].find(label) != std::string::npos) return row[1];
  return "";
}

// True for folders as well as files; one test relies on that to show that not even an output
// folder was made.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A memorized report of the range code over the two chapters of the
// standard template, as Create Report writes it, to `save_as`.
std::string MemorizedRange(const std::string& description, int range, const std::string& save_as) {
  int chosen = 0;
  // This call also sets `chosen`, which is written below as ContentCount, so it has to come before
  // the text is put together. With an empty save_as the report names no destination and the event
  // that runs it has to give one.
  const std::string sections = logtest::TwoChapterSections(&chosen);
  return "[General]\r\nDescription=" + description + "\r\n\r\n[Range]\r\nOrderBy=0\r\nReportRange=" +
         std::to_string(range) + "\r\n\r\n[Style]\r\nReportLanguage=\r\nReportStyle=\r\n\r\n[SaveAs]\r\nSaveReportAs=" +
         save_as + "\r\nSaveToUserName=\r\nSaveToPassword=\r\n\r\n[Content]\r\nContentCount=" + std::to_string(chosen) +
         "\r\nReportTitle=" + description + "\r\n" + sections;
}

// The user's side of Create Report: waits for the dialog of the profile,
// types the output name on its Save As page and presses Start.
std::thread StartReportTo(const std::string& description, const std::string& output) {
  // The module's report call does not return until its dialog has been dealt with, so the user's
  // part needs a second thread, started before that call and joined after it. Both strings are
  // captured by copy because the caller's arguments may be temporaries that are gone when the
  // thread runs.
  return std::thread([description, output] {
    vxtest::WindowQuery query;
    query.title = "Create Report (" + description + ")";
    query.process_id = GetCurrentProcessId();
    query.visible_only = true;
    HWND dialog = vxtest::wait_for_window(query, 30000);
    // If no dialog appears within 30 seconds the thread ends without a word. The failure then
    // shows in the test, through the result of the report call or the missing file.
    if (!dialog) return;
    std::pair<int, HWND> save_as = {9983, nullptr};
    // EnumChildWindows also visits children of children, so it reaches a field on a page inside
    // the dialog, where GetDlgItem would look only at the direct children. Returning FALSE ends
    // the walk at the first match.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM p) -> BOOL {
          auto* wanted = reinterpret_cast<std::pair<int, HWND>*>(p);
          if (GetDlgCtrlID(child) != wanted->first) return TRUE;
          wanted->second = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&save_as));
    // The name is sent, which waits until the field has taken it, and the button press is then
    // posted. Start therefore finds the name in place, and this thread can end while the report is
    // still running.
    if (save_as.second) SendMessageA(save_as.second, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(output.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(9934, BN_CLICKED), 0);
  });
}

// The module is loaded once, as the host loads it once: the engine it
// pulls in stays for the process (its chart server starts only once).
// Each test leaves no profile, event or log line behind.
class LogModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The catcher comes first so that it is there for message boxes raised while the module loads.
    // The product has to be copied before LoadModules is pointed at the folder. If loading fails,
    // shared_module_ stays null and SetUp fails each test with a clear message.
    start_boxes_ = new vxtest::MessageBoxCatcher;
    shared_folder_ = new vxtest::TempFolder;
    shared_folder_->copy_product();
    vxh::host().profiles.clear();
    if (!vxh::LoadModules(shared_folder_->path())) return;
    shared_module_ = vxh::FindModuleByKind(MK_WebLog);
    // GetModuleHandleA finds a library that is already in the process and does not add a
    // reference. The engine is thus the one the module pulled in, and this wrapper does not keep
    // it loaded.
    if (HMODULE engine = GetModuleHandleA("Quillan.dll")) shared_engine_ = new Engine(engine);
  }
  static void TearDownTestSuite() {
    // The host's list points to records that come from the modules, so it is emptied before they
    // are shut down. The folder is deleted only after that, since the libraries were loaded from
    // it.
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    delete shared_engine_;
    delete shared_folder_;
    delete start_boxes_;
    shared_engine_ = nullptr;
    shared_folder_ = nullptr;
    start_boxes_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(shared_module_, nullptr);
    ASSERT_NE(shared_engine_, nullptr);
    EXPECT_STREQ(module_->display_name, "Web Log Analysis");
    char path[MAX_PATH];
    GetModuleFileNameA(shared_engine_->dll, path, MAX_PATH);
    // The engine was looked up by its bare name, so another copy loaded earlier would have been
    // found just as well. Comparing the full path proves that the tests use the one in the
    // temporary folder; the comparison ignores case, as Windows paths do.
    ASSERT_EQ(lstrcmpiA(path, folder_.file("Quillan.dll").c_str()), 0) << path;
  }
  void TearDown() override {
    auto remove = module_->function<FN_VXM_DeleteProfile>();
    // The list is rebuilt first so that it holds every profile the test left, including any added
    // since its last rebuild. The loop only calls the module and does not change the host's
    // vector, and the second rebuild drops the pointers to deleted profiles.
    vxh::RebuildProfileList(nullptr);
    for (PROFILE* p : vxh::host().profiles) remove(nullptr, p);
    vxh::RebuildProfileList(nullptr);
    DeleteFileA(folder_.file("SCHEDULE.LOG").c_str());
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(folder_.file("vxm_log\\datfiles\\*.las").c_str(), &found);
    // No event file is the usual case and there is then nothing to close. Leftover .las files
    // would otherwise be read by the next test that loads the module again.
    if (h == INVALID_HANDLE_VALUE) return;
    do DeleteFileA(folder_.file(std::string("vxm_log\\datfiles\\") + found.cFileName).c_str());
    while (FindNextFileA(h, &found));
    FindClose(h);
  }

  // Writes a profile file over one log, as the profile sheet would; its
  // "name.ext".
  std::string AddProfile(const std::string& description, const std::string& log, const std::string& report,
                         UINT32 protocol = 0, const std::string& odbc_source = "") {
    // Protocol 0 leaves the protocol of the new profile as AnalysisProfile_New set it. lstrcpynA
    // cuts a text that is too long and still ends it with a null; the sizes work because the
    // fields are arrays, not pointers.
    AnalysisProfile* p = engine_->AnalysisProfile_New();
    if (protocol) engine_->ServerList_SetProtocol(&p->Servers, protocol);
    lstrcpynA(p->ODBCDataSource, odbc_source.c_str(), sizeof p->ODBCDataSource);
    lstrcpynA(p->Description, description.c_str(), sizeof p->Description);
    lstrcpynA(p->HomePageBaseDir, "http://www.example.com/", sizeof p->HomePageBaseDir);
    lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
    lstrcpynA(p->ReportSaveToPath, report.c_str(), sizeof p->ReportSaveToPath);
    p->DNSLookup = 0;  // no look-ups: the addresses are documentation ones
    engine_->ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
    std::string name;
    // The call that writes the profile also fills in the file name and extension, so they can be
    // read only after it, and before the profile is freed below. If writing fails the name stays
    // empty, and callers test for that.
    if (engine_->RIR_CreateCyberEntry(p) == 0) name = std::string(p->szFileName) + "." + p->szFileExt;
    engine_->AnalysisProfile_Free(p);
    return name;
  }

  PROFILE* Listed(const std::string& name) {
    // Compares the description, not the file name that AddProfile returns. The pointer belongs to
    // the current list, so look the profile up again after a rebuild rather than keeping it.
    for (PROFILE* p : vxh::host().profiles)
      if (name == p->Name) return p;
    return nullptr;
  }

  // The standard template's section list as the engine reads it, or null.
  HGLOBAL TemplateSections(uint16_t* count) {
    char templates[MAX_PATH], header[kTemplateHeaderSize];
    // Folder and file name are joined with no separator, so the folder must come back with its
    // trailing backslash. On success the caller owns the returned memory and has to release it
    // with GlobalFree.
    engine_->RIR_GetTemplatePath(templates);
    HGLOBAL sections = nullptr;
    *count = 0;
    const std::string path = std::string(templates) + engine_->RIR_GetTemplateFilename();
    return engine_->RIR_ReadTemplateSectionList(path.c_str(), count, &sections, header) == 1 ? sections : nullptr;
  }

  // Gives an empty string when nothing has been logged yet. Tests that go through several cases
  // delete the file before each one, so that they read only that case's lines.
  std::string SchedulerLog() { return ReadAll(folder_.file("SCHEDULE.LOG")); }

  // A daily report event of the profile file `name` with the memorized
  // report and destination (a one-shot remote request with `remote`), run
  // once by the host's scheduler at its time; *result gets the module's
  // answer.
  void RunEventOnce(const std::string& name, const std::string& memorized, const std::string& save_as,
                    INT_PTR* result = nullptr, bool remote = false) {
    // The time is 10:00 UTC on 1 January 2025. It is written into the event file and is also what
    // the scheduler's clock answers, so the event is due at once, whatever the real date.
    const time_t start = 1735725600;
    // The event file stores the profile's name and extension separately, so the "name.ext" from
    // AddProfile is split at its first dot.
    const std::string base = name.substr(0, name.find('.')), ext = name.substr(name.find('.') + 1);
    folder_.write("vxm_log\\datfiles\\log0000.las",
                  "[Main]\r\nVersion=256\r\nImmediate=0\r\nActive=1\r\nTime=" + std::to_string(start) +
                      "\r\nRepeatIncrement=" + (remote ? "0" : "1") + "\r\nRepeatType=2\r\nRemote=" +
                      (remote ? "1" : "0") + "\r\nActivityType=3\r\nSaveAsFileType=0\r\n"
                      "Memorized=" + memorized + "\r\nSetName=" + base + "\r\nSetExtension=" + ext +
                      "\r\nSetDescription=www.example.com\r\nSaveAsFilename=" + save_as + "\r\n");
    vxh::Scheduler& scheduler = vxh::scheduler();
    vxh::SchedulerHooks hooks;
    // The clock stands still at the start time. The log hook accepts the host's lines and drops
    // them, so a caller that wants to check those lines must set up the scheduler itself, as the
    // daily test does.
    hooks.now = [=] { return start; };
    hooks.module_function = [](INT32 kind, INT32 number) { return vxh::GetModuleFunction(kind, number); };
    hooks.write_log = [](const std::string&) { return true; };
    scheduler.SetHooks(hooks);
    // Exactly one event is expected, so a file left by another test would show here. ASSERT macros
    // need a function that returns void, which is why the module's answer goes out through
    // *result.
    ASSERT_EQ(scheduler.LoadScheduledEvents(nullptr, {module_->function<FN_PSL_FindScheduledEvent>()}), 1);
    scheduler.RescheduleEvents(false);
    EXPECT_TRUE(scheduler.CheckSchedule(nullptr, nullptr, nullptr, nullptr, nullptr, result));
    // The scheduler is shared by the whole process. Its events and hooks are cleared so that the
    // next test starts with neither.
    scheduler.LoadScheduledEvents(nullptr, {});
    scheduler.SetHooks({});
  }

  // The module's event list is read once per load: a test that writes its
  // own event files loads the module again, as the host would at its next
  // start.
  void ReloadModule() {
    // The profile list is emptied before the module that supplied its records is shut down, and
    // stays empty after the reload. The caller has to rebuild it before Listed can find anything.
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    ASSERT_TRUE(vxh::LoadModules(folder_.path()));
    // The old entry went with the shutdown, so the shared pointer is looked up again. The engine
    // wrapper is kept, because the engine stays in the process.
    shared_module_ = vxh::FindModuleByKind(MK_WebLog);
    ASSERT_NE(shared_module_, nullptr);
  }

  // These are static because the module is loaded once for the suite, while a new fixture object
  // is made for each test. They are plain pointers, so SetUpTestSuite and TearDownTestSuite decide
  // the order in which things are made and destroyed.
  static vxtest::MessageBoxCatcher* start_boxes_;
  static vxtest::TempFolder* shared_folder_;
  static const vxh::ModuleEntry* shared_module_;
  static Engine* shared_engine_;
  // Bound anew for each test, which works because the suite's setup runs before the first fixture
  // object is made.
  vxtest::TempFolder& folder_ = *shared_folder_;
  // References to the shared pointers, not copies of them. When ReloadModule replaces the module
  // entry, a running test sees the new one through module_; a copied pointer would still lead to
  // the old entry.
  const vxh::ModuleEntry*& module_ = shared_module_;
  Engine*& engine_ = shared_engine_;
};
vxtest::MessageBoxCatcher* LogModule::start_boxes_ = nullptr;
vxtest::TempFolder* LogModule::shared_folder_ = nullptr;
const vxh::ModuleEntry* LogModule::shared_module_ = nullptr;
Engine* LogModule::shared_engine_ = nullptr;

TEST_F(LogModule, ProfilesAppearInTheHostsMergedList) {
  // SiteLog reports the times of its first and last hit, and these are compared later with what
  // the module reads from the file. With 300 hits they lie 299 * 864 = 258336 seconds apart.
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\list.log", SiteLog(300, &first, &last));
  const std::string a = AddProfile("www.example.com", log, "");
  const std::string b = AddProfile("Another site", log, "");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2);
  PROFILE* site = Listed("www.example.com");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(vxh::host().profiles[0], Listed("Another site"));  // sorted by name
  EXPECT_EQ(site->Kind, MK_WebLog);
  EXPECT_EQ(site->ModuleText2, a);
  // The list's detail text has to name the log file, so two profiles of different logs can be told
  // apart there.
  EXPECT_NE(std::string(site->Detail).find("list.log"), std::string::npos) << site->Detail;
  EXPECT_EQ(site->Running, 0);

  // A refresh reads the logs' size and span into the record.
  vxh::RefreshAllProfiles(nullptr);
  EXPECT_GT(site->ListSize, 0);
  EXPECT_EQ(site->ListStart, first);
  EXPECT_EQ(site->ListEnd, last);

  // The report-language cartridge: title, template folder, module INI.
  auto cartridge = module_->function<FN_VXM_GetOptionPageInfo>();
  ASSERT_NE(cartridge, nullptr);
  char title[MAX_PATH] = {}, templates[MAX_PATH] = {}, ini[MAX_PATH] = {};
  cartridge(title, templates, ini);
  EXPECT_STREQ(title, "Log Analyzer");
  EXPECT_EQ(std::string(templates), folder_.file("vxm_log\\template\\"));
  EXPECT_EQ(std::string(ini), folder_.file("vxm_log\\vxm_log.ini"));
  // The program's report-language page lists it.
  auto cartridges = vxh::CollectModuleOptionPages();
  ASSERT_EQ(cartridges.size(), 1u);
  EXPECT_EQ(cartridges[0].title, "Log Analyzer");
  EXPECT_EQ(cartridges[0].template_folder, templates);
  // The numbers the module does not serve are not offered; 34 answers 0.
  EXPECT_EQ(module_->is_function_supported(FN_VXM_Reserved6), nullptr);
  auto hidden = as_module_function<FN_VXM_IsHiddenFromPanel>(module_->is_function_supported(FN_VXM_IsHiddenFromPanel));
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden(), 0);
  EXPECT_EQ(module_->supply_callback(CB_HostFindScheduledEvent, nullptr), 0);
  EXPECT_EQ(module_->supply_callback(18, nullptr), 0);

  // Deleting one removes its file; the next list lacks it.
  auto remove = module_->function<FN_VXM_DeleteProfile>();
  ASSERT_NE(remove, nullptr);
  // The module removes the file, but the host's list still holds the record until it is rebuilt,
  // which is why the count is checked only after the rebuild below.
  EXPECT_EQ(remove(nullptr, site), MR_Done);
  EXPECT_FALSE(Exists(folder_.file("vxm_log\\datfiles\\" + a)));
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  EXPECT_EQ(Listed("www.example.com"), nullptr);
}

// A delete above a profile shifts it in the module's list: its scheduled
// event still runs that profile after the host rebuilds its list.
TEST_F(LogModule, EventsStayWithTheirProfileAfterADeleteAboveThem) {
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\three.log", SiteLog(20, &first, &last));
  const std::string files[] = {AddProfile("First site", log, ""), AddProfile("Second site", log, ""),
                               AddProfile("Third site", log, "")};
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 3);
  // The scheduler is given the addresses of these local events, so each one has to be removed from
  // it before the test returns.
  SCHEDULE_EVENT events[3] = {};
  for (int k = 0; k < 3; ++k) {
    // Events are tied to profiles by file name. The list is sorted by description, so the position
    // of a profile says nothing certain about the order in which the files were added.
    for (PROFILE* p : vxh::host().profiles)
      if (files[k] == p->ModuleText2) events[k].Profile = p;
    ASSERT_NE(events[k].Profile, nullptr);
    ASSERT_TRUE(vxh::scheduler().AppendScheduledEvent(&events[k]));
  }
  // Each profile deleted in turn, as the panel deletes it, then a rebuild.
  for (int gone = 0; gone < 2; ++gone) {
    PROFILE* p = events[gone].Profile;
    // The event goes first, so that at no time does the scheduler hold an event whose profile has
    // been deleted.
    vxh::scheduler().RemoveScheduledEvent(&events[gone]);
    ASSERT_EQ(module_->function<FN_VXM_DeleteProfile>()(nullptr, p), MR_Done);
    auto& list = vxh::host().profiles;
    // The module's delete does not touch the host's vector, so the pointer is taken out by hand,
    // as the panel would do it, before the rebuild goes through the list.
    list.erase(std::find(list.begin(), list.end(), p));
    ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2 - gone);
    // The events of the remaining profiles are checked after each delete: the second and third
    // after the first round, the third alone after the second. Each must point to a record that is
    // in the new list and still has its own file name.
    for (int k = gone + 1; k < 3; ++k) {
      ASSERT_NE(events[k].Profile, nullptr);
      EXPECT_EQ(events[k].Profile->ModuleText2, files[k]);
      EXPECT_NE(std::find(list.begin(), list.end(), events[k].Profile), list.end());
    }
  }
  vxh::scheduler().RemoveScheduledEvent(&events[2]);
}

// Blocks of exactly `size` bytes in use on every heap of the process.
size_t LiveBlocksOfSize(size_t size) {
  // GetProcessHeaps returns the number of heaps there are, which can be larger than the array, so
  // the size is capped before the handles are used.
  std::vector<HANDLE> heaps(64);
  const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  heaps.resize(std::min<size_t>(count, heaps.size()));
  size_t found = 0;
  for (HANDLE heap : heaps) {
    // The heap is locked during the walk because another thread allocating or freeing would change
    // it underneath. Nothing is allocated between lock and unlock, and the handle vector was
    // filled beforehand.
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry))
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.cbData == size) ++found;
    HeapUnlock(heap);
  }
  return found;
}

// The host rebuilds its whole list on every refresh of the panel: the
// records of the lists it no longer holds go, each with its profile.
TEST_F(LogModule, FullListRebuildsFreeTheRecordsOfOlderLists) {
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\rebuild.log", SiteLog(20, &first, &last));
  ASSERT_FALSE(AddProfile("www.example.com", log, "").empty());
  ASSERT_FALSE(AddProfile("Another site", log, "").empty());
  // A few rebuilds before the first count let the number of live records settle, so that what the
  // first lists allocate is not taken for growth.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2);
  const size_t before = LiveBlocksOfSize(sizeof(PROFILE));
  for (int k = 0; k < 40; ++k) ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2);
  EXPECT_LE(LiveBlocksOfSize(sizeof(PROFILE)), before + 2);  // 80 more when every rebuild leaked two
  ASSERT_NE(Listed("www.example.com"), nullptr);
  EXPECT_EQ(Listed("www.example.com")->Kind, MK_WebLog);
}

TEST_F(LogModule, AReportRunWritesTheGeneralStatisticsOfTheEnginesOwnSession) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\stats.log", SiteLog(2000, &first, &last));
  const std::string report = folder_.file("out\\module\\site.htm");
  const std::string name = AddProfile("www.example.com", log, report);
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  auto generate = module_->function<FN_PSL_GenerateReport>();
  ASSERT_NE(generate, nullptr);
  // The output folder does not exist yet: the module asks, and makes it.
  boxes.set_answer(IDYES);
  // The user's thread starts before the module is called, because that call does not come back
  // until the dialog has been answered.
  std::thread user = StartReportTo("www.example.com", report);
  EXPECT_EQ(generate(nullptr, Listed("www.example.com"), 1), MR_Done);
  user.join();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("does not exist"), std::string::npos) << boxes.boxes()[0].text;
  ASSERT_TRUE(Exists(report));

  // The same log through the engine alone, as its own tests run it.
  AnalysisProfile* p = engine_->AnalysisProfile_New();
  lstrcpynA(p->Description, "www.example.com", sizeof p->Description);
  lstrcpynA(p->HomePageBaseDir, "http://www.example.com/", sizeof p->HomePageBaseDir);
  lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
  p->DNSLookup = 0;
  engine_->ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
  ASSERT_EQ(engine_->RIR_CreateCyberEntry(p), 0);
  const std::string own_name = std::string(p->szFileName) + "." + p->szFileExt;
  uint16_t count = 0;
  HGLOBAL sections = TemplateSections(&count);
  ASSERT_NE(sections, nullptr);
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  // Every chapter of the template is switched on, so the General Statistics chapter is surely
  // among those written.
  for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  // CreateDirectoryA makes only the last folder of a path. Its parent "out" exists already,
  // because the module's run above made it.
  CreateDirectoryA(folder_.file("out\\engine").c_str(), nullptr);
  engine_->FileInfo_AddServerList(nullptr, p->szFileName, "", &p->Servers, &p->LogSources, TRUE, nullptr);
  WORD status = 0;
  // The range is given as the exact times of the first and last hit, so the whole log is covered.
  // When no session comes back, `status` goes into the failure message.
  ReportSession* session = engine_->RIR_Cre8Report(
      nullptr, p, own_name.c_str(), p->Description, folder_.file("out\\engine\\site.htm").c_str(), 76, 0,
      static_cast<DWORD>(first), static_cast<DWORD>(last), REPORT_KIND_ANALYSIS, 0, "(Default)", "ENGLISH",
      p->Description, sections, count, 0, &status);
  ASSERT_NE(session, nullptr) << status;
  // Each call carries the analysis one step further and answers REPORT_PEEK_AGAIN while there is
  // more to do. The loop needs no body, and the summary may be asked for only once it has ended.
  while (engine_->RIR_PeekReport(session, nullptr, nullptr) == REPORT_PEEK_AGAIN) {
  }
  EXPECT_NE(engine_->RIR_DoSummary(session, Peek, Status), 0u);
  // The session is closed before the profile and the section list it was opened with are freed.
  engine_->RIR_CloseReport(session, &status);
  engine_->RemoteADT_CloseReport(p);
  engine_->AnalysisProfile_Free(p);
  GlobalFree(sections);

  auto ours = GeneralStatistics(folder_.file("out\\module"));
  auto own = GeneralStatistics(folder_.file("out\\engine"));
  // An empty or cut-off chapter would make the comparison below pass with nothing compared, so a
  // minimum number of rows is required first, and the rows really compared are counted as well.
  ASSERT_GT(own.size(), 5u);
  ASSERT_EQ(ours.size(), own.size());
  int compared = 0;
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(ours[i][0], own[i][0]);
    if (own[i][0].find("made on") != std::string::npos) continue;  // the time each was written
    EXPECT_EQ(ours[i][1], own[i][1]) << own[i][0];
    ++compared;
  }
  EXPECT_GT(compared, 5);
  // Still the one question about the missing folder: neither the rest of the module's run nor the
  // engine's own session raised another box.
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(LogModule, AnHttpLogIsFetchedBeforeTheRunAndReportsAsTheSameLogOnDisk) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  const std::string text = SiteLog(600, &first, &last);
  const std::string log = folder_.write("logs\\http.log", text);
  // The counter is atomic because the server answers while the test's own thread is busy inside
  // the module's report call.
  std::atomic<int> gets{0};
  vxtest::LoopbackServer server(
      [&](SOCKET s) {
        const std::string request = vxtest::LoopbackServer::receive(s);
        // rfind with position 0 matches only at the start of the request. The blank after the path
        // makes sure that no longer path is taken for it; any other request gets a 404 and is not
        // counted.
        if (request.rfind("GET /logs/access.log ", 0) == 0) {
          ++gets;
          vxtest::LoopbackServer::send_all(
              s, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text);
        } else {
          vxtest::LoopbackServer::send_all(s, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
      },
      8);
  // The address has no scheme in front, since the profile's protocol already says HTTP. The port
  // is asked from the server, so none is fixed in the test.
  const std::string url = "127.0.0.1:" + std::to_string(server.port()) + "/logs/access.log";
  // The folders are made beforehand, parent first. Otherwise the module would ask about the
  // missing folder, and this test expects no message box at all.
  CreateDirectoryA(folder_.file("out").c_str(), nullptr);
  CreateDirectoryA(folder_.file("out\\http").c_str(), nullptr);
  CreateDirectoryA(folder_.file("out\\disk").c_str(), nullptr);
  ASSERT_FALSE(AddProfile("Fetched site", url, "", LOGPROTOCOL_HTTP).empty());
  ASSERT_FALSE(AddProfile("Local site", log, "").empty());
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2);
  auto generate = module_->function<FN_PSL_GenerateReport>();
  ASSERT_NE(generate, nullptr);
  for (auto [name, report] : {std::pair<const char*, std::string>{"Fetched site", folder_.file("out\\http\\site.htm")},
                              {"Local site", folder_.file("out\\disk\\site.htm")}}) {
    std::thread user = StartReportTo(name, report);
    EXPECT_EQ(generate(nullptr, Listed(name), 1), MR_Done) << name;
    user.join();
    ASSERT_TRUE(Exists(report)) << name;
  }
  // One download in total: the report must not fetch the log a second time, and the profile over
  // the local file must not fetch anything.
  EXPECT_EQ(gets.load(), 1);
  auto fetched = GeneralStatistics(folder_.file("out\\http"));
  auto local = GeneralStatistics(folder_.file("out\\disk"));
  ASSERT_GT(local.size(), 5u);
  ASSERT_EQ(fetched.size(), local.size());
  for (size_t i = 0; i < local.size(); ++i) {
    if (local[i][0].find("made on") != std::string::npos) continue;
    // The site's name and the log's differ; its records do not.
    if (local[i][0] == "Site" || local[i][0].find("Log") != std::string::npos) continue;
    EXPECT_EQ(fetched[i], local[i]) << local[i][0];
  }
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
}

// Two profiles over tables of their own, in one process: each report counts
// its own table's rows, and a later report of the first counts the rows
// added since its last one.
TEST_F(LogModule, OdbcProfilesReportTheirOwnTablesAndRowsAddedBetweenRuns) {
  vxtest::MessageBoxCatcher boxes;
  // Two database files with a table of the same name in each. Counts that came from the wrong
  // connection would show as 15 where 40 is expected, or the other way round.
  SqliteFile shop(folder_.file("shop.db")), blog(folder_.file("blog.db"));
  ASSERT_TRUE(shop.AddHits(0, 40, "/shop/index.html"));
  ASSERT_TRUE(blog.AddHits(0, 15, "/blog/index.html"));
  // The driver takes a password it does not need; it must show nowhere.
  const std::string shop_name = AddProfile("Shop site", "shop", "", LOGPROTOCOL_ODBC, shop.connect() + "PWD=s3cret;");
  ASSERT_FALSE(shop_name.empty());
  const std::string stored = ReadAll(folder_.file("vxm_log\\datfiles\\" + shop_name));
  // First make sure that a data source was stored at all; without that, the missing password in
  // the next check would prove nothing.
  EXPECT_NE(stored.find("ODBCDataSource="), std::string::npos);
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  ASSERT_FALSE(AddProfile("Blog site", "blog", "", LOGPROTOCOL_ODBC, blog.connect()).empty());
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2);
  auto generate = module_->function<FN_PSL_GenerateReport>();
  ASSERT_NE(generate, nullptr);
  int run = 0;
  auto report = [&](const char* name) {
    // Each run writes to a new folder, odbc1, odbc2 and so on, so the statistics read afterwards
    // cannot come from an earlier report.
    const std::string folder = folder_.file("out\\odbc" + std::to_string(++run));
    CreateDirectoryA(folder_.file("out").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::thread user = StartReportTo(name, folder + "\\site.htm");
    EXPECT_EQ(generate(nullptr, Listed(name), 1), MR_Done) << name;
    user.join();
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    // Looks through every file of the report, not only the pages. The search also returns the
    // folder entries "." and "..", which cannot be opened as files and so read as empty text.
    for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found))
      EXPECT_EQ(ReadAll(folder + "\\" + found.cFileName).find("s3cret"), std::string::npos) << found.cFileName;
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    return GeneralStatistics(folder);
  };
  auto shop_first = report("Shop site");
  ASSERT_GT(shop_first.size(), 5u);
  // Every inserted row has status 200, so the number of successful hits equals the number of rows.
  EXPECT_EQ(StatisticsValue(shop_first, "Successful hits"), "40");
  EXPECT_EQ(StatisticsValue(report("Blog site"), "Successful hits"), "15");
  ASSERT_TRUE(shop.AddHits(40, 25, "/shop/cart.html"));
  // 40 rows from the first call and 25 added since make 65. An answer of 40 would mean that the
  // second run used what the first had read, and 25 that it had lost the earlier rows.
  EXPECT_EQ(StatisticsValue(report("Shop site"), "Successful hits"), "65");
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
}

// Presses the progress dialog's Cancel as the first count of lines shows,
// so the analysis is surely under way, however fast or loaded the machine.
// The count first shows a quarter of a second into the analysis: the log
// must take the engine well over that.
std::atomic<bool> g_cancel_pressed{false};
LRESULT CALLBACK CancelAtFirstCount(int code, WPARAM wp, LPARAM lp) {
  // A WH_CALLWNDPROC hook sees a message before the window does. For WM_SETTEXT lParam is the new
  // text and may be null, so it is tested before it is searched.
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && m->message == WM_SETTEXT && m->lParam && !g_cancel_pressed &&
      std::strstr(reinterpret_cast<const char*>(m->lParam), "lines processed")) {
    vxtest::take_screenshot("log_progress_dialog");
    // The text belongs to a control, so its parent is the dialog that takes the command. The
    // command is posted, so the dialog handles it from its own message loop and not in the middle
    // of this text change. If posting fails the flag stays false and the next count tries again.
    g_cancel_pressed = vxtest::post_command(GetParent(m->hwnd), 8254);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(LogModule, CancelDuringTheRunStopsItWithNoReportClaimed) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\big.log", SiteLog(600000, &first, &last));
  CreateDirectoryA(folder_.file("out").c_str(), nullptr);
  const std::string report = folder_.file("out\\site.htm");
  AddProfile("Big site", log, report);
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);

  // The flag is global and the hook does nothing once it is set, so it is reset before the hook
  // goes in.
  g_cancel_pressed = false;
  // The hook covers this thread alone, the one that calls the module. Such a hook with its
  // procedure in the same process needs no module handle.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CancelAtFirstCount, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  std::thread start = StartReportTo("Big site", report);
  auto generate = module_->function<FN_PSL_GenerateReport>();
  const INT_PTR result = generate(nullptr, Listed("Big site"), 1);
  UnhookWindowsHookEx(hook);
  start.join();
  // Without this check, a run that finished before the cancel was pressed could not be told from
  // one that ignored it.
  ASSERT_TRUE(g_cancel_pressed.load());
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_FALSE(Exists(report));
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  vxtest::WindowQuery query;
  query.title = "Collecting Summary Data...";
  query.process_id = GetCurrentProcessId();
  EXPECT_EQ(vxtest::find_window(query), nullptr);
  // The session's working template went with it.
  WIN32_FIND_DATAA found;
  // A search that finds nothing returns INVALID_HANDLE_VALUE, and that is the result wanted here.
  // The handle is closed only in the failing case.
  HANDLE left = FindFirstFileA(folder_.file("vxm_log\\template\\TEMP*.HTM").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE);
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

TEST_F(LogModule, AnOldScheduleListIsSplitIntoEventFilesWithoutOverwritingOne) {
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\access.log", SiteLog(10, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  const std::string base = name.substr(0, name.find('.')), ext = name.substr(name.find('.') + 1);
  auto section = [&](const char* memorized) {
    return std::string("[Event]\nVersion=256\nActive=1\nTime=1735725600\nActivityType=3\nMemorized=") + memorized +
           "\nSetName=" + base + "\nSetExtension=" + ext + "\n";
  };
  // All files are written before the finder is first called, since the module reads its event list
  // once per load. The number 0001 is already taken, so the three old events have to go to 0000,
  // 0002 and 0003.
  folder_.write("vxm_log\\logsched.dat", "; old list\n" + section("First") + section("Second") + section("Third"));
  const std::string kept = "[Main]\nVersion=256\nActivityType=3\nMemorized=Kept\nSetName=" + base + "\nSetExtension=" + ext + "\n";
  folder_.write("vxm_log\\datfiles\\log0001.las", kept);

  auto find = module_->function<FN_PSL_FindScheduledEvent>();
  std::vector<std::string> found;
  SCHEDULE_EVENT* event = nullptr;
  SCHEDULE_EVENT* last_found = nullptr;
  // The previous event is passed in to get the next, and null starts from the beginning. The limit
  // of 10 ends the loop even if the finder should never report the end of its list.
  for (int i = 0; i < 10 && find(nullptr, event, &event) == MR_Done; ++i) {
    found.emplace_back(reinterpret_cast<const char*>(event->ModulePart));
    last_found = event;
  }
  // Three events from the old list and the one that had a file already.
  EXPECT_EQ(found.size(), 4u);
  EXPECT_EQ(ReadAll(folder_.file("vxm_log\\datfiles\\log0001.las")), kept);
  for (const char* file : {"log0000.las", "log0002.las", "log0003.las"})
    EXPECT_TRUE(Exists(folder_.file(std::string("vxm_log\\datfiles\\") + file))) << file;
  const std::string migrated = ReadAll(folder_.file("vxm_log\\datfiles\\log0000.las"));
  // The old list opens each event with [Event], while an event file of its own begins with [Main].
  EXPECT_EQ(migrated.rfind("[Main]", 0), 0u) << migrated;
  EXPECT_NE(migrated.find("Memorized=First"), std::string::npos) << migrated;
  // The old list is renamed once it has been split, so it is not there to be split again at the
  // next load.
  EXPECT_FALSE(Exists(folder_.file("vxm_log\\logsched.dat")));
  EXPECT_TRUE(Exists(folder_.file("vxm_log\\logsched.dat.bak")));

  // Deleting an event removes its file.
  auto remove = module_->function<FN_PSL_DeleteScheduledEvent>();
  ASSERT_NE(remove, nullptr);
  ASSERT_FALSE(found.empty());
  // For these events ModulePart holds the path of the event's file, so the string collected in the
  // loop can be checked on disk after the delete.
  const std::string path = found.back();
  EXPECT_EQ(remove(nullptr, last_found), MR_Done);
  EXPECT_FALSE(Exists(path));
}

TEST_F(LogModule, AScheduledDailyReportRunsThroughTheHostsSchedulerEachDay) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  ReloadModule();
  const std::string log = folder_.write("logs\\daily.log", SiteLog(500, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  const std::string report = folder_.file("daily\\site.htm");  // a folder the run makes itself
  const time_t start = 1735725600;  // 2025-01-01 10:00 UTC
  const std::string las = folder_.file("vxm_log\\datfiles\\log0000.las");
  const std::string mss = folder_.write("vxm_log\\DATFILES\\0000DA1E.MSS", MemorizedRange("Daily traffic", 0, ""));
  const std::string base = name.substr(0, name.find('.')), ext = name.substr(name.find('.') + 1);
  folder_.write("vxm_log\\datfiles\\log0000.las",
                "[Main]\r\nVersion=256\r\nImmediate=0\r\nActive=1\r\nTime=" + std::to_string(start) +
                    "\r\nRepeatIncrement=1\r\nRepeatType=2\r\nRemote=0\r\nActivityType=3\r\nSaveAsFileType=0\r\n"
                    "Memorized=Daily traffic\r\nSetName=" + base + "\r\nSetExtension=" + ext +
                    "\r\nSetDescription=www.example.com\r\nSaveAsFilename=file:///" + report + "\r\n");

  // The clock hook reads this variable by reference, so assigning to it moves the scheduler's
  // time. It starts one minute before the event, when nothing may run yet.
  time_t now = start - 60;
  vxh::Scheduler& scheduler = vxh::scheduler();
  vxh::SchedulerHooks hooks;
  hooks.now = [&] { return now; };
  hooks.module_function = [](INT32 kind, INT32 number) { return vxh::GetModuleFunction(kind, number); };
  std::vector<std::string> host_lines;
  hooks.write_log = [&](const std::string& line) {
    host_lines.push_back(line);
    return true;
  };
  scheduler.SetHooks(hooks);
  auto find = module_->function<FN_PSL_FindScheduledEvent>();
  ASSERT_EQ(scheduler.LoadScheduledEvents(nullptr, {find}), 1);
  scheduler.RescheduleEvents(false);
  EXPECT_FALSE(scheduler.CheckSchedule(nullptr, nullptr, nullptr, nullptr, nullptr));

  for (int day = 0; day < 2; ++day) {
    now = start + day * 86400;
    // The last report is removed before each day's run, so a file found afterwards must have been
    // written on that day.
    DeleteFileA(report.c_str());
    ASSERT_TRUE(scheduler.CheckSchedule(nullptr, nullptr, nullptr, nullptr, nullptr)) << "day " << day;
    EXPECT_TRUE(Exists(report)) << "day " << day;
    now += 3600;  // nothing more that day
    EXPECT_FALSE(scheduler.CheckSchedule(nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  // The host writes one line for each run, and the checks that found nothing due wrote none.
  EXPECT_EQ(host_lines.size(), 2u);
  const std::string lines = SchedulerLog();
  size_t successes = 0;
  for (size_t at = lines.find("\tSuccess"); at != std::string::npos; at = lines.find("\tSuccess", at + 1)) ++successes;
  EXPECT_EQ(successes, 2u) << lines;
  EXPECT_NE(lines.find("Daily traffic"), std::string::npos);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  // The hooks refer to local variables of this test, so they must be taken out before it returns;
  // a later check would otherwise read a clock that no longer exists.
  scheduler.LoadScheduledEvents(nullptr, {});
  scheduler.SetHooks({});
  DeleteFileA(mss.c_str());
}

TEST_F(LogModule, ADailyReportOfTheLastDayOfLogReportsThatDay) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  ReloadModule();
  // 500 hits from Monday 01:00 to Thursday 00:48: six of them on Thursday.
  const std::string log = folder_.write("logs\\lastday.log", SiteLog(500, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  const std::string report = folder_.file("lastday\\site.htm");
  const std::string mss = folder_.write("vxm_log\\DATFILES\\0000DA11.MSS", MemorizedRange("Last day", 25, report));
  // The event names no destination, so the report goes to the one in the memorized report itself.
  RunEventOnce(name, "Last day", "");
  const std::string lines = SchedulerLog();
  EXPECT_NE(lines.find("\tSuccess"), std::string::npos) << lines;
  ASSERT_TRUE(Exists(report)) << lines;
  // Thursday alone: its six hits, four of them successful.
  char time_text[vxh::kDateTimeTextLen], thursday[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeLocal(time_text, thursday, kMonday + 3 * 86400);
  std::string period, successful;
  for (const auto& row : GeneralStatistics(folder_.file("lastday"))) {
    if (row[0] == "Report period") period = row[1];
    if (row[0] == "Successful hits") successful = row[1];
  }
  // The period is the whole calendar day, although the log's last hit is at 00:48:02.
  EXPECT_EQ(period, std::string(thursday) + " 00:00:00 - " + thursday + " 23:59:59");
  EXPECT_EQ(successful, "4");
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  DeleteFileA(mss.c_str());
}

TEST_F(LogModule, AScheduleWhoseMemorizedReportIsGoneFailsNamingItAndWritesNothing) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  ReloadModule();
  const std::string log = folder_.write("logs\\nowhere.log", SiteLog(50, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  // With a destination of the event's own, or none at all.
  const std::string report = folder_.file("gone\\site.htm");
  for (const std::string& save_as : {std::string(), "file:///" + report}) {
    // The log is emptied for each pass, so the failure found below belongs to this destination and
    // not to the one before.
    DeleteFileA(folder_.file("SCHEDULE.LOG").c_str());
    INT_PTR result = 0;
    RunEventOnce(name, "Gone away", save_as, &result);
    EXPECT_EQ(result, MR_Failed) << save_as;  // a batch run's exit code says so
    const std::string lines = SchedulerLog();
    EXPECT_NE(lines.find("Failed"), std::string::npos) << lines;
    EXPECT_NE(lines.find("The memorized report \"Gone away\" that this schedule runs no longer exists."),
              std::string::npos)
        << lines;
    EXPECT_EQ(lines.find("\tSuccess"), std::string::npos) << lines;
    // Neither the folder of the event's destination nor a report in the general reports folder may
    // appear.
    EXPECT_FALSE(Exists(folder_.file("gone"))) << save_as;
    EXPECT_FALSE(Exists(folder_.file("Reports\\Web Analysis\\REPORT.HTM"))) << save_as;
  }
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  vxtest::WindowQuery query;
  query.title = "Create Report";
  query.process_id = GetCurrentProcessId();
  EXPECT_EQ(vxtest::find_window(query), nullptr);
}

TEST_F(LogModule, AScheduledReportOfOverlappingLogsNotesTheOverlapInTheSchedulerLog) {
  vxtest::MessageBoxCatcher boxes;  // would also catch the notice, were it shown
  time_t first = 0, last = 0;
  ReloadModule();
  // Both logs begin at the same hour on Monday and run over about three days, so they overlap
  // almost completely. The profile takes them in through a single wildcard path.
  folder_.write("logs\\overlap\\a.log", SiteLog(300, &first, &last));
  folder_.write("logs\\overlap\\b.log", SiteLog(200, &first, &last));
  const std::string name = AddProfile("www.example.com", folder_.file("logs\\overlap\\*.log"), "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  const std::string report = folder_.file("overlap\\site.htm");
  const std::string mss = folder_.write("vxm_log\\DATFILES\\0000DA1F.MSS", MemorizedRange("Overlap", 0, ""));
  INT_PTR result = 0;
  RunEventOnce(name, "Overlap", "file:///" + report, &result);
  EXPECT_EQ(result, MR_Done);
  DeleteFileA(mss.c_str());
  const std::string lines = SchedulerLog();
  EXPECT_NE(lines.find("\tThe log files specified have starting and ending times that overlap."), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("\tSuccess"), std::string::npos) << lines;
  EXPECT_TRUE(Exists(report));
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].caption;
}

// A report submitted through the web server: a one-shot event whose run
// ends in the request's status file, after which the event and the
// memorized report made for it are gone.
TEST_F(LogModule, ARemoteRequestEndsInItsStatusFileAndLeavesNothingBehind) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  ReloadModule();
  const std::string log = folder_.write("logs\\remote.log", SiteLog(200, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  int chosen = 0;
  const std::string sections = logtest::TwoChapterSections(&chosen);
  ASSERT_GT(chosen, 0);
  const std::string mss = folder_.write(
      "vxm_log\\DATFILES\\00000007.MSS",
      "[General]\r\nDescription=~anna/12345678\r\n\r\n[Range]\r\nOrderBy=0\r\nReportRange=0\r\n\r\n"
      "[Style]\r\nReportLanguage=\r\nReportStyle=\r\n\r\n[SaveAs]\r\nSaveReportAs=\r\n\r\n"
      "[Content]\r\nContentCount=" + std::to_string(chosen) + "\r\nReportTitle=Remote\r\n" + sections);

  // User and number appear in this folder, in the description of the memorized report and in the
  // event's Memorized value. They have to agree, because they tie the run to its status file.
  const std::string folder = "Reports\\Remote Reports\\users\\anna\\12345678";
  const std::string output = folder_.file(folder + "\\rep.htm");
  RemoteReportStatusFile submitted = {};
  lstrcpynA(submitted.Description, "www.example.com [anna 1/1/2025 10:00:00]\r\n", sizeof submitted.Description);
  submitted.Kind = 'R';
  submitted.ReportNumber = 12345678;  // every byte nonzero
  lstrcpynA(submitted.Format, "0", sizeof submitted.Format);
  lstrcpynA(submitted.OutputPath, output.c_str(), sizeof submitted.OutputPath);
  lstrcpynA(submitted.UserName, "anna", sizeof submitted.UserName);
  // The structure is written as raw bytes. The length is given explicitly because the data
  // contains zero bytes, at which a string made from the pointer alone would end.
  folder_.write(folder + "\\status.rep", std::string(reinterpret_cast<const char*>(&submitted), sizeof submitted));

  INT_PTR result = 0;
  RunEventOnce(name, "~anna/12345678", output, &result, true);
  EXPECT_EQ(result, MR_Done);
  EXPECT_TRUE(Exists(output)) << SchedulerLog();
  const std::string written = folder_.read(folder + "\\status.rep");
  // The size is asserted before the copy below, which would otherwise read past the end of a
  // shorter file.
  ASSERT_EQ(written.size(), sizeof(RemoteReportStatusFile));
  RemoteReportStatusFile ended;
  memcpy(&ended, written.data(), sizeof ended);
  EXPECT_EQ(ended.Status, VX_REMOTE_STATUS_DONE);
  EXPECT_EQ(ended.ReportNumber, 12345678u);  // the message field ends before it
  EXPECT_EQ(ended.Message[0], '\0');
  EXPECT_STREQ(ended.Description, submitted.Description);
  EXPECT_STREQ(ended.OutputPath, submitted.OutputPath);
  EXPECT_STREQ(ended.UserName, "anna");

  // The event ran once and for all: no event file, no memorized report.
  EXPECT_FALSE(Exists(folder_.file("vxm_log\\datfiles\\log0000.las")));
  EXPECT_FALSE(Exists(mss));
  auto find = module_->function<FN_PSL_FindScheduledEvent>();
  SCHEDULE_EVENT* listed = nullptr;
  // The event has to be gone from the module's list in memory as well as from the disk, so the
  // very first lookup reports the end.
  EXPECT_EQ(find(nullptr, nullptr, &listed), MR_EndOfList);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
}

// Deleting a remote report before it ran asks each event whether it is the
// report's: only the remote event of that very user and number says yes.
TEST_F(LogModule, OnlyTheReportsOwnRemoteEventAnswersItsDeletion) {
  auto on_remote = module_->function<FN_VXM_OnRemoteRequest>();
  ASSERT_NE(on_remote, nullptr);
  // The event stays outside any list: its address is passed as the key, and the answer depends on
  // its Remote and Memorized fields alone.
  vxlog::LogScheduleEvent event = {};
  event.Remote = vxlog::kRemoteRequest;
  lstrcpynA(event.Memorized, "~anna/123", sizeof event.Memorized);
  const INT_PTR key = reinterpret_cast<INT_PTR>(&event);
  // Case does not matter, but the whole text has to match: neither a longer number nor a shorter
  // one that merely begins alike is accepted.
  EXPECT_EQ(on_remote("~ANNA/123", key), 1);
  EXPECT_EQ(on_remote("~anna/1234", key), 0);
  EXPECT_EQ(on_remote("~anna/12", key), 0);
  event.Remote = vxlog::kOrdinaryEvent;
  EXPECT_EQ(on_remote("~anna/123", key), 0) << "an ordinary event of that description";
}

// The general options page's values are kept within their ranges.
TEST_F(LogModule, RemoteGeneralOptionsAreClampedWhenSaved) {
  auto on_remote = module_->function<FN_VXM_OnRemoteRequest>();
  ASSERT_NE(on_remote, nullptr);
  struct Case {
    const char *dns, *refresh, *timeout;
    const char *dns_stored, *refresh_stored, *timeout_stored;
  } cases[] = {
      {"0", "30", "0", "50000", "1800", "1800"},
      {"250", "61", "1440", "250000", "60", "86400"},
      {"251", "1", "1", "50000", "60", "60"},
  };
  for (const Case& c : cases) {
    RemoteServerSettings settings = {};
    vxh::remote::Request request(&settings);
    request.SetVariable("DNSCacheSize", c.dns);
    request.SetVariable("LogRefreshRate", c.refresh);
    request.SetVariable("UserSessionTimeout", c.timeout);
    const char keyword[] = "%SaveLogOptGeneral%";
    // A keyword that was handled is answered with its own length.
    EXPECT_EQ(on_remote(keyword, reinterpret_cast<INT_PTR>(request.vars())), static_cast<INT_PTR>(strlen(keyword)));
    // The settings are spread over two files: the refresh rate goes to the program's INI, the
    // cache size and session time to the module's. Reading with an empty default makes a key that
    // was not written fail the comparison.
    const std::string module_ini = folder_.file("vxm_log\\vxm_log.ini"), base_ini = folder_.file("VEXLANE.INI");
    char value[64] = {};
    GetPrivateProfileStringA("Defaults", "DNSCacheEntries", "", value, sizeof value, module_ini.c_str());
    EXPECT_STREQ(value, c.dns_stored) << c.dns;
    GetPrivateProfileStringA("Defaults", "ListRefreshRate", "", value, sizeof value, base_ini.c_str());
    EXPECT_STREQ(value, c.refresh_stored) << c.refresh;
    GetPrivateProfileStringA("Defaults", "CachedTime", "", value, sizeof value, module_ini.c_str());
    EXPECT_STREQ(value, c.timeout_stored) << c.timeout;
    // And they read back as the page shows them.
    vxh::remote::Request load(&settings);
    on_remote("%LoadLogOptGeneral%", reinterpret_cast<INT_PTR>(load.vars()));
    EXPECT_EQ(load.Variable("DNSCacheSize"), std::to_string(atoi(c.dns_stored) / 1000));
  }
}

TEST_F(LogModule, ABatchLineThatFindsNoMemorizedReportSaysWhyInTheSchedulerLog) {
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\access.log", SiteLog(10, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  auto batch = module_->function<FN_VXM_RunBatchCommand>();
  ASSERT_NE(batch, nullptr);
  const struct {
    std::string line;
    const char* why;
  } cases[] = {
      {"/R", "Two options exist: /r and /rf."},
      {"/rf \"" + name + "\" \"Monthly\"", "Syntax: /rf"},
      {"/r \"www.example.com\" \"Monthly\" trailing", "Syntax: /r "},
  };
  for (const auto& c : cases) {
    DeleteFileA(folder_.file("SCHEDULE.LOG").c_str());
    EXPECT_EQ(batch(nullptr, c.line.c_str()), MR_Failed) << c.line;
    const std::string lines = SchedulerLog();
    EXPECT_NE(lines.find("Command Line Scheduled Report"), std::string::npos) << lines;
    // The rejected line itself follows the word Failed in the log, so a user can see which command
    // was meant.
    EXPECT_NE(lines.find("\tFailed\r\n\t" + c.line), std::string::npos) << lines;
    EXPECT_NE(lines.find(c.why), std::string::npos) << lines;
  }
}

// Every page of a report folder, one after another.
std::string ReportPages(const std::string& folder) {
  // Meant for searching only: the pages come in the order in which the system lists them. A folder
  // without pages gives an empty string.
  std::string pages;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*.htm").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return pages;
  do pages += ReadAll(folder + "\\" + found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return pages;
}

TEST_F(LogModule, ABatchLineNamingAMemorizedReportRunsItThroughTheScheduler) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\batch.log", SiteLog(300, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);

  // A memorized report as Create Report writes it, with only the general
  // statistics and activity chapters, and its password from an older file.
  int chosen = 0;
  const std::string sections = logtest::TwoChapterSections(&chosen);
  ASSERT_GT(chosen, 0);
  const std::string mss = folder_.write(
      "vxm_log\\DATFILES\\00000001.MSS",
      "[General]\r\nDescription=Monthly\r\n\r\n[Range]\r\nOrderBy=0\r\nReportRange=0\r\n\r\n"
      "[Style]\r\nReportLanguage=\r\nReportStyle=\r\n\r\n"
      "[SaveAs]\r\nSaveReportAs=.\\batch\\%yyyy%-site\r\nSaveToUserName=anna\r\nSaveToPassword=clear\r\n\r\n"
      "[Content]\r\nContentCount=" + std::to_string(chosen) + "\r\nReportTitle=Traffic by batch\r\n" + sections);

  logtest::BatchScheduler scheduler;
  auto batch = module_->function<FN_VXM_RunBatchCommand>();

  // "/r": the memorized report by its description, written where it says
  // (relative to the reports folder, dated, ".HTM" added).
  char year[8];
  const time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
  // The destination in the memorized report, .\batch\%yyyy%-site, should become this folder and a
  // file named for the current year with .HTM added.
  const std::string folder = folder_.file("Reports\\Web Analysis\\batch");
  const std::string report = folder + "\\" + year + "-site.HTM";
  // The line writes "monthly" and the report is described as "Monthly", so the lookup has to
  // ignore case. The report file is checked only after RunDue, which runs what the batch line
  // scheduled.
  ASSERT_EQ(batch(nullptr, "/r \"www.example.com\" \"monthly\""), MR_Done) << SchedulerLog();
  ASSERT_TRUE(scheduler.RunDue());
  ASSERT_TRUE(Exists(report)) << SchedulerLog();
  const std::string pages = ReportPages(folder);
  EXPECT_NE(pages.find("Traffic by batch"), std::string::npos);
  EXPECT_NE(pages.find("<a name=\"GeneralStats\">"), std::string::npos);
  // The absence of this chapter shows that the section list of the memorized report was used, not
  // the full template.
  EXPECT_EQ(pages.find("<a name=\"TopHours\">"), std::string::npos) << "a chapter the report leaves out";
  EXPECT_GT(GeneralStatistics(folder).size(), 5u);

  // "/rf": the memorized report by its file, to the output the line gives.
  const std::string given = folder_.file("given\\site.htm");
  // /rf names both the profile and the memorized report by file, and its output path takes
  // precedence over the destination stored in the report.
  const std::string line = "/rf \"" + name + "\" \"00000001.mss\" \"" + given + "\"";
  ASSERT_EQ(batch(nullptr, line.c_str()), MR_Done) << SchedulerLog();
  ASSERT_TRUE(scheduler.RunDue());
  EXPECT_TRUE(Exists(given)) << SchedulerLog();

  const std::string lines = SchedulerLog();
  size_t successes = 0;
  for (size_t at = lines.find("\tSuccess"); at != std::string::npos; at = lines.find("\tSuccess", at + 1)) ++successes;
  EXPECT_EQ(successes, 2u) << lines;
  // The memorized report holds its password as plain text, and none of it may turn up in the
  // scheduler's log.
  EXPECT_EQ(lines.find("clear"), std::string::npos) << lines;
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  DeleteFileA(mss.c_str());
}

// A remote request's one-shot event: the host drops its record after the
// run, and the module frees it, not only its own event.
TEST_F(LogModule, OneShotRunsLeaveNoHostEventRecordsBehind) {
  vxtest::MessageBoxCatcher boxes;
  time_t first = 0, last = 0;
  const std::string log = folder_.write("logs\\once.log", SiteLog(20, &first, &last));
  const std::string name = AddProfile("www.example.com", log, "");
  // Counted before the first run. The final count comes after another reload, so events the module
  // holds only while it is loaded are not mistaken for leftovers.
  const size_t before = LiveBlocksOfSize(sizeof(SCHEDULE_EVENT));
  for (int k = 0; k < 4; ++k) {
    ReloadModule();  // its event files are read once per load
    ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
    // Its memorized report is gone: the run fails, and still ends the event.
    RunEventOnce(name, "~gone/" + std::to_string(k), folder_.file("once\\rep.htm"), nullptr, true);
  }
  ReloadModule();
  EXPECT_LE(LiveBlocksOfSize(sizeof(SCHEDULE_EVENT)), before);  // four more when each run left its record
}

}  // namespace
