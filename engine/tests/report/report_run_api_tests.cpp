// A whole web-log report run through Quillan.dll's exports, bound by name as
// the web-log module binds them: a profile file in the data folder, a
// session over the log's span with the report title and the template's
// section list, the run, the summary and the close. The report is read
// back as a site owner sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "quillan.h"
#include "vx_testkit.h"

namespace {

template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

BOOL WINAPI Pump() { return FALSE; }
// What the engine handed to the module's error display.
std::vector<std::string> g_shown;
void WINAPI Show(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  g_shown.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }

std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

#define VX_EXPORT(name) decltype(&::name) name = Bind<decltype(&::name)>(dll, #name)

// The engine's exports, with the engine's program folder set to a copy of
// the product (through a small library placed there, since the engine takes
// its folder from a module's file name) and client 1 registered on its
// vxm_log\datfiles\.
class Engine {
 public:
  vxtest::TempFolder program;
  HMODULE anchor = nullptr;
  HMODULE dll = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  VX_EXPORT(RIR_InitApplicationPath);
  VX_EXPORT(RIR_Register);
  VX_EXPORT(RIR_DeRegister);
  VX_EXPORT(RIR_GetTemplatePath);
  VX_EXPORT(RIR_GetTemplateFilename);
  VX_EXPORT(RIR_ReadTemplateSectionList);
  VX_EXPORT(AnalysisProfile_New);
  VX_EXPORT(AnalysisProfile_Free);
  VX_EXPORT(ServerList_AddServer);
  VX_EXPORT(FileInfo_AddServerList);
  VX_EXPORT(RIR_CreateCyberEntry);
  VX_EXPORT(RIR_Cre8Report);
  VX_EXPORT(RIR_PeekReport);
  VX_EXPORT(ADT_GetReportRecCount);
  VX_EXPORT(RIR_DoSummary);
  VX_EXPORT(RIR_GetSummaryErrMsg);
  VX_EXPORT(RIR_CloseReport);
  VX_EXPORT(RemoteADT_CloseReport);
  VX_EXPORT(InitGSWLibrary);
  VX_EXPORT(FreeGSWLibrary);
  short client = -1;

  Engine() {
    program.copy_product();
    const std::string anchorPath = program.file("anchor.dll");
    CopyFileA((ExeFolder() + "fake_ftp\\FTP4W32.DLL").c_str(), anchorPath.c_str(), FALSE);
    anchor = LoadLibraryA(anchorPath.c_str());
    if (!anchor || !RIR_InitApplicationPath || !RIR_Register) return;
    RIR_InitApplicationPath(anchor);
    const std::string data = program.file("vxm_log\\datfiles\\");
    CreateDirectoryA(data.c_str(), nullptr);
    DWORD network = 0;
    client = RIR_Register(data.c_str(), 60, 1, Pump, &network, GetModuleHandleA(nullptr), nullptr, Show);
    // The web-log module starts the chart server as it loads.
    if (client >= 0) InitGSWLibrary(1, nullptr);
  }
  ~Engine() {
    if (client >= 0) {
      RIR_DeRegister(client);
      FreeGSWLibrary(1);
    }
    FreeLibrary(dll);
    if (anchor) FreeLibrary(anchor);
  }
  bool ready() const { return client >= 0 && RIR_Cre8Report && RIR_DoSummary && InitGSWLibrary; }

  // The standard template's sections, every one selected, as the report
  // dialog hands them over.
  HGLOBAL AllSections(uint16_t* count) {
    char folder[MAX_PATH];
    RIR_GetTemplatePath(folder);
    const std::string path = std::string(folder) + RIR_GetTemplateFilename();
    char header[kTemplateHeaderSize];
    HGLOBAL sections = nullptr;
    if (RIR_ReadTemplateSectionList(path.c_str(), count, &sections, header) != 1) return nullptr;
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
    for (uint16_t k = 0; entries && k < *count; ++k) entries[k].selected = 1;
    GlobalUnlock(sections);
    return sections;
  }

  // A profile over one log, written to the data folder as the module does;
  // the caller frees it. Its file name ("name.ext") goes to *fileName.
  AnalysisProfile* NewProfile(const std::string& log, std::string* fileName) {
    AnalysisProfile* p = AnalysisProfile_New();
    snprintf(p->Description, sizeof p->Description, "%s", "Described in the profile");
    snprintf(p->HomePageBaseDir, sizeof p->HomePageBaseDir, "%s", "http://www.example.com/");
    snprintf(p->HomePageDefaults, sizeof p->HomePageDefaults, "%s", "index.html");
    ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
    if (RIR_CreateCyberEntry(p) == 0) *fileName = std::string(p->szFileName) + "." + p->szFileExt;
    return p;
  }

  // One report run as the module makes it, its log check first; the
  // summary's result, or 0 with *error set.
  DWORD Run(AnalysisProfile* profile, const std::string& fileName, const std::string& report, DWORD start,
            DWORD end, const char* title, HGLOBAL sections, uint16_t count, WORD* status, std::string* error) {
    FileInfo_AddServerList(nullptr, profile->szFileName, "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
    ReportSession* session =
        RIR_Cre8Report(nullptr, profile, fileName.c_str(), profile->Description, report.c_str(), 76, 0, start, end,
                       REPORT_KIND_ANALYSIS, 0, "(Default)", "english", title, sections, count, 0, status);
    if (!session) {
      *error = "no session";
      return 0;
    }
    WORD answer = REPORT_PEEK_AGAIN;
    for (int calls = 0; calls < 100000 && (answer = RIR_PeekReport(session, nullptr, nullptr)) == REPORT_PEEK_AGAIN;
         ++calls) {
    }
    DWORD written = answer == REPORT_PEEK_DONE ? RIR_DoSummary(session, Peek, Status) : 0;
    if (!written) {
      char text[kSummaryErrMsgSize] = "";
      RIR_GetSummaryErrMsg(text);
      *error = text;
    }
    WORD ignored = 0;
    RIR_CloseReport(session, &ignored);
    RemoteADT_CloseReport(profile);
    return written;
  }
};

#undef VX_EXPORT

constexpr time_t kMonday = 1709510400;  // 2024-03-04 00:00:00 UTC

std::string CombinedLine(const std::string& host, time_t t, const std::string& url, int status, int bytes,
                         const std::string& referrer, const std::string& agent) {
  char when[40];
  strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
  char line[700];
  snprintf(line, sizeof line, "%s - - [%s] \"GET %s HTTP/1.1\" %d %d \"%s\" \"%s\"\n", host.c_str(), when, url.c_str(),
           status, bytes, referrer.c_str(), agent.c_str());
  return line;
}

// Three days of hits in which every kind of item is first seen in the
// order of fewest hits first: item i of 14 comes i + 1 times, once in each
// round from round 0 to round i. A report whose lists were never ordered
// shows them the wrong way up.
std::string AscendingLog(time_t* first, time_t* last) {
  static const char* const kAgents[] = {
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:125.0) Gecko/20100101 Firefox/125.0",
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36",
      "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15",
  };
  static const int kErrors[] = {404, 403, 500, 401};
  const int items = 14;
  std::vector<std::string> lines;
  for (int round = 0; round < items; ++round) {
    for (int i = round; i < items; ++i) {
      char host[32], page[48], referrer[64], missing[48];
      snprintf(host, sizeof host, "198.51.100.%d", 10 + i);
      snprintf(page, sizeof page, "/dir%02d/page%02d.html", i % 5, i);
      snprintf(referrer, sizeof referrer, "http://site%02d.example.org/links.html", i);
      snprintf(missing, sizeof missing, "/old/gone%02d.html", i);
      const std::string agent = kAgents[(i * 4) / items];
      lines.push_back(CombinedLine(host, 0, page, 200, 1000 + 10 * i, referrer, agent));
      lines.push_back(CombinedLine(host, 0, i < 4 ? "/download/file.zip" : "/img/logo.gif", 200, 500, "-", agent));
      if (i % 3 == 0) {
        char visitor[32];
        snprintf(visitor, sizeof visitor, "203.0.113.%d", 10 + i);
        lines.push_back(CombinedLine(visitor, 0, missing, kErrors[(i / 3) % 4], 0, "-", agent));
      }
    }
  }
  // Spread over three days, a few minutes apart, in time order.
  std::string log;
  const time_t step = 3 * 86400 / static_cast<time_t>(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const time_t t = kMonday + 3600 + static_cast<time_t>(k) * step;
    char when[40];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    std::string line = lines[k];
    size_t open = line.find('[');
    line.replace(open + 1, line.find(']') - open - 1, when);
    log += line;
    if (k == 0) *first = t;
    *last = t;
  }
  return log;
}

// The text of an HTML fragment without its tags, entities and blanks at
// either end.
std::string CellText(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) out += c;
  }
  for (size_t at; (at = out.find("&nbsp;")) != std::string::npos;) out.replace(at, 6, " ");
  size_t b = out.find_first_not_of(" \t\r\n");
  size_t e = out.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : out.substr(b, e - b + 1);
}

// The cells of every table row of an HTML fragment (a row ends at its
// "</TR>").
std::vector<std::vector<std::string>> Rows(const std::string& html) {
  std::vector<std::vector<std::string>> rows;
  auto lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
  size_t from = 0;
  for (size_t end = lower.find("</tr>"); end != std::string::npos; from = end + 5, end = lower.find("</tr>", from)) {
    std::vector<std::string> cells;
    for (size_t c = lower.find("<td", from); c != std::string::npos && c < end; c = lower.find("<td", c + 3)) {
      size_t open = lower.find('>', c);
      size_t close = lower.find("</td>", open);
      if (open == std::string::npos || close == std::string::npos || close > end) break;
      cells.push_back(CellText(html.substr(open + 1, close - open - 1)));
    }
    rows.push_back(cells);
  }
  return rows;
}

// The report's chapters by anchor name, over all of its pages.
std::map<std::string, std::string> Chapters(const vxtest::TempFolder& folder, const std::string& sub) {
  std::map<std::string, std::string> chapters;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(folder.file(sub + "\\*.htm").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return chapters;
  do {
    const std::string page = folder.read(sub + "\\" + found.cFileName);
    const std::string marker = "<a name=\"";
    for (size_t at = page.find(marker); at != std::string::npos;) {
      size_t nameEnd = page.find('"', at + marker.size());
      std::string name = page.substr(at + marker.size(), nameEnd - at - marker.size());
      size_t next = page.find(marker, nameEnd);
      chapters[name] += page.substr(nameEnd, (next == std::string::npos ? page.size() : next) - nameEnd);
      at = next;
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return chapters;
}

// A cell that holds a whole number ("1,234"), or UINT64_MAX.
uint64_t Number(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
    else if (c != ',') return UINT64_MAX;
  return digits.empty() ? UINT64_MAX : std::stoull(digits);
}

// The label and hits of each row of a list: rank, label, hits where the
// list numbers its rows, else label, hits.
std::vector<std::pair<std::string, uint64_t>> ListRows(const std::string& html) {
  std::vector<std::pair<std::string, uint64_t>> list;
  for (const auto& cells : Rows(html)) {
    const bool ranked = cells.size() >= 3 && Number(cells[0]) == list.size() + 1;
    const size_t label = ranked ? 1 : 0;
    if (cells.size() < label + 2 || Number(cells[label + 1]) == UINT64_MAX) continue;
    list.emplace_back(cells[label], Number(cells[label + 1]));
  }
  return list;
}

// The table rows of an HTML page that a browser shows as stubs: a "<TR"
// with no cell before the next row or the table's end, or one not closed.
std::vector<std::string> StrayRows(const std::string& html) {
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
  std::vector<std::string> stray;
  for (size_t at = lower.find("<tr"); at != std::string::npos;) {
    const size_t next = lower.find("<tr", at + 3), table = lower.find("</table", at);
    const size_t end = std::min(next, table);
    const std::string row = lower.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const bool cell = row.find("<td") != std::string::npos || row.find("<th") != std::string::npos;
    if (!cell || row.find("</tr>") == std::string::npos) stray.push_back(html.substr(at, std::min<size_t>(row.size(), 120)));
    at = next;
  }
  return stray;
}

// The engine is registered once for all of these runs: it takes at most
// three registrations while it is loaded.
class ReportRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine_ = new Engine; }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  // Each test has the three-day log, its profile file and every section
  // of the standard template.
  void SetUp() override {
    ASSERT_TRUE(engine_->ready());
    const std::string log = engine_->program.write("logs\\access.log", AscendingLog(&first, &last));
    profile = engine_->NewProfile(log, &fileName);
    ASSERT_FALSE(fileName.empty());
    sections = engine_->AllSections(&count);
    ASSERT_NE(sections, nullptr);
  }
  void TearDown() override {
    if (sections) GlobalFree(sections);
    if (profile) engine_->AnalysisProfile_Free(profile);
  }
  static Engine* engine_;
  time_t first = 0, last = 0;
  AnalysisProfile* profile = nullptr;
  std::string fileName;
  HGLOBAL sections = nullptr;
  uint16_t count = 0;
};
Engine* ReportRun::engine_ = nullptr;

TEST_F(ReportRun, ATitleAndTheSectionListGiveOrderedListsAndFilledStatistics) {
  Engine& engine = *engine_;
  vxtest::MessageBoxCatcher boxes;
  CreateDirectoryA(engine.program.file("report").c_str(), nullptr);
  const std::string report = engine.program.file("report\\site.htm");

  WORD status = 0;
  std::string error;
  EXPECT_NE(engine.Run(profile, fileName, report, static_cast<DWORD>(first), static_cast<DWORD>(last),
                       "March traffic of www.example.com", sections, count, &status, &error),
            0u)
      << error;
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  // The working template the session made went with it.
  WIN32_FIND_DATAA found;
  HANDLE left = FindFirstFileA(engine.program.file("vxm_log\\template\\TEMP*.HTM").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);

  const std::string page = engine.program.read("report\\site.htm");
  EXPECT_NE(page.find("March traffic of www.example.com"), std::string::npos);
  auto chapters = Chapters(engine.program, "report");

  // Every list shows its rows best first. The hours are in clock order,
  // the weekdays in week order, the least requested pages worst last and
  // the referring sites by visitors. A row without hits (the companies'
  // overflow row) says nothing about the order.
  const std::vector<std::string> notByHits = {"GeneralStats", "ActivityStats",    "TechnicalStats", "TopHours",
                                              "TopWeekdays",  "TopBottom",        "TopReferingSites",
                                              "TopBandwidth" /* by interval */};
  int ordered = 0;
  for (const auto& [name, html] : chapters) {
    if (std::find(notByHits.begin(), notByHits.end(), name) != notByHits.end()) continue;
    uint64_t previous = UINT64_MAX;
    int listed = 0;
    for (const auto& [label, hits] : ListRows(html)) {
      if (hits == 0 || label == "Total") continue;
      EXPECT_LE(hits, previous) << name << ": " << label;
      previous = hits;
      ++listed;
    }
    if (listed > 1) ++ordered;
  }
  EXPECT_GE(ordered, 10) << "lists with rows";
  // The most requested of each kind leads its list.
  const std::pair<const char*, const char*> leaders[] = {
      {"TopDocuments", "page13.html"}, {"TopUsers", "198.51.100.23"}};
  const uint64_t leaderHits[] = {14, 28};
  int leader = 0;
  for (const auto& [name, label] : leaders) {
    auto rows = ListRows(chapters[name]);
    ASSERT_FALSE(rows.empty()) << name;
    EXPECT_NE(rows[0].first.find(label), std::string::npos) << name << ": " << rows[0].first;
    EXPECT_EQ(rows[0].second, leaderHits[leader++]) << name;
  }
  auto hours = ListRows(chapters["TopHours"]);
  hours.erase(std::remove_if(hours.begin(), hours.end(), [](const auto& row) { return row.first.find(':') == std::string::npos; }),
              hours.end());
  EXPECT_EQ(hours.size(), 24u);
  std::string clock;
  for (const auto& row : hours) clock += row.first + " ";
  EXPECT_TRUE(std::is_sorted(hours.begin(), hours.end())) << clock;

  // Each statistic has a value, the per-day summary's rows among them.
  auto filled = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return isalnum(static_cast<unsigned char>(c)) != 0; });
  };
  for (const char* name : {"GeneralStats", "ActivityStats"}) {
    ASSERT_TRUE(chapters.count(name)) << name;
    int values = 0;
    for (const auto& cells : Rows(chapters[name])) {
      if (cells.size() != 2) continue;
      ++values;
      EXPECT_TRUE(filled(cells[1])) << name << ": " << cells[0];
    }
    EXPECT_GT(values, 2) << name;
  }
}

// The per-server tables (errors, countries) hold one template line per row
// and server: a line with nothing to show leaves no trace in the table,
// whether the section list asks for the template's server rows or, as a
// memorized report without them does, for none.
TEST_F(ReportRun, RowsWithNothingToShowLeaveNoStubsInTheTables) {
  Engine& engine = *engine_;
  struct Case {
    const char* folder;
    bool serverRows;
  };
  const Case cases[] = {{"server_rows", true}, {"no_server_rows", false}};
  for (const Case& c : cases) {
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
    ASSERT_NE(entries, nullptr);
    if (!c.serverRows)
      for (uint16_t k = 0; k < count; ++k) entries[k].repeatInner = 0;
    GlobalUnlock(sections);
    CreateDirectoryA(engine.program.file(c.folder).c_str(), nullptr);
    WORD status = 0;
    std::string error;
    ASSERT_NE(engine.Run(profile, fileName, engine.program.file(std::string(c.folder) + "\\site.htm"),
                         static_cast<DWORD>(first), static_cast<DWORD>(last), "Rows", sections, count, &status, &error),
              0u)
        << c.folder << ": " << error;
    auto chapters = Chapters(engine.program, c.folder);
    for (const auto& [name, html] : chapters) {
      const std::vector<std::string> stray = StrayRows(html);
      EXPECT_TRUE(stray.empty()) << c.folder << ": " << name << ": " << stray.front();
    }
    // The rows that have something to show are all there.
    const std::pair<const char*, size_t> shown[] = {{"TopServerErrors", 1}, {"TopClientErrors", 3}, {"Top404Errors", 2}};
    for (const auto& [name, rows] : shown) EXPECT_EQ(ListRows(chapters[name]).size(), rows) << c.folder << ": " << name;
  }
}

// A W3C extended log written on one machine.
std::string W3CLog(const char* machine, const char* date, int hits) {
  std::string log = std::string("#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n#Date: ") +
                    date + " 00:00:00\r\n#Fields: date time s-computername c-ip cs-method cs-uri-stem sc-status sc-bytes\r\n";
  for (int i = 0; i < hits; ++i) {
    char line[160];
    snprintf(line, sizeof line, "%s 10:%02d:00 %s 192.0.2.%d GET /index.html 200 100\r\n", date, i, machine, i + 1);
    log += line;
  }
  return log;
}

// Logs that come from more than one machine are refused before any
// analysis: 0x8008 when the profile has one server, 0x8007 when it has
// several.
TEST_F(ReportRun, LogsOfSeveralMachinesGiveNoSession) {
  Engine& engine = *engine_;
  engine.program.write("one\\ex240304.log", W3CLog("WEB1", "2024-03-04", 3));
  engine.program.write("one\\ex240305.log", W3CLog("WEB2", "2024-03-05", 3));
  engine.program.write("two\\ex240304.log", W3CLog("WEB3", "2024-03-04", 3));
  struct Case {
    std::vector<std::string> servers;
    WORD status;
  };
  const Case cases[] = {
      {{engine.program.file("one\\ex*.log")}, 0x8008},
      {{engine.program.file("one\\ex*.log"), engine.program.file("two\\ex*.log")}, 0x8007},
  };
  for (const Case& c : cases) {
    AnalysisProfile* machines = engine.AnalysisProfile_New();
    for (const std::string& path : c.servers) engine.ServerList_AddServer(&machines->Servers, "", path.c_str(), "", "");
    engine.FileInfo_AddServerList(nullptr, "machines", "", &machines->Servers, &machines->LogSources, TRUE, nullptr);
    WORD status = 0;
    ReportSession* session = engine.RIR_Cre8Report(
        nullptr, machines, "machines.wlp", "Machines", engine.program.file("site.htm").c_str(), 76, 0, 0, 0x7FFFFFFF,
        REPORT_KIND_ANALYSIS, 0, "(Default)", "english", "Machines", sections, count, 0, &status);
    EXPECT_EQ(session, nullptr) << c.servers.size();
    EXPECT_EQ(status, c.status) << c.servers.size();
    if (session) engine.RIR_CloseReport(session, &status);
    engine.RemoteADT_CloseReport(machines);
    engine.AnalysisProfile_Free(machines);
  }
}

// The title is text for the report's header, whatever it looks like: one
// that names an existing file leaves that file alone, and without a title
// the header shows the profile's description. A session without section
// list selects nothing and runs to its end.
TEST_F(ReportRun, TheTitleIsTextAndTheDescriptionStandsInForIt) {
  Engine& engine = *engine_;
  vxtest::MessageBoxCatcher boxes;
  const std::string iniPath = engine.program.file("vxm_log\\vxm_log.ini");
  const std::string ini = engine.program.read("vxm_log\\vxm_log.ini");
  ASSERT_FALSE(ini.empty());
  struct Case {
    const char* folder;
    std::string title;
    bool withSections;
    const char* header;
  };
  const Case cases[] = {
      {"named", iniPath, true, nullptr},
      {"untitled", "", true, "Described in the profile"},
      {"nosections", "No sections", false, nullptr},
  };
  for (const Case& c : cases) {
    CreateDirectoryA(engine.program.file(c.folder).c_str(), nullptr);
    const std::string report = engine.program.file(std::string(c.folder) + "\\site.htm");
    WORD status = 0;
    std::string error;
    DWORD written = engine.Run(profile, fileName, report, static_cast<DWORD>(first), static_cast<DWORD>(last),
                               c.title.c_str(), c.withSections ? sections : nullptr, c.withSections ? count : 0,
                               &status, &error);
    EXPECT_EQ(engine.program.read("vxm_log\\vxm_log.ini"), ini) << c.folder;
    if (!c.withSections) continue;
    EXPECT_NE(written, 0u) << c.folder << ": " << error;
    const std::string page = engine.program.read(std::string(c.folder) + "\\site.htm");
    const std::string header = c.header ? c.header : c.title;
    size_t h1 = page.find("<H1>");
    ASSERT_NE(h1, std::string::npos) << c.folder;
    EXPECT_NE(page.substr(h1, page.find("</H1>", h1) - h1).find(header), std::string::npos) << c.folder;
  }
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].caption << ": " << boxes.boxes()[0].text;
}

// Word and Excel reports: charts as metafiles beside the report, and no
// logo picture copied for them.
TEST_F(ReportRun, WordAndExcelReportsTakeMetafileChartsAndNoLogo) {
  Engine& engine = *engine_;
  for (const char* name : {"site.doc", "site.xls"}) {
    const std::string folder = std::string("office_") + (name + 5);
    CreateDirectoryA(engine.program.file(folder).c_str(), nullptr);
    WORD status = 0;
    std::string error;
    EXPECT_NE(engine.Run(profile, fileName, engine.program.file(folder + "\\" + name), static_cast<DWORD>(first),
                         static_cast<DWORD>(last), "Office", sections, count, &status, &error),
              0u)
        << name << ": " << error;
    const std::string text = engine.program.read(folder + "\\" + name);
    EXPECT_FALSE(text.empty()) << name;
    // The logo is not shipped with these reports, so they do not name it.
    EXPECT_EQ(text.find("vxlogoss.gif"), std::string::npos) << name;
    int metafiles = 0, pictures = 0;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(engine.program.file(folder + "\\*").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
      std::string file = found.cFileName;
      std::string ext = file.size() > 4 ? file.substr(file.size() - 4) : "";
      std::transform(ext.begin(), ext.end(), ext.begin(), [](char ch) { return static_cast<char>(tolower(ch)); });
      if (ext == ".wmf" || ext == ".emf") ++metafiles;
      if (ext == ".gif" || ext == ".jpg" || ext == ".png") ++pictures;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    EXPECT_GT(metafiles, 0) << name;
    EXPECT_EQ(pictures, 0) << name;
  }
}

// A download's kilobytes are those its file type sent: cached answers send
// none. And a logo that cannot be copied leaves the report without it and
// without an error text, since the report is written.
TEST_F(ReportRun, DownloadKilobytesAndAMissingLogo) {
  Engine& engine = *engine_;
  CreateDirectoryA(engine.program.file("nologo").c_str(), nullptr);
  const std::string logo = engine.program.file("Base\\Images\\vxlogoss.gif");
  ASSERT_TRUE(MoveFileA(logo.c_str(), (logo + ".away").c_str()));
  WORD status = 0;
  std::string error;
  DWORD written = engine.Run(profile, fileName, engine.program.file("nologo\\site.htm"), static_cast<DWORD>(first),
                             static_cast<DWORD>(last), "Downloads", sections, count, &status, &error);
  char text[kSummaryErrMsgSize] = "?";
  engine.RIR_GetSummaryErrMsg(text);
  MoveFileA((logo + ".away").c_str(), logo.c_str());
  ASSERT_NE(written, 0u) << error;
  EXPECT_STREQ(text, "");
  const std::string page = engine.program.read("nologo\\site.htm");
  EXPECT_EQ(page.find("vxlogoss.gif"), std::string::npos);
  EXPECT_FALSE(engine.program.exists("nologo\\vxlogoss.gif"));

  auto chapters = Chapters(engine.program, "nologo");
  auto lastCell = [](const std::string& html, const std::string& label) {
    for (const auto& cells : Rows(html))
      if (cells.size() > 2 && cells[1].find(label) != std::string::npos) return cells.back();
    return std::string("none");
  };
  // file.zip: ten hits of 500 bytes, 5,000 bytes, 5 kilobytes rounded up.
  EXPECT_EQ(lastCell(chapters["TopDownloads"], "file.zip"), "5");
  EXPECT_EQ(lastCell(chapters["TopExtensions"], "zip"), "5");
}

// A session whose settings cannot all be read (the module's template file
// is gone, the ad-view list has a broken line) tells the module's error
// display, which logs it in an unattended run, instead of waiting in
// RIR_Cre8Report on a box that nobody answers.
TEST_F(ReportRun, UnreadableSettingsAreReportedWithoutABox) {
  Engine& engine = *engine_;
  vxtest::MessageBoxCatcher boxes;
  const std::string templ = engine.program.file("vxm_log\\template\\template.var");
  const std::string adViews = engine.program.file("ADVIEWS.TXT");
  struct Case {
    std::string file;
    std::string broken;  // what the file holds meanwhile; empty: it is gone
    const char* shown;
  };
  const Case cases[] = {
      {templ, "", "Load: Can't load template file (err = 2)"},
      {adViews, "\"Banner\" \"no end\r\n",
       "Temporary Message: Bad file format in advertising views and clicks file."},
  };
  for (const Case& c : cases) {
    const std::string aside = c.file + ".aside";
    ASSERT_TRUE(MoveFileA(c.file.c_str(), aside.c_str())) << c.file;
    if (!c.broken.empty()) {
      HANDLE f = CreateFileA(c.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD n = 0;
      WriteFile(f, c.broken.data(), static_cast<DWORD>(c.broken.size()), &n, nullptr);
      CloseHandle(f);
    }
    g_shown.clear();
    engine.FileInfo_AddServerList(nullptr, profile->szFileName, "", &profile->Servers, &profile->LogSources, TRUE,
                                  nullptr);
    WORD status = 0;
    ReportSession* session = engine.RIR_Cre8Report(
        nullptr, profile, fileName.c_str(), profile->Description, engine.program.file("site.htm").c_str(), 76, 0,
        static_cast<DWORD>(first), static_cast<DWORD>(last), REPORT_KIND_ANALYSIS, 0, "(Default)", "english", "",
        sections, count, 0, &status);
    EXPECT_NE(session, nullptr) << status;
    if (session) engine.RIR_CloseReport(session, &status);
    engine.RemoteADT_CloseReport(profile);
    DeleteFileA(c.file.c_str());
    MoveFileA(aside.c_str(), c.file.c_str());
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].caption << ": " << boxes.boxes()[0].text;
    boxes.clear();
    EXPECT_EQ(g_shown, std::vector<std::string>{c.shown});
  }
}

}  // namespace
