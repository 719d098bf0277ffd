// Counting on the session's worker gives the tables of counting on one
// thread: a few thousand varied combined-log hits (visits that open and
// expire, search referrers, failed hits, forms, uploads, downloads, ads,
// .nsf database pages, agents, intranet and company-file clients, days and
// midnights) are counted both ways and every section table, the visitors
// and the summary are compared item by item; likewise the sections turned on
// by agent- and referrer-log records in the middle of a run, and a whole
// session run through RIR_PeekReport.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common_parsing_functions.h"
#include "analysis_settings.h"
#include "analysis_tables_report.h"
#include "company_names.h"
#include "filter_eval.h"
#include "folders.h"
#include "format_parsers.h"
#include "hit_pipeline.h"
#include "spin_wait.h"
#include "per_hit_analysis.h"
#include "quillan_profile.h"
#include "record_blocks.h"
#include "report_language_paths.h"
#include "report_sections.h"
#include "report_session.h"
#include "thread_heap.h"
#include "top_lists.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

// This is the first second of the seven-day window that both ways of counting use. MakeLog starts
// 18 hours into it and steps at most 129 seconds a hit, so even 4000 hits span under six days and
// stay inside the window.
constexpr uint32_t kMidnight = 1704067200;  // 2024-01-01 00:00:00 UTC, a Monday
constexpr uint32_t kMaxTopCount = 40;       // small, so that top lists evict

// ---- The log

struct LogHit {
  // The whole combined-log line with its newline, ready for the record parser or for joining into
  // a log file.
  std::string line;
  std::string domain;  // what the host look-up would have found; empty: numeric
  // Index into the fixture's server list: 0 is alpha, 1 is beta.
  WORD server = 0;
};

// A fixed pseudo-random sequence, the same on every run.
struct Dice {
  // MakeLog overwrites this with its seed, so the same seed gives the same draws.
  uint32_t state = 12345;
  // Gives a number from 0 to n - 1; n must not be zero. The low eight bits are shifted out because
  // they repeat with short periods in a generator of this kind. With state 7 the next state is
  // 3429651764, and dice(130) gives 13397077 % 130 = 57.
  uint32_t operator()(uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  }
};

// Writes the time in the log's own form, such as 01/Jan/2024:18:00:00 +0000. The offset is fixed
// text, so the fields must come from gmtime_s and not from local time.
std::string When(time_t t) {
  struct tm tm;
  gmtime_s(&tm, &t);
  char text[64];
  strftime(text, sizeof text, "%d/%b/%Y:%H:%M:%S +0000", &tm);
  return text;
}

// The parts of a hit that stay the same for one visitor. The domain is left empty for numeric
// hosts, and a user of "-" means that no name was logged.
struct Client {
  std::string host, domain, agent, user = "-";
};

// Builds client i from remainders alone, so it needs no dice. Hosts go by i % 8 and agents by i %
// 7; as 7 and 8 share no factor, the 400 clients cover all 56 pairs of host kind and agent.
Client MakeClient(int i) {
  static const char* const kAgents[] = {
      "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)",
      "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)",
      "Mozilla/4.08 [en] (Win98; I ;Nav)",
      "Mozilla/3.01 (Win95; I)",
      "ExampleBot/1.0 (+http://bot.example/crawler.html)",
      "Lynx/2.8.3rel.1 libwww-FM/2.14",
      "-",
  };
  Client c;
  std::string n = std::to_string(i);
  switch (i % 8) {
    // The third number rises after 250 clients, which keeps the addresses apart: client 256 is
    // 198.51.101.6.
    case 0: c.host = "198.51." + std::to_string(100 + i / 250) + "." + std::to_string(i % 250); break;
    case 1: c.host = "pc" + n + ".example.de", c.domain = "example.de"; break;
    case 2: c.host = "host" + n + ".example.co.uk", c.domain = "example.co.uk"; break;
    case 3: c.host = "www" + n + ".shop.example.com", c.domain = "example.com"; break;
    case 4: c.host = "192.0.2." + std::to_string(i % 250); break;  // the intranet subnet
    case 5: c.host = "ws" + n + ".example.net", c.domain = "example.net"; break;  // company file
    case 6: c.host = "dial" + n + ".example.org", c.domain = "example.org"; break;  // company file
    // The fifty clients that land here share one host name and differ in agent and, for a few, in
    // user.
    default: c.host = "lab.acme.example", c.domain = "lab.acme.example"; break;  // intranet name
  }
  c.agent = kAgents[i % 7];
  // Every eleventh client logs in: client 11 as alice, client 22 as bob.
  if (i % 11 == 0) c.user = i % 2 ? "alice" : "bob";
  return c;
}

// Hits from Monday evening over three midnights: a few busy clients keep
// their visits going, many others come once or after their visit expired.
std::vector<LogHit> MakeLog(int count, uint32_t seed) {
  static const char* const kWords[] = {"new", "york", "hotel", "cheap", "flights", "rome",
                                       "pizza", "recipe", "garden", "tools", "weather", "maps"};
  // Every choice below comes from this one sequence, so adding, dropping or moving a draw changes
  // the hits that follow it.
  Dice dice;
  dice.state = seed;
  std::vector<Client> clients;
  for (int i = 0; i < 400; ++i) clients.push_back(MakeClient(i));
  std::vector<LogHit> log;
  time_t t = kMidnight + 18 * 3600;
  for (int i = 0; i < count; ++i) {
    // The step is 0 to 129 seconds, so times never run backwards but two hits may share a second.
    // At about 64 seconds on average, 4000 hits take close to three days.
    t += dice(130);
    // Seven hits in ten go to the first 24 clients, each of which comes back after about 37
    // minutes on average. The other 376 share the rest and return after most of a day.
    const Client& c = clients[dice(10) < 7 ? dice(24) : 24 + dice(376)];
    // Drawn for each hit, even for the kinds that don't use it.
    uint32_t k = dice(150);
    std::string method = "GET", url, vhost = "-";
    int status = 200;
    // The width of each range below is its share of the hits in percent: kind < 40 takes 40, the
    // next branch 6.
    uint32_t kind = dice(100);
    if (kind < 40) {
      url = "/docs/page" + std::to_string(k) + ".html";
      // One in eight of these pages is answered as not modified, and such a hit gets zero bytes
      // further down.
      if (dice(8) == 0) status = 304;
    } else if (kind < 46) {
      url = dice(2) ? "/" : "/index.html";
    } else if (kind < 52) {
      // As 20 is even, a tool's number keeps the parity of k, so each number has one extension: k
      // = 37 gives tool17.zip, k = 38 gives tool18.exe.
      url = "/files/tool" + std::to_string(k % 20) + (k % 2 ? ".zip" : ".exe");
    } else if (kind < 57) {
      url = "/cgi/find.pl?q=" + std::to_string(k);
    } else if (kind < 60) {
      method = "POST", url = "/cgi/order.pl";
      // One form in five fails, so the same URL is logged both with success and with a server
      // error.
      if (dice(5) == 0) status = 500;
    } else if (kind < 62) {
      method = "PUT", url = "/upload/file" + std::to_string(k % 10) + ".txt", status = 201;
    } else if (kind < 66) {
      url = "/img/pic" + std::to_string(k % 30) + ".gif";
    } else if (kind < 69) {
      // These names carry words listed in ADVIEWS.TXT; change the two together, or the ad sections
      // may stay empty and fail the coverage check.
      url = dice(2) ? "/ads/banner-top.gif" : "/ads/clickad.cgi?spring";
    } else if (kind < 73) {
      url = "/missing/" + std::to_string(k) + ".html", status = 404;
    } else if (kind < 75) {
      // Statuses run from 500 to 503.
      url = "/cgi/broken.pl", status = 500 + static_cast<int>(dice(4));
    } else if (kind < 77) {
      // Statuses run from 400 to 403, which leaves 404 to the missing pages above.
      url = "/private/x.html", status = 400 + static_cast<int>(dice(4));
    } else if (kind < 78) {
      url = "/odd.html", status = 405;
    } else if (kind < 81) {
      // Their extension is built apart from the page name.
      static const char* const kDatabasePages[] = {"/apps/mail.nsf/inbox?OpenView", "/apps/mail.nsf/doc1?OpenDocument",
                                                   "/apps/names.nsf", "/apps/mail.nsf/logo.gif?OpenElement"};
      url = kDatabasePages[dice(4)];
    } else if (kind < 84) {
      url = "/dir" + std::to_string(k % 12) + "/";
    } else if (kind < 86) {
      // A query of 300 equal letters gives a very long URL; k % 26 picks the letter, so up to 26
      // different ones occur.
      url = "/search/results.html?" + std::string(300, static_cast<char>('a' + k % 26));
    } else if (kind < 89) {
      method = "HEAD", url = "/docs/page" + std::to_string(k) + ".html";
    } else {
      // The remaining 11 percent name a virtual host and ask for the first 40 pages, which plain
      // GET hits also reach.
      vhost = "www.example.com", url = "/docs/page" + std::to_string(k % 40) + ".html";
    }
    std::string referrer = "-";
    uint32_t from = dice(10);
    if (from < 3)
      referrer = std::string("http://www.finder.example/search?q=") + kWords[dice(12)] + "+" + kWords[dice(12)];
    else if (from < 5)
      referrer = "http://other" + std::to_string(dice(5)) + ".example/links.html";
    else if (from < 6)
      referrer = "http://www.example.com:8080/x?0123456789012345678901234567890123456789";
    // A line with a virtual host gets no user name, so the second and third fields are never both
    // filled.
    std::string user = vhost == "-" ? c.user : "-";
    int bytes = status == 304 ? 0 : static_cast<int>(dice(20000));
    LogHit hit;
    // The fields are host, virtual host, user, time, request, status, bytes, referrer and agent.
    // Count expects the parser to accept each line, so their order and quoting matter.
    hit.line = c.host + " " + vhost + " " + user + " [" + When(t) + "] \"" + method + " " +
               url + " HTTP/1.0\" " + std::to_string(status) + " " + std::to_string(bytes) + " \"" + referrer +
               "\" \"" + c.agent + "\"\n";
    hit.domain = c.domain;
    // Every third hit, starting with the first, goes to server 1.
    hit.server = static_cast<WORD>(i % 3 == 0);
    log.push_back(hit);
  }
  return log;
}

// ---- The program folder's files

void WriteText(const std::string& path, const std::string& text) {
  // The bytes are written as given, so callers supply their own line ends. CREATE_ALWAYS replaces
  // an earlier file, which lets the session test write its template once per pass.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// Writes the settings and lists that the made-up clients and URLs are matched against, so it has
// to run before any settings are loaded. It returns void because ASSERT_EQ leaves the function
// with a plain return.
void WriteAnalysisFiles(const vxtest::TempFolder& program) {
  // CreateFileA makes no folders, so this one must exist before the ini file goes into it.
  CreateDirectoryA(program.file("vxm_log").c_str(), nullptr);
  WriteText(program.file("vxm_log\\vxm_log.ini"),
            "[Defaults]\r\nMaxTopCount=" + std::to_string(kMaxTopCount) + "\r\nCachedTime=1800\r\n");
  WriteText(program.file("vexlane.ini"), "[Language]\r\nCountry=US\r\n");
  WriteText(program.file("keywords.ini"),
            "[SearchEngines]\r\nEngine1=Finder\r\n[Finder]\r\nID1=finder.example\r\nKeywordIndicator1=q=\r\n");
  // The subnet covers the clients with i % 8 == 4 and the name those with i % 8 == 7.
  WriteText(program.file("VXINTRA.TXT"),
            "Head Office,Acme Tools,Springfield,IL,US,192.0.2.0/24\r\n"
            "Lab,Acme Labs,Boston,MA,US,lab.acme.example\r\n");
  WriteText(program.file("ADVIEWS.TXT"), "\"banner top\" \"clickad\" \"Spring sale\"\r\n");
  std::string companies =
      "example.net,Example Networks,Austin,TX,US\r\n"
      "example.org,Example Org,Toronto,ON,CA\r\n";
  // The company text is passed by address and converted before it is written. A failure leaves
  // this function with COMPANY.SML unwritten, but does not end the calling test.
  ASSERT_EQ(RaiseCompanyBytes(&companies), 1);
  WriteText(program.file("COMPANY.SML"), companies);
}

// ---- Tables as text, to compare

const char* SectionName(int section) { return section < 0 ? "visitors" : ReportSectionList[section].Name; }

// Appends the values as name[1,2,3]; a count of zero prints empty brackets, so the item still
// shows that the list was there.
template <class T>
void List(std::ostringstream& o, const char* name, const T* values, size_t count) {
  o << ' ' << name << '[';
  for (size_t i = 0; i < count; ++i) o << (i ? "," : "") << values[i];
  o << ']';
}

// vxTopNames is untyped and what it points to depends on the section, so each case must cast to
// the type its section stores. Section -1 stands for the visitors. Sections without a case of
// their own are compared by the number of details alone.
void DumpDetails(std::ostringstream& o, int section, const NameTable* item) {
  if (!item->vxTopNames) return;
  uint32_t n = item->vxTopNamesCount;
  switch (section) {
    case SECTION_TopCountries:
    case SECTION_TopServerErrors:
    case SECTION_TopClientErrors:
    case SECTION_Top404Errors:
      List(o, "servers", static_cast<const uint32_t*>(item->vxTopNames), n);
      return;
    case SECTION_TopBandwidth:
      List(o, "bytes", static_cast<const double*>(item->vxTopNames), n);
      return;
    case SECTION_TopSearchEngines:
    case SECTION_TopSearchKeywords:
    case SECTION_TopSearchKeyPhrases:
    case SECTION_TopSearchPhraseEngines: {
      // Here the details are an array of pointers, and null slots are passed over.
      auto* const* details = static_cast<SearchDetail* const*>(item->vxTopNames);
      o << " terms[";
      for (uint32_t i = 0; i < n; ++i)
        if (details[i]) o << details[i]->Text << ':' << details[i]->Hits << ':' << details[i]->Sessions << ';';
      o << ']';
      return;
    }
    case -1: {
      // A visitor has an array of lists. The one at VISITOR_PATH_ENTRY is printed by its path
      // steps when it has them, the others by item numbers. The index is printed even for an empty
      // list, so a list in the wrong place shows up as a difference.
      auto* entries = static_cast<const TopNameTable*>(item->vxTopNames);
      for (uint32_t i = 0; i < n; ++i) {
        o << " e" << i;
        if (i == VISITOR_PATH_ENTRY && entries[i].pathSteps)
          List(o, "", entries[i].pathSteps, entries[i].count);
        else if (entries[i].itemNumbers)
          List(o, "", entries[i].itemNumbers, entries[i].count);
      }
      return;
    }
    default:
      o << " details:" << n;
  }
}

// Writes one head line and then a line for each item in sorted order. The head also shows the ends
// of the linked lists and the deletion state, so two tables with equal totals but a different
// history still differ.
void DumpTable(std::vector<std::string>& out, int section, SummaryTable* table) {
  std::ostringstream head;
  head << SectionName(section) << " count=" << table->vxCount << " top=" << table->TopCount
       << " deleted=" << table->DeleteCount << " deleteHead=" << table->DeleteListHead
       << " dates=" << table->DateListHead << ".." << table->DateListTail << " tops=" << table->TopTableListHead
       << ".." << table->TopTableListTail;
  // The head goes out before the empty-table return, because TableHead and the tests' count=0
  // checks need it for empty tables too.
  out.push_back(head.str());
  if (!table->vxCount) return;
  // The loop reads SortIndex, so the index is brought up to date first.
  UpdateSortIndex(table);
  for (uint32_t position = 0; position < table->vxCount; ++position) {
    // The item's number is printed beside its place in the order, so the test also notices items
    // that were added in another order.
    uint32_t number = table->SortIndex[position];
    const NameTable* item = table->ItemArray[number];
    std::ostringstream o;
    o << SectionName(section) << " #" << number << " \"" << (item->vxString ? item->vxString : "(null)") << "\""
      << " hits=" << item->vxTotalByHits << " users=" << item->vxTotalByUsers
      << " noncached=" << item->vxNonCachedTotalByHits << " bytes=" << item->vxTotalBytes
      << " pages=" << item->vxTimeOnPages << "/" << item->vxTimeOnPagesCount << " last=" << item->vxLastDateTime
      << " lastPage=" << item->vxLastPageWasForm << ":" << item->vxLastPageTime << ":" << item->vxLastPageEntryItem
      << " flags=" << item->vxOverflow << item->vxTopFlag << item->vxDeleted << item->vxBanned
      << " links=" << item->vxPrevLink << "," << item->vxNextLink << " original=" << item->vxOriginalIndex;
    List(o, "ih", item->vxIntervalHits, INTERVAL_SLOTS);
    List(o, "iu", item->vxIntervalUsers, INTERVAL_SLOTS);
    DumpDetails(o, section, item);
    out.push_back(o.str());
  }
}

std::vector<std::string> Dump(AnalysisTables* tables) {
  std::vector<std::string> out;
  // The common part of the summary is compared as raw 32-bit words, eight to a line, labelled with
  // the byte offset: the second line is summary+32. This covers its fields without naming them,
  // whatever their types.
  const auto* words = reinterpret_cast<const uint32_t*>(&tables->Template);
  for (size_t at = 0; at < TEMPLATE_TABLE_COMMON_BYTES / 4; at += 8) {
    std::ostringstream o;
    o << "summary+" << at * 4 << ':';
    for (size_t i = at; i < at + 8 && i < TEMPLATE_TABLE_COMMON_BYTES / 4; ++i) o << ' ' << words[i];
    out.push_back(o.str());
  }
  std::ostringstream flags;
  flags << "format=" << tables->LogFormatCode << " selected/empty=";
  // These flags live in a global list and not in the tables, so a dump has to be taken before the
  // next run resets them.
  for (const ReportSection& s : ReportSectionList) flags << s.Selected << s.Empty;
  out.push_back(flags.str());
  for (int section = 0; section < REPORT_SECTION_COUNT; ++section)
    DumpTable(out, section, &tables->Template.TopTablesPtr[section]);
  DumpTable(out, -1, tables->Template.TopUsersPtr);
  return out;
}

// Stops at the first differing line, since one miscounted hit can change many later ones. The
// lengths are compared once the shared part agrees, so a dump that merely ends early is caught
// too.
void ExpectSame(const std::vector<std::string>& oneThread, const std::vector<std::string>& pipelined) {
  // Count returns an empty dump when the tables fail to load; without this check two failed runs
  // would pass as equal.
  ASSERT_FALSE(oneThread.empty());
  for (size_t i = 0; i < oneThread.size() && i < pipelined.size(); ++i) {
    if (oneThread[i] != pipelined[i]) {
      ADD_FAILURE() << "first difference, line " << i << "\none thread: " << oneThread[i]
                    << "\npipelined:  " << pipelined[i];
      return;
    }
  }
  EXPECT_EQ(oneThread.size(), pipelined.size());
}

// ---- Counting the log both ways

void SelectAllSections() {
  // The section list is global and counting changes it, so each run has to start from this same
  // state.
  for (ReportSection& s : ReportSectionList) {
    s.Selected = 1;
    s.Empty = 1;
  }
  ReportSectionList[SECTION_ObsoleteTopPaths].Selected = 0;
}

// The program folder and its files are shared by the suite, while each test gets its own server
// list. Count does the work: it loads fresh tables, feeds the log to them and returns them as
// text.
class HitPipelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The C library takes up a changed TZ when _tzset is called, so the two belong together.
    _putenv("TZ=UTC0");
    _tzset();
    program_ = new vxtest::TempFolder;
    Engine_SetProgramFolder(program_->path());
    ReportFiles_SetProgramFolder(program_->path());
    enginetest::CopyReportLanguage(*program_);
    WriteAnalysisFiles(*program_);
  }
  static void TearDownTestSuite() { delete program_; }

  void SetUp() override {
    // The context keeps a pointer into top_, so top_ must not be changed while the context is in
    // use.
    top_ = program_->path() + "\\";
    context_.topFolder = top_.c_str();
    servers_ = ServerList_New();
    // The order of the two calls gives the indexes that LogHit::server uses.
    ServerList_AddServer(servers_, "alpha", "a.log", "", "");
    ServerList_AddServer(servers_, "beta", "b.log", "", "");
    context_.servers = servers_;
  }
  void TearDown() override { ServerList_Free(servers_); }

  // Counts the log into fresh tables, on one thread or with the worker;
  // `prepare` sets the section selection, `shape` may change a record.
  std::vector<std::string> Count(const std::vector<LogHit>& log, bool pipelined, const std::function<void()>& prepare,
                                 const std::function<void(size_t, RirRecord*)>& shape = nullptr) {
    // Sections are selected before the settings are loaded, for both ways of counting alike.
    prepare();
    AnalysisSettingsSource source;
    source.topFolder = top_.c_str();
    source.start = kMidnight;
    // The end is the last second of the seventh day.
    source.end = kMidnight + 7 * 86400 - 1;
    HGLOBAL handle = nullptr;
    AnalysisTables* tables = nullptr;
    EXPECT_EQ(LoadAnalysisSettingsFrom(source, 1, &handle, &tables), 1);
    if (!tables) return {};
    HitPipeline* pipeline = nullptr;
    if (pipelined) {
      // The thread heap is begun before the worker starts and ended after it stops, so it spans
      // the worker's whole life. The run on one thread does without it.
      ThreadHeap_Begin();
      pipeline = HitPipeline_Start();
      EXPECT_NE(pipeline, nullptr);
    }
    for (size_t i = 0; i < log.size(); ++i) {
      RirRecord record{};
      const std::string& line = log[i].line;
      EXPECT_EQ(RirRecord_InitFromLine(&record, line.data(), static_cast<DWORD>(line.size())), 1);
      // Starts at -1 so that the check for 0 proves the parser has set it.
      int bad = -1;
      ParseCommonLine(&record, &bad);
      EXPECT_EQ(bad, 0) << line;
      record.dwFromReader = 1;
      record.wServerIndex = log[i].server;
      // For numeric hosts szDomain stays as the parser left it.
      if (!log[i].domain.empty()) strcpy(record.szDomain, log[i].domain.c_str());
      // The record is shaped after parsing, so a test can override what the parser set.
      if (shape) shape(i, &record);
      // A null pipeline makes the same call count on this thread, so both ways share all the other
      // steps.
      EXPECT_EQ(AnalyzeHitOn(context_, tables, &record, pipeline), 1) << line;
      // With the worker, the line went with the hit and a spent one came back.
      LineBuffer_Give(record.lpBuffer);
    }
    if (pipelined) {
      // Hits may still be with the worker when the loop ends. Settling and stopping come before
      // FinishAnalysis, so that the tables are finished and read with no worker running.
      EXPECT_TRUE(HitPipeline_Settle(pipeline));
      HitPipeline_Stop(pipeline);
      ThreadHeap_End();
    }
    FinishAnalysis(tables);
    // The dump holds text of its own and stays valid after the tables are released.
    std::vector<std::string> dump = Dump(tables);
    ReleaseAnalysisTables(&handle, &tables);
    return dump;
  }

  static vxtest::TempFolder* program_;
  std::string top_;
  HitContext context_;
  ServerList* servers_ = nullptr;
};
vxtest::TempFolder* HitPipelineTest::program_ = nullptr;

// The line of a table's head in a dump.
const std::string* TableHead(const std::vector<std::string>& dump, const char* name) {
  // Including " count=" keeps a name from matching a longer one that starts with it, and passes
  // over the item lines, which go on with a number.
  std::string prefix = std::string(name) + " count=";
  for (const std::string& line : dump)
    if (line.compare(0, prefix.size(), prefix) == 0) return &line;
  return nullptr;
}

TEST_F(HitPipelineTest, TheWorkerCountsEverySectionAsOneThreadDoes) {
  // The log is built once and handed to both runs, so any difference comes from the counting.
  std::vector<LogHit> log = MakeLog(4000, 7);
  std::vector<std::string> oneThread = Count(log, false, SelectAllSections);
  std::vector<std::string> pipelined = Count(log, true, SelectAllSections);
  ExpectSame(oneThread, pipelined);

  // The log reaches every section that either thread counts.
  for (int section = 0; section < REPORT_SECTION_COUNT; ++section) {
    // These five are left out of the check that a table has items.
    if (section == SECTION_ObsoleteTopPaths || section == SECTION_GeneralStats ||
        section == SECTION_TechnicalStats || section == SECTION_ActivityStats || section == SECTION_TopBottom)
      continue;
    const std::string* head = TableHead(oneThread, SectionName(section));
    ASSERT_NE(head, nullptr) << SectionName(section);
    EXPECT_EQ(head->find(" count=0 "), std::string::npos) << *head;
  }
  // Companies overflow their top list, so items were moved out on the worker.
  const std::string* companies = TableHead(oneThread, "TopCompanies");
  ASSERT_NE(companies, nullptr);
  // A full top list of this section shows one less than MaxTopCount, so with 40 the head reads "
  // top=39 ". The spaces keep longer numbers from matching.
  EXPECT_NE(companies->find(" top=" + std::to_string(kMaxTopCount - 1) + " "), std::string::npos) << *companies;
}

// Agent- and referrer-log records turn their sections on in the middle of
// the run: hits handed to the worker before stay uncounted there.
TEST_F(HitPipelineTest, SectionsTurnedOnInTheMiddleCountOnlyLaterHits) {
  std::vector<LogHit> log = MakeLog(3000, 99);
  auto prepare = [] {
    SelectAllSections();
    for (int section : {SECTION_TopBrowsers, SECTION_TopPlatforms, SECTION_TopSpiders, SECTION_TopNetscape,
                        SECTION_TopExplorer, SECTION_TopReferers, SECTION_TopReferingSites})
      ReportSectionList[section].Selected = 0;
  };
  auto shape = [](size_t i, RirRecord* record) {
    // Two records, at indexes 1200 and 2100, carry another log format and the rest have 1. That
    // leaves plenty of hits before, between and after the two switches.
    record->wLogFormat = i == 1200 ? 8 : i == 2100 ? 7 : 1;
  };
  std::vector<std::string> oneThread = Count(log, false, prepare, shape);
  std::vector<std::string> pipelined = Count(log, true, prepare, shape);
  ExpectSame(oneThread, pipelined);
  const std::string* browsers = TableHead(oneThread, "TopBrowsers");
  const std::string* referrers = TableHead(oneThread, "TopReferers");
  ASSERT_TRUE(browsers && referrers);
  // Both sections were deselected in prepare, so a count above zero shows that the special records
  // turned them on.
  EXPECT_EQ(browsers->find(" count=0 "), std::string::npos) << *browsers;
  EXPECT_EQ(referrers->find(" count=0 "), std::string::npos) << *referrers;
}

// ---- A whole session

ReportSession* g_session = nullptr;
// The queue's dispatch is a plain function pointer with no room for test state, so the original
// and the flag are kept in globals.
int (*g_dispatch)(void*, RirRecord*) = nullptr;
bool g_sawPipeline = false;

// The session's own dispatch, noting that its worker ran.
int WatchPipeline(void* context, RirRecord* record) {
  // The session's dispatch runs first, as this very call may start the worker. The look has to
  // happen during the run, because the pipeline pointer is null again once the run is done.
  int answer = g_dispatch(context, record);
  if (g_session->pipeline) g_sawPipeline = true;
  return answer;
}

// The dispatch of an analysis session counting on its own thread.
int CountOnOneThread(void* context, RirRecord* record) {
  // Mirrors the session's dispatch without a worker: a record that the filters reject is answered
  // with 1, since skipping is no failure, and 0 is left for a hit that could not be counted.
  auto* session = static_cast<ReportSession*>(context);
  if (!HitPassesFilters(session->profile->lpFilters, record)) return 1;
  return AnalyzeSessionHit(session, record) ? 1 : 0;
}

TEST(HitPipelineSession, APeekedRunEndsWithTheCountsOfOneThread) {
  enginetest::ProgramFolder program;
  enginetest::CopyReportLanguage(program);
  WriteAnalysisFiles(program);
  ASSERT_EQ(program.Register(enginetest::Pump, enginetest::IgnoreError), 0);

  std::string text;
  // The session reads plain text, so the look-up domains and server numbers of the hits are not
  // used here.
  for (const LogHit& hit : MakeLog(1500, 4242)) text += hit.line;
  std::string logPath = program.file("access.log");
  WriteText(logPath, text);
  std::string sections;
  // Each section gets a row tag such as %%TopBrowsersRow[10]%%. This is no printf format, so both
  // percent signs reach the file.
  for (const ReportSection& s : ReportSectionList) sections += std::string("%%") + s.Name + "Row[10]%%\r\n";

  std::vector<std::string> dumps[2];
  // The run on one thread comes first and fills dumps[0], the side ExpectSame calls one thread.
  for (int pipelined : {0, 1}) {
    AnalysisProfile* profile = AnalysisProfile_New();
    ServerList_AddServer(&profile->Servers, "", logPath.c_str(), "", "");
    FileInfo_AddServerList(nullptr, "prof", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
    std::string templ = program.file("work.tpl");  // selects every section
    WriteText(templ, sections);
    WORD status = 0;
    ReportSession* s = RIR_Cre8Report(nullptr, profile, "prof.wlp", "Test", "", 76, 0, kMidnight,
                                      kMidnight + 7 * 86400 - 1, REPORT_KIND_ANALYSIS, 0, nullptr, nullptr,
                                      "Test", 0, 0, 0, &status);
    ASSERT_NE(s, nullptr) << status;
    ASSERT_NE(s->tables, nullptr);
    // The selection is read after the session is made and before the first peek, so counting
    // starts with it in force.
    LoadSectionSelection(templ.c_str());
    EXPECT_EQ(ReportSectionList[SECTION_TopSearchKeyPhrases].Selected, 1u);
    g_session = s;
    g_sawPipeline = false;
    // The original is saved before it is replaced, as WatchPipeline calls through it. Both must
    // happen before the first peek.
    g_dispatch = s->queue.dispatch;
    s->queue.dispatch = pipelined ? WatchPipeline : CountOnOneThread;
    WORD answer = 0;
    // Each peek does part of the work. The limit makes a session that never finishes fail at the
    // next check instead of hanging the test.
    for (int call = 0; call < 100000 && (answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN; ++call) {
    }
    EXPECT_EQ(answer, REPORT_PEEK_DONE);
    EXPECT_EQ(ADT_GetReportRecCount(s), 1500u);
    // Runs take workers only with four processors to run on.
    EXPECT_EQ(g_sawPipeline, pipelined == 1 && ProcessorsFor(4));
    EXPECT_EQ(s->pipeline, nullptr);  // ended with the run
    // The tables are reached through the session, so they are dumped before it is closed.
    dumps[pipelined] = Dump(static_cast<AnalysisTables*>(s->tables));
    RIR_CloseReport(s, nullptr);
    RemoteADT_CloseReport(profile);
    AnalysisProfile_Free(profile);
  }
  ExpectSame(dumps[0], dumps[1]);
  const std::string* words = TableHead(dumps[0], "TopSearchEngines");
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->find(" count=0 "), std::string::npos) << *words;
}

}  // namespace
