// Alert reports made whole: a status log written with chosen times, read
// through the product's vx_logstat, summarised, and written by the product's
// vx_script; the figures are checked against the test's own count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "entry_format.h"
#include "alert_test_support.h"
#include "monitor_engine.h"
#include "protocol_table.h"
#include "report/alert_report.h"
#include "report/report_busy.h"
#include "vx_testkit.h"

using namespace vxalrt::report;

namespace {

// The tests count their entry times as seconds from this moment, so an offset in a test is also
// the length of a state.
constexpr time_t kT0 = 1700000000;  // 14 Nov 2023
constexpr int kProfile = 7;

// One log entry before encoding: its time, and its fields as pairs of field id and text, in the
// order they are to be written.
struct Entry {
  int64_t time;
  std::vector<std::pair<uint32_t, std::string>> fields;
};

// Builds the text a page should show for a number of seconds, without calling the product. 3725
// gives "1 hours 2 minutes 5 seconds" and 60 gives "1 minutes " with its trailing space, since
// parts that are zero are left out. Zero and negative lengths give "0".
std::string Dur(int64_t s) {
  if (s <= 0) return "0";
  std::string out;
  if (s / 3600) out += std::to_string(s / 3600) + " hours ";
  if (s % 3600 / 60) out += std::to_string(s % 3600 / 60) + " minutes ";
  if (s % 60) out += std::to_string(s % 60) + " seconds";
  return out;
}

// A status entry with its fields in ascending id order. The state goes in twice, as fields 5 and
// 10, and field 6 is present only when extra is given. Field 11 carries markup, so a page that
// fails to escape the status text shows it.
Entry State(int64_t t, const char* kind, const char* state, int profile = kProfile, const char* extra = nullptr) {
  Entry e{t, {{1, "MON1"}, {4, kind}, {5, state}}};
  if (extra) e.fields.push_back({6, extra});
  e.fields.push_back({8, std::to_string(profile)});
  e.fields.push_back({10, state});
  e.fields.push_back({11, "E7 probe <b>timed</b> out"});
  return e;
}

class AlertReportTest : public ::testing::Test {
 protected:
  // The folders are made parent first, because CreateDirectoryA makes only one level and CopyFileA
  // makes none. After that the module folder holds the product's own templates, so the pages come
  // from the shipped files.
  void SetUp() override {
    module_ = tmp_.path() + "\\VXM_ALRT\\";
    CreateDirectoryA(module_.c_str(), nullptr);
    CreateDirectoryA((module_ + "TEMPLATE").c_str(), nullptr);
    CreateDirectoryA((module_ + "TEMPLATE\\IMAGES").c_str(), nullptr);
    CreateDirectoryA(tmp_.file("out").c_str(), nullptr);
    for (const char* f : {"SHORT.VAR", "COMPLETE.VAR", "SUMMARY.VAR", "ENGLISH.RPL", "IMAGES\\ALERT.GIF",
                          "IMAGES\\ALERTUP.GIF", "IMAGES\\ALERTDN.GIF"})
      ASSERT_TRUE(CopyFileA(vxtest::product_file(std::string("VXM_ALRT\\TEMPLATE\\") + f).c_str(),
                            (module_ + "TEMPLATE\\" + f).c_str(), FALSE))
          << f;
    // The library has to stay loaded as long as runner_ is used, because runner_ points into it.
    // TearDown releases it after the test body.
    script_ = LoadLibraryA(vxtest::product_file("vx_script.dll").c_str());
    ASSERT_TRUE(script_);
    runner_ = reinterpret_cast<ScriptRunner>(reinterpret_cast<void*>(GetProcAddress(script_, "RunScript")));
    ASSERT_TRUE(runner_);
    paths_.program_folder = tmp_.path() + "\\";
    paths_.module_folder = module_;
    paths_.logstat_dll = vxtest::product_file("vx_logstat.dll");
    // This folder is not made here. The trailing backslash matters, because the tests append a
    // bare file name to it.
    paths_.report_folder = tmp_.file("reports\\");
    // Every field starts as zero, so a test sets only what it needs. An untouched url_type is 0,
    // the type of a local file.
    memset(&settings_, 0, sizeof settings_);
    strcpy(settings_.title, "Web <server> health");
    strcpy(settings_.language, "(Default)");
  }
  void TearDown() override {
    if (script_) FreeLibrary(script_);
  }

  // A quiet run's request for the profile; its scheduler-log lines go to
  // *lines without their time.
  AlertReportRequest QuietRequest(std::vector<std::string>* lines) {
    // The lines vector is held by pointer and must outlive the request. The clock stands still at
    // kT0 + 600, which makes the length of the last state predictable.
    AlertReportRequest r;
    r.settings = &settings_;
    r.profile_name = "Web";
    r.profile_id = kProfile;
    r.quiet = true;
    r.paths = paths_;
    r.runner = runner_;
    r.resources = GetModuleHandleA(nullptr);
    r.clock = [] { return kT0 + 600; };
    // Drops everything up to the first comma and the one character after it, so "<time>, BEGIN: x"
    // becomes "BEGIN: x". A line with no comma is kept whole.
    r.log = [lines](const char* line) { lines->push_back(strchr(line, ',') ? strchr(line, ',') + 2 : line); };
    return r;
  }

  // Encodes the entries in the order given and does not sort them, which is what lets a test place
  // an older entry after a newer one.
  void WriteLog(const std::vector<Entry>& entries) {
    std::string bytes = vxls::FileHeader();
    for (const Entry& e : entries) {
      // The vector's elements start zeroed, so the copy below, limited to one less than the
      // buffer, leaves a terminated text even when a value is cut.
      std::vector<VXLS_WRITE_FIELD> f(e.fields.size());
      for (size_t i = 0; i < f.size(); ++i) {
        f[i].id = e.fields[i].first;
        strncpy(f[i].text, e.fields[i].second.c_str(), sizeof f[i].text - 1);
      }
      vxls::EncodeEntry(f.data(), static_cast<int>(f.size()), e.time, bytes);
    }
    tmp_.write("VXM_ALRT\\VXM_ALRT.LOG", bytes);
  }

  // Makes a report of the kind and returns its page.
  std::string Make(int kind, time_t now, int range = kAllOfLog, const char* keep_as = nullptr) {
    // Each call sets the destination again, because a run rewrites it in place, and starts a new
    // run object. run_ keeps that object after the return, so a test can compare its totals and
    // events with the page.
    settings_.report_type = kind;
    settings_.time_range = range;
    std::string dest = "file:///" + tmp_.file("out\\report.htm");
    strcpy(settings_.destination, dest.c_str());
    run_ = std::make_unique<AlertReportRun>();
    run_->settings = &settings_;
    run_->profile_name = "Web <server>";
    run_->profile_id = kProfile;
    run_->profile_host = "www.example.com";
    run_->profile_type = "HTTP";
    run_->clock = [now] { return now; };
    std::string message;
    bool ok = MakeProfileReport(*run_, paths_, runner_, nullptr, &message);
    EXPECT_TRUE(ok) << message;
    // A failed report gives an empty page, so the test goes on and its checks report what is
    // absent.
    std::string page = ok ? tmp_.read("out\\report.htm") : "";
    if (keep_as) {
      // The copies go to the test output folder, since tmp_ is temporary. The pictures go along
      // with the page so that it can be looked at complete.
      CreateDirectoryA(vxtest::test_bin_file("alert_reports").c_str(), nullptr);
      std::string to = vxtest::test_bin_file(std::string("alert_reports\\") + keep_as);
      CopyFileA(tmp_.file("out\\report.htm").c_str(), to.c_str(), FALSE);
      for (const char* img : {"ALERT.GIF", "ALERTUP.GIF", "ALERTDN.GIF"})
        CopyFileA(tmp_.file(std::string("out\\") + img).c_str(),
                  vxtest::test_bin_file(std::string("alert_reports\\") + img).c_str(), FALSE);
    }
    return page;
  }

  // Takes the text from the element's opening tag to the next '<', so an escaped "&lt;" is kept
  // but nested markup would end it. An absent id gives "<missing id>", which no cell text can
  // equal because cell text never contains '<'.
  static std::string Cell(const std::string& page, const std::string& id) {
    std::string open = "id=\"" + id + "\">";
    size_t at = page.find(open);
    if (at == std::string::npos) return "<missing " + id + ">";
    at += open.size();
    return page.substr(at, page.find('<', at) - at);
  }

  // Collects the cells of one class in page order. Unlike Cell it reads up to "</td>", so markup
  // inside a cell is kept. The search resumes behind the tag just found, which keeps the loop
  // moving forward.
  static std::vector<std::string> Column(const std::string& page, const std::string& cls) {
    std::vector<std::string> out;
    std::string open = "<td class=\"" + cls + "\">";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
      at += open.size();
      size_t end = page.find("</td>", at);
      out.push_back(page.substr(at, end - at));
    }
    return out;
  }

  vxtest::TempFolder tmp_;
  std::string module_;
  HMODULE script_ = nullptr;
  ScriptRunner runner_ = nullptr;
  ReportPaths paths_;
  AlertReportSettings settings_;
  // The latest run started by Make; it is replaced at each call.
  std::unique_ptr<AlertReportRun> run_;
};

// The states last 60 up, 120 down, 120 up, 30 down and 270 up. That makes 450 seconds up and 150
// down, and the figures on the page have to follow from these.
TEST_F(AlertReportTest, ShortReportFiguresMatchTheLog) {
  struct Change {
    int64_t at;
    const char* kind;
    const char* state;
  };
  const Change changes[] = {{0, "INIT", "UP"},    {60, "STATUS", "DOWN"}, {180, "STATUS", "UP"},
                            {300, "STATUS", "DOWN"}, {330, "STATUS", "UP"}};
  const int64_t end = 600;  // the closing entry, at the run's clock
  std::vector<Entry> log{{kT0, {{1, "MON1"}, {4, "HELLO"}}}};
  for (const Change& c : changes) {
    log.push_back(State(kT0 + c.at, c.kind, c.state));
    // The neighbour goes DOWN five seconds after each change. If its entries were not filtered
    // out, every state would be cut short and the totals would be far off.
    log.push_back(State(kT0 + c.at + 5, "STATUS", "DOWN", kProfile + 1));  // another profile's
  }
  WriteLog(log);

  // The test's own count: each state holds until the next change.
  int64_t up = 0, down = 0, min_down = -1, max_down = 0, min_up = -1, max_up = 0;
  int ups = 0, downs = 0;
  for (size_t i = 0; i < std::size(changes); ++i) {
    // The last change has no successor, so it holds until the closing entry: 600 - 330 = 270
    // seconds.
    int64_t d = (i + 1 < std::size(changes) ? changes[i + 1].at : end) - changes[i].at;
    bool is_up = strcmp(changes[i].state, "UP") == 0;
    (is_up ? up : down) += d;
    (is_up ? ups : downs) += 1;
    int64_t& lo = is_up ? min_up : min_down;
    int64_t& hi = is_up ? max_up : max_down;
    // A minimum of -1 means that no length has been seen yet, so the first one is always taken.
    if (lo < 0 || d < lo) lo = d;
    if (d > hi) hi = d;
  }
  std::string page = Make(kShortReport, kT0 + end, kAllOfLog, "short.htm");
  EXPECT_EQ(Cell(page, "downtime"), Dur(down));
  EXPECT_EQ(Cell(page, "uptime"), Dur(up));
  EXPECT_EQ(Cell(page, "min_down"), Dur(min_down));
  EXPECT_EQ(Cell(page, "max_down"), Dur(max_down));
  EXPECT_EQ(Cell(page, "min_up"), Dur(min_up));
  EXPECT_EQ(Cell(page, "max_up"), Dur(max_up));
  // The averages are whole seconds: 150 / 2 = 75 gives "1 minutes 15 seconds" and 450 / 3 = 150
  // gives "2 minutes 30 seconds".
  EXPECT_EQ(Cell(page, "avg_down"), Dur(down / downs));
  EXPECT_EQ(Cell(page, "avg_up"), Dur(up / ups));
  char percent[32];
  // The cell is compared as text, so the precision and the format have to agree with the
  // product's. Here 150 of 600 seconds gives "25.000000".
  snprintf(percent, sizeof percent, "%f", static_cast<float>(down) / static_cast<float>(up + down) * 100.0f);
  EXPECT_EQ(Cell(page, "down_percent"), percent);
  EXPECT_EQ(run_->totals.ups, ups);
  EXPECT_EQ(run_->totals.downs, downs);
  // The profile name contains angle brackets and must arrive escaped.
  EXPECT_EQ(Cell(page, "profile"), "Web &lt;server&gt;");
  EXPECT_EQ(Cell(page, "device"), "www.example.com");
  EXPECT_EQ(Cell(page, "host"), "MON1");
  EXPECT_EQ(Cell(page, "timeframe"), "All of log");
  EXPECT_NE(page.find("Web &lt;server&gt; health"), std::string::npos);
  EXPECT_NE(page.find("<h2>Availability</h2>"), std::string::npos) << "language text filled";
  // Either mark in the finished page would mean that a placeholder was left unreplaced.
  EXPECT_EQ(page.find("LANG_STR"), std::string::npos);
  EXPECT_EQ(page.find("%%"), std::string::npos);
  EXPECT_TRUE(tmp_.exists("out\\ALERT.GIF"));
  // The control file of a short report.
  std::string control = tmp_.read("VXM_ALRT\\ALERT.WCT");
  EXPECT_NE(control.find("[Object2]\r\nName=GeneralStatsSection\r\nType =SIMPLE\r\n"), std::string::npos);
  EXPECT_NE(control.find("ReportLanguage=" + module_ + "TEMPLATE\\ENGLISH.rpl\r\n"), std::string::npos);
  EXPECT_EQ(std::string(settings_.destination), tmp_.file("out\\report.htm"));
}

TEST_F(AlertReportTest, CompleteReportListsEventsCrashesAndEntriesOutOfSequence) {
  std::vector<Entry> log = {
      State(kT0, "INIT", "UP"),
      State(kT0 + 60, "STATUS", "DOWN", kProfile, "PAGE 555 0100 <now>"),
      {kT0 + 100, {{1, "MON1"}, {4, "HELLO"}}},
      {kT0 + 110, {{1, "MON1"}, {4, "HELLO"}}},
      State(kT0 + 180, "STATUS", "UP"),
      State(kT0 + 120, "STATUS", "DOWN"),  // older than its predecessor
  };
  WriteLog(log);
  std::string page = Make(kCompleteReport, kT0 + 600, kAllOfLog, "complete.htm");
  // Of two HELLO entries in a row the second is listed as CARTRIDGE_CRASH. The last entry, at 120
  // seconds, follows one at 180 and is listed as OUT_OF_SEQUENCE instead of STATUS_DOWN.
  std::vector<std::string> kinds = Column(page, "kind");
  EXPECT_EQ(kinds, (std::vector<std::string>{"INIT_UP", "STATUS_DOWN", "HELLO", "CARTRIDGE_CRASH", "STATUS_UP",
                                             "OUT_OF_SEQUENCE"}));
  // The first event has no predecessor. The crash row and the STATUS_UP after it show none either,
  // so a state from before the crash is not carried over it.
  EXPECT_EQ(Column(page, "previous"), (std::vector<std::string>{"", "INIT_UP", "STATUS_DOWN", "", "", "STATUS_UP"}));
  std::vector<std::string> actions = Column(page, "actions");
  // The size is asserted first because the lines below index into the vector.
  ASSERT_EQ(actions.size(), 6u);
  // The action's first word becomes a label with a colon, and the rest is escaped: "PAGE 555 0100
  // <now>" turns into one div with "PAGE: 555 0100 &lt;now&gt;".
  EXPECT_EQ(actions[1], "<div>PAGE: 555 0100 &lt;now&gt;</div>");
  EXPECT_EQ(actions[0], "");
  std::vector<std::string> status = Column(page, "status");
  ASSERT_EQ(status.size(), 6u);
  EXPECT_EQ(status[0], "E7 probe &lt;b&gt;timed&lt;/b&gt; out");
  EXPECT_EQ(Cell(page, "events"), "6");
  // Six events and the closing one.
  EXPECT_NE(tmp_.read("VXM_ALRT\\ALERT.WCT").find("TableElements1=7\r\nTableElements2=3\r\n"), std::string::npos);
}

TEST_F(AlertReportTest, TimeRangesKeepTheirEntries) {
  // Local midnight of 1 January 2024 as the run's clock: yesterday is the
  // 31st of December, last month December.
  tm jan1{};
  // tm_year counts from 1900, so 124 is 2024, and tm_mon counts from 0. The hour puts the clock at
  // 10:00 local time, and tm_isdst of -1 lets mktime work out daylight saving itself.
  jan1.tm_year = 124, jan1.tm_mon = 0, jan1.tm_mday = 1, jan1.tm_hour = 10, jan1.tm_isdst = -1;
  time_t now = mktime(&jan1);
  std::vector<Entry> log;
  const int64_t day = 86400;
  // In local time these are 22 November, 30 December, 31 December at 10:00 and at 10:01, and 1
  // January at 09:59. So today and this month keep one entry, yesterday two and last month three.
  for (int64_t t : {now - 40 * day, now - 2 * day, now - day, now - day + 60, now - 60})
    log.push_back(State(t, "STATUS", "UP"));
  WriteLog(log);
  struct Case {
    int range;
    size_t events;  // kept, the closing one not counted
  } cases[] = {{kAllOfLog, 5}, {kToday, 1}, {kYesterday, 2}, {kThisMonth, 1}, {kLastMonth, 3}};
  for (const Case& c : cases) {
    std::string page = Make(kShortReport, now, c.range);
    // script_events leaves out the closing entry that the run adds, so it can be compared directly
    // with the number of log entries kept.
    EXPECT_EQ(static_cast<size_t>(run_->totals.script_events), c.events) << kTimeRangeNames[c.range];
    EXPECT_EQ(Cell(page, "timeframe"), kTimeRangeNames[c.range]);
  }
  // "Last 50 log entries": of 60 kept, the last 49 and the closing one.
  log.clear();
  // Entries 0 to 59 stand ten seconds apart. The closing entry takes one of the 50 places, which
  // leaves entries 11 to 59, and so the first one kept is at kT0 + 110.
  for (int i = 0; i < 60; ++i) log.push_back(State(kT0 + i * 10, "STATUS", i % 2 ? "UP" : "DOWN"));
  WriteLog(log);
  Make(kCompleteReport, kT0 + 1000, kLast50);
  ASSERT_EQ(run_->events.size(), 50u);
  EXPECT_EQ(run_->events.front().fields[0].time, kT0 + 110);
  EXPECT_EQ(run_->totals.script_events, 49);
}

// The destination's last part must be a plain file name. For FTP and mail the report is first
// written under that name in the report folder, so a name that contains a separator, or no name at
// all, is refused.
TEST_F(AlertReportTest, DestinationsFixTheOutputFolderAndRefusePaths) {
  struct Case {
    int type;
    std::string destination;
    std::string report;      // "" when refused
    std::string left;        // the destination afterwards
  } cases[] = {
      {0, "file:///" + tmp_.file("out\\a.htm"), tmp_.file("out\\a.htm"), tmp_.file("out\\a.htm")},
      {1, "ftp://192.0.2.1/site/b.htm", paths_.report_folder + "b.htm", "192.0.2.1/site/b.htm"},
      {3, "mailto:ops@example.com/c.htm", paths_.report_folder + "c.htm", "mailto:ops@example.com"},
      {3, "mailto:ops@example.com/..\\..\\evil.htm", "", ""},
      {3, "mailto:ops@example.com/sub/d.htm", "", ""},
      {3, "mailto:ops@example.com", "", ""},
      {1, "ftp://192.0.2.1/site/", "", ""},
  };
  // Each case calls the control file writer directly, with no script run, so only the handling of
  // the destination is under test.
  for (const Case& c : cases) {
    AlertReportRun run;
    run.settings = &settings_;
    char dest[260];
    strcpy(dest, c.destination.c_str());
    std::string message;
    bool ok = WriteReportControlFile(run, 3, kCompleteReport, dest, c.type, module_, paths_.report_folder, nullptr,
                                     &message);
    EXPECT_EQ(ok, !c.report.empty()) << c.destination << ": " << message;
    // A refused case ends here. Its report name and remaining destination are not compared.
    if (!ok) continue;
    EXPECT_EQ(run.report_file, c.report);
    EXPECT_EQ(std::string(dest), c.left);
    // The 3 passed to the call comes back as the element count in the control file.
    EXPECT_NE(tmp_.read("VXM_ALRT\\ALERT.WCT").find("TableElements1=3\r\n"), std::string::npos);
  }
}

// The steps build on one another: the INI file first lacks the memorized report's name, then the
// save name, and only then is complete. A later step works only with the values written by the
// earlier ones.
TEST_F(AlertReportTest, AutomaticSummaryListsEveryDeviceAndLogsItsRun) {
  std::string ini = tmp_.file("VXM_ALRT\\vxm_alrt.ini");
  std::string amr = tmp_.file("VXM_ALRT\\SUMMARY.AMR");
  tmp_.write("VXM_ALRT\\SUMMARY.AMR", "[General]\r\nDescription=Auto\r\n[Content]\r\nReportTitle=Every device\r\n"
             "ReportType=1\r\n[Style]\r\nReportLanguage=(Default)\r\n");
  std::vector<std::string> lines;
  BackgroundSources src;
  src.paths = paths_;
  src.module_ini = ini;
  src.runner = runner_;
  // The states 0, 2 and 1 must come out as UP, DOWN and INDETERMINATE, in the order of this list.
  // The second device's name is markup, to show that it is escaped.
  src.devices = [] {
    return std::vector<DeviceRow>{{"www.example.com", 0, "Web", "HTTP", kT0, "Up"},
                                  {"<script>x</script>", 2, "Mail", "SMTP", 0, "Down"},
                                  {"db.example.com", 1, "Database", "TCP", kT0, "Testing the port"}};
  };
  // These lines are compared exactly as they arrive; unlike in QuietRequest, nothing is cut from
  // the front.
  src.log = [&](const char* line) { lines.push_back(line); };

  // Missing fields: the message, and no report.
  EXPECT_EQ(GenerateAutomaticReport(src), 0);
  // A run that fails still logs its END line, with the reason between BEGIN and END.
  EXPECT_EQ(lines, (std::vector<std::string>{"BEGIN: background report",
                                             "No memorized report filename field found in the INI file\r\n" + ini +
                                                 ".",
                                             "END: background report"}));
  WritePrivateProfileStringA("AutoReport", "MemRptFilename", amr.c_str(), ini.c_str());
  lines.clear();
  EXPECT_EQ(GenerateAutomaticReport(src), 0);
  EXPECT_EQ(lines.at(1).rfind("No \"SaveAs\" filename field found", 0), 0u) << lines.at(1);

  // Neither "auto" nor "deep" exists yet, so the run has to make both levels before it can save
  // the page.
  std::string save_as = "file:///" + tmp_.file("auto\\deep\\summary.htm");
  WritePrivateProfileStringA("AutoReport", "SaveAs", save_as.c_str(), ini.c_str());
  // The 1 leads to the reload value of 30 checked below, which is half of a period of 60.
  WritePrivateProfileStringA("AutoReport", "SaveEvery", "1", ini.c_str());
  lines.clear();
  ASSERT_EQ(GenerateAutomaticReport(src), 1) << (lines.size() > 1 ? lines[1] : "");
  EXPECT_EQ(lines, (std::vector<std::string>{"BEGIN: background report", "END: background report"}));
  // The background run has its own control file, separate from the ALERT.WCT of the other reports.
  EXPECT_TRUE(tmp_.exists("VXM_ALRT\\BKGND.WCT"));
  std::string page = tmp_.read("auto\\deep\\summary.htm");
  EXPECT_EQ(Column(page, "device"),
            (std::vector<std::string>{"www.example.com", "&lt;script&gt;x&lt;/script&gt;", "db.example.com"}));
  EXPECT_EQ(Column(page, "state"), (std::vector<std::string>{"UP", "DOWN", "INDETERMINATE"}));
  EXPECT_EQ(Column(page, "profile"), (std::vector<std::string>{"Web", "Mail", "Database"}));
  EXPECT_NE(page.find("content=\"30\""), std::string::npos) << "reloads every half period";
  CreateDirectoryA(vxtest::test_bin_file("alert_reports").c_str(), nullptr);
  CopyFileA(tmp_.file("auto\\deep\\summary.htm").c_str(), vxtest::test_bin_file("alert_reports\\summary.htm").c_str(),
            FALSE);

  // With no devices there is nothing to report.
  src.devices = nullptr;
  // The INI file is still complete, so the absent device source is the only thing left that can
  // stop this run.
  lines.clear();
  EXPECT_EQ(GenerateAutomaticReport(src), 0);
  EXPECT_EQ(lines.at(1), "No device summary data available yet.");
}

TEST_F(AlertReportTest, ProgressDialogRunsQuietlyAndStopCancels) {
  WriteLog({State(kT0, "INIT", "UP"), State(kT0 + 60, "STATUS", "DOWN"), State(kT0 + 180, "STATUS", "UP")});
  settings_.report_type = kCompleteReport;
  std::string dest = "file:///" + tmp_.file("out\\run.htm");
  strcpy(settings_.destination, dest.c_str());
  std::vector<std::string> lines;
  AlertReportRequest r = QuietRequest(&lines);
  bool shot = false;
  r.observer = [&](HWND dialog, const char* status) {
    // The observer is called for many status texts; only the first one that begins with
    // "Summarizing" is used. shot is set before messages are pumped, because pumping can bring the
    // observer in again.
    if (shot || strncmp(status, "Summarizing", 11) != 0) return;
    shot = true;
    EXPECT_EQ(vxtest::window_text(dialog), "Generate Summary");
    UpdateWindow(dialog);
    vxtest::pump_messages(300);
    vxtest::take_screenshot("alert_report_progress_30000");
  };
  ASSERT_EQ(RunAlertReport(nullptr, r), 1) << (lines.empty() ? "" : lines.back());
  // Without this check the test would pass even if that status never came and the dialog was never
  // looked at.
  EXPECT_TRUE(shot);
  EXPECT_EQ(lines, (std::vector<std::string>{"BEGIN: foreground report", "END: foreground report"}));
  EXPECT_NE(tmp_.read("out\\run.htm").find("STATUS_DOWN"), std::string::npos);

  // Stop while reading: the script is still started, and told to stop.
  strcpy(settings_.destination, dest.c_str());
  // SendMessageA returns only after the dialog has handled the Stop button, so the run is already
  // cancelled when the observer comes back. It presses Stop at every status it is given.
  r.observer = [](HWND dialog, const char*) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(30006, BN_CLICKED), 0); };
  lines.clear();
  EXPECT_EQ(RunAlertReport(nullptr, r), 0);
  ASSERT_EQ(lines.size(), 3u);
  // The cancelled run returns 0, and the reason names the report file without the scheme of the
  // destination.
  EXPECT_EQ(lines[1], "Could not create the report file\r\n" + tmp_.file("out\\run.htm") + ".\r\nReport was canceled.");

  // A missing status log ends the run with its message.
  DeleteFileA(tmp_.file("VXM_ALRT\\VXM_ALRT.LOG").c_str());
  lines.clear();
  // The request still carries the observer that presses Stop, yet the message expected is the one
  // about the log.
  EXPECT_EQ(RunAlertReport(nullptr, r), 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("Unable to locate the status log file", 0), 0u);
}

// Reads one value the FTP test server has left in its state file. A missing file or key gives an
// empty string, which the test checks before it uses the port.
std::string StateValue(const char* key) {
  char text[MAX_PATH] = "";
  GetPrivateProfileStringA("servers", key, "", text, sizeof text, FTP_STATE_FILE);
  return text;
}

// Opened in binary mode so that line ends stay as they are and two files can be compared byte for
// byte. A file that cannot be opened gives an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(AlertReportTest, FtpDestinationDeliversTheReportAndItsPictures) {
  std::string port = StateValue("ftp_port"), root = StateValue("root");
  ASSERT_FALSE(port.empty());
  // The profile goes down at 60 seconds and the clock stands at 600, hence the downtime of 540
  // seconds expected below.
  WriteLog({State(kT0, "INIT", "UP"), State(kT0 + 60, "STATUS", "DOWN")});
  settings_.report_type = kShortReport;
  settings_.url_type = 1;
  strcpy(settings_.destination, ("ftp://127.0.0.1:" + port + "/up/health.htm").c_str());
  strcpy(settings_.user, "reports");
  // The space and the exclamation mark have to reach the server unchanged, or the login fails.
  strcpy(settings_.password, "up load!");
  std::vector<std::string> lines;
  AlertReportRequest r = QuietRequest(&lines);
  ASSERT_EQ(RunAlertReport(nullptr, r), 1) << (lines.size() > 1 ? lines[1] : "");
  std::string folder = tmp_.file("reports") + "\\";
  std::string local = ReadWhole(folder + "health.htm");
  // This also proves that the local copy is not empty; otherwise the comparison below could
  // succeed on two missing files.
  EXPECT_EQ(Cell(local, "downtime"), Dur(540));
  EXPECT_EQ(ReadWhole(root + "\\up\\health.htm"), local);
  for (const char* img : {"ALERT.GIF", "ALERTUP.GIF", "ALERTDN.GIF"})
    EXPECT_EQ(ReadWhole(root + "\\up\\" + img).substr(0, 6), "GIF89a") << img;
}

// A script that ends well but lists no file for delivery.
INT_PTR WINAPI ListsNothing(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) {
  return 0;
}

// An upload with nothing to upload fails with its reason, in the scheduler
// log of a quiet run rather than in a box.
TEST_F(AlertReportTest, UploadWithNoFileToSendSaysWhy) {
  WriteLog({State(kT0, "INIT", "UP"), State(kT0 + 60, "STATUS", "DOWN")});
  // Nothing has to listen on port 1. The message expected is about the empty delivery list, not
  // about a connection.
  const struct {
    int url_type;
    const char* destination;
    const char* message;
  } cases[] = {
      {1, "ftp://127.0.0.1:1/up/health.htm", "FTP upload failed: the report left no file to send."},
      {3, "mailto:reports@example.com/health.htm", "e-mail upload failed: the report left no file to send."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    settings_.report_type = kShortReport;
    settings_.url_type = c.url_type;
    strcpy(settings_.destination, c.destination);
    std::vector<std::string> lines;
    AlertReportRequest r = QuietRequest(&lines);
    // Replaces the real script, so the run succeeds up to the delivery and then finds nothing
    // listed.
    r.runner = &ListsNothing;
    EXPECT_EQ(RunAlertReport(nullptr, r), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"BEGIN: foreground report", c.message, "END: foreground report"}));
  }
}

TEST(AlertMemorizedReport, RoundTripKeepsLongDescriptionsAndScramblesThePassword) {
  vxtest::TempFolder tmp;
  std::string path = tmp.file("ALERT0.AMR");
  AlertReportSettings s{};
  // 79 characters: the name dialog takes that many, and the file is found
  // again by the whole of it.
  std::string name(79, 'd');
  // 79 characters and the terminator need a description field of at least 80 bytes.
  strcpy(s.description, name.c_str());
  strcpy(s.destination, "ftp://192.0.2.1/r/report.htm");
  s.url_type = 1;
  strcpy(s.user, "reports");
  strcpy(s.password, "se cret!");
  strcpy(s.language, "(Default)");
  strcpy(s.style, "Blue");
  strcpy(s.title, "Health");
  s.report_type = 2;
  s.time_range = 5;
  ASSERT_TRUE(WriteAlertMemorizedReport(&s, path.c_str()));
  std::string text = tmp.read("ALERT0.AMR");
  // The password must not be readable in the file, while reading the report back has to return it
  // unchanged.
  EXPECT_EQ(text.find("se cret!"), std::string::npos);
  // Starts from zeroed settings, so whatever is found in them afterwards came from the file.
  AlertReportSettings back{};
  ASSERT_TRUE(ReadAlertMemorizedReport(&back, path.c_str()));
  EXPECT_EQ(std::string(back.description), name);
  EXPECT_STREQ(back.password, "se cret!");
  EXPECT_STREQ(back.destination, s.destination);
  EXPECT_EQ(back.url_type, 1);
  EXPECT_EQ(back.report_type, 2);
  EXPECT_EQ(back.time_range, 5);
  // Values out of range read as the defaults.
  WritePrivateProfileStringA("Content", "ReportType", "9", path.c_str());
  WritePrivateProfileStringA("SaveAs", "URLType", "2", path.c_str());
  // back still holds the report type 2 and the URL type 1 from the first read. The defaults 1 and
  // 0 therefore have to be written over them; leaving the fields alone would fail the checks.
  ReadAlertMemorizedReport(&back, path.c_str());
  EXPECT_EQ(back.report_type, 1);
  EXPECT_EQ(back.url_type, 0);
  EXPECT_FALSE(ReadAlertMemorizedReport(&back, tmp.file("none.AMR").c_str()));
}

TEST(AlertReportDevices, OneRowPerMonitorEntryInListOrder) {
  // The protocols have to be loaded before GetProtocolMonitorType is asked for a type by its name.
  alerttest::LoadShippedProtocols();
  vxtest::TempFolder tmp;
  std::string base = tmp.path() + "\\";
  CreateDirectoryA((base + "vxm_alrt").c_str(), nullptr);
  vxalrt::MonitorEngine engine(base, nullptr, nullptr);
  const struct {
    const char* type;
    const char* host;
    const char* description;
  } monitors[] = {{"HTTP", "www.example.com", "Web <site>"}, {"PING", "192.0.2.7", "Router"},
                  {"SMTP", "mail.example.com", "Mail"}};
  for (const auto& m : monitors) {
    auto p = std::make_shared<vxalrt::AlertProfile>();
    p->SetDescription(m.description);
    p->GetMonitorConfig()->MonitorType = vxalrt::GetProtocolMonitorType(m.type);
    p->GetMonitorConfig()->SetHostName(m.host);
    engine.AddMonitorEntry(p);
  }
  std::vector<DeviceRow> rows = DeviceRowsOf(engine);
  // Asserted before the loop, which uses the same index for the rows and the monitors.
  ASSERT_EQ(rows.size(), std::size(monitors));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].device, monitors[i].host);
    EXPECT_EQ(rows[i].description, monitors[i].description);
    EXPECT_EQ(rows[i].type_name, monitors[i].type);
    EXPECT_EQ(rows[i].state, 1u) << "verifying until the first poll";
    EXPECT_EQ(rows[i].status, "Initializing");
  }
}

// A script finds these functions by their undecorated names at run time, so a lost or renamed
// export would not show when the program is linked.
TEST(AlertReportExports, TheScriptCallbacksAreBoundByName) {
  HMODULE module = LoadLibraryA(vxtest::product_file("vxm_alrt.dll").c_str());
  ASSERT_TRUE(module);
  // Only the presence of each export is tested. Nothing is called, and the cast does not check
  // that the function behind the name has that signature.
  auto bind = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
  EXPECT_TRUE(reinterpret_cast<decltype(&GetSummaryValue)>(bind("GetSummaryValue")));
  EXPECT_TRUE(reinterpret_cast<decltype(&GetSummaryValueBackground)>(bind("GetSummaryValueBackground")));
  EXPECT_TRUE(reinterpret_cast<decltype(&TakeStatus)>(bind("TakeStatus")));
  EXPECT_TRUE(reinterpret_cast<decltype(&FileActions)>(bind("FileActions")));
  FreeLibrary(module);
}

TEST(AlertReportBusy, OneRunAtATime) {
  auto other_thread = [](bool background) {
    int held = -1;
    // The guard is a temporary, so whatever it obtained is given up again within this statement,
    // before the thread ends.
    std::thread t([&] { held = ReportBusyGuard(background, false).held(); });
    t.join();
    return held;
  };
  {
    // Held through a pointer so that it can be released in the middle of the block, while the
    // waiter is still running.
    auto first = std::make_unique<ReportBusyGuard>(false);
    ASSERT_TRUE(first->held());
    // The same thread again (a scheduled run inside a dialog run's pumping).
    EXPECT_FALSE(ReportBusyGuard(false).held());
    // A background run on another thread waits for a dialog run to end.
    std::atomic<int> got{-1};
    std::thread waiter([&] { got = ReportBusyGuard(true, false).held(); });
    // Gives the waiter time to reach the guard. got still being -1 afterwards shows that it is
    // waiting, since a refusal would have stored 0.
    Sleep(200);
    EXPECT_EQ(got.load(), -1);
    first.reset();
    waiter.join();
    EXPECT_EQ(got.load(), 1);
  }
  {
    // A background holder refuses a second background run at once.
    ReportBusyGuard background(true);
    ASSERT_TRUE(background.held());
    EXPECT_EQ(other_thread(true), 0);
  }
  // The holder went out of scope with its block, so a background run gets the guard again.
  EXPECT_EQ(other_thread(true), 1);
}

TEST(AlertReportValues, TokensAndDurations) {
  // Tokens are found regardless of case, and an unknown one gives -1.
  EXPECT_EQ(FindSummaryToken("var_alert_DOWNTIME"), 5);
  EXPECT_EQ(FindSummaryToken("Var_Alert_Nothing"), -1);
  EXPECT_EQ(FormatDuration(3725), "1 hours 2 minutes 5 seconds");
  EXPECT_EQ(FormatDuration(60), "1 minutes ");
  EXPECT_EQ(FormatDuration(0), "0");

  AlertReportSettings settings{};
  AlertReportRun run;
  run.settings = &settings;
  char status[64];
  // An unknown token and a known one with nothing behind it are told apart by the status text.
  // With no time counted the percentage is "0", so the empty totals are not divided.
  EXPECT_STREQ(GetSummaryValue(&run, "Var_Alert_Nothing", 0, 0, "", status), "");
  EXPECT_STREQ(status, "TOKEN WAS UNKNOWN");
  EXPECT_STREQ(GetSummaryValue(&run, "Var_Alert_Downtime_in_Percent", 0, 0, "", status), "0");
  EXPECT_STREQ(GetSummaryValue(&run, "Var_Alert_Event_Date", 0, 0, "", status), "");
  EXPECT_STREQ(GetSummaryValue(&run, "Var_Alert_Event_Type", 0, 0, "", status), "");
  EXPECT_STREQ(status, "TOKEN RETRIEVAL ERROR");
  // The background variant reports an unknown token as "BAD", unlike the function above.
  EXPECT_STREQ(GetSummaryValueBackground(&run, "Var_Alert_Nothing", 0, 0, "", status), "");
  EXPECT_STREQ(status, "BAD");
  run.devices.push_back({"db.example.com", 1, "Database", "TCP", 0, "Testing the port"});
  // State 1 is worded by the callback itself: the description is "Down / Verifying", not the
  // device's own text "Testing the port". A change time of 0 reads as "n/a".
  EXPECT_STREQ(GetSummaryValueBackground(&run, "Var_Alert_Status", 0, 0, "", status), "INDETERMINATE");
  EXPECT_STREQ(GetSummaryValueBackground(&run, "Var_Alert_Status_Description", 0, 0, "", status),
               "Down / Verifying");
  EXPECT_STREQ(GetSummaryValueBackground(&run, "Var_Alert_Last_Changed", 0, 0, "", status), "n/a");
  // Row 1 lies behind the only device, so the value is empty and the status tells of the failure.
  EXPECT_STREQ(GetSummaryValueBackground(&run, "Var_Alert_Status", 1, 0, "", status), "");
  EXPECT_STREQ(status, "TOKEN RETRIEVAL ERROR");
  // A report saved to a local file lists nothing for delivery.
  EXPECT_EQ(FileActions(&run, 1, "report.htm"), 1);
  EXPECT_TRUE(run.delivery.empty());
}

}  // namespace
