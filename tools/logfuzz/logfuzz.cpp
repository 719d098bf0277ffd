// Fuzz driver for the engine's input: generated logs of every format the
// engine reads, mixed with damage of known kind and count, read by a report
// session and by the plain record reader, whose counts must agree; zip and
// gzip logs, whole and mutated; mutated profile, template, language and
// day files. With "--mode remote", remote log downloads from a web server
// that misbehaves (remote_fuzz.h) instead; with "--mode proxy", proxy logs
// through the proxy engine's exported reader (proxy_fuzz.h). Reports every lost or extra
// record, every crash and every hang, with the seed that makes it again. Not
// a test: run it by hand for a while (tools/logfuzz/run.sh) after changing
// input code.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common_parsing_functions.h"
#include "brisklane_db.h"
#include "folders.h"
#include "quillan.h"
#include "quillan_compressed.h"
#include "quillan_profile_file.h"
#include "quillan_report_files.h"
#include "proxy_fuzz.h"
#include "remote_fuzz.h"
#include "report_language.h"
#include "zip_writer.h"

namespace {

using Rng = std::mt19937_64;

// Totals of a run.
struct Totals {
  // Lines counts everything written, so it can exceed validLines plus junkLines: W3C header lines
  // and binary garbage go into it alone. In proxy mode main overwrites files, lines, junkLines and
  // records from the proxy totals after each case.
  uint64_t cases = 0, lines = 0, validLines = 0, junkLines = 0, files = 0, sessions = 0, records = 0, findings = 0;
};
Totals g_totals;
// The seed of the running case, not of the run: main sets it to the start seed plus the case
// index, and every FINDING line prints it.
uint64_t g_seed = 0;
// Tick count at the start of the case. This and g_inCase are atomic because the watchdog thread
// reads them while the main thread writes them.
std::atomic<DWORD> g_caseStarted{0};
std::atomic<bool> g_inCase{false};
// Longest time one case may take, two minutes unless --hang-ms changes it. It is set before the
// watchdog thread starts and not written afterwards.
DWORD g_hangMs = 120000;
std::string g_work;
unsigned g_errorsShown = 0;
bool g_trace = false;
bool g_remote = false;

// Prints and flushes at once, so the line is already out if a later step of the same case crashes
// or hangs the process.
void Finding(const char* kind, const std::string& detail) {
  ++g_totals.findings;
  printf("FINDING seed=%llu %s: %s\n", static_cast<unsigned long long>(g_seed), kind, detail.c_str());
  fflush(stdout);
}

void PrintTotals(const char* how) {
  printf("TOTALS %s cases=%llu files=%llu lines=%llu valid=%llu junk=%llu sessions=%llu records=%llu findings=%llu\n",
         how, static_cast<unsigned long long>(g_totals.cases), static_cast<unsigned long long>(g_totals.files),
         static_cast<unsigned long long>(g_totals.lines), static_cast<unsigned long long>(g_totals.validLines),
         static_cast<unsigned long long>(g_totals.junkLines), static_cast<unsigned long long>(g_totals.sessions),
         static_cast<unsigned long long>(g_totals.records), static_cast<unsigned long long>(g_totals.findings));
  fflush(stdout);
}

// Last-chance handler for exceptions nobody caught. It ends the process with code 4 instead of
// returning, so no system handling follows and the crash line is the last finding of the run.
// PrintTotals does the flushing.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* e) {
  printf("FINDING seed=%llu crash: exception %08lx at %p\n", static_cast<unsigned long long>(g_seed),
         e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress);
  ++g_totals.findings;
  PrintTotals("crashed");
  ExitProcess(4);
}

// Runs on its own thread and looks once a second, so a hang is reported up to about a second after
// the limit. The case cannot be stopped from outside, so the whole process ends with code 3.
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(1000);
    // The difference of two unsigned tick counts stays right when GetTickCount wraps to zero after
    // about 49.7 days.
    if (g_inCase.load() && GetTickCount() - g_caseStarted.load() > g_hangMs) {
      printf("FINDING seed=%llu hang: case ran over %lu ms%s%s\n", static_cast<unsigned long long>(g_seed), g_hangMs,
             g_remote ? ", " : "", g_remote ? RemoteFuzz_State().c_str() : "");
      ++g_totals.findings;
      PrintTotals("hung");
      ExitProcess(3);
    }
  }
}

// Empties the message queue of this thread without waiting. The engine gets it as a callback in
// RIR_Register, and RunSession calls it between peeks so that window messages are handled while a
// session works.
BOOL WINAPI Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return FALSE;
}

// Takes the place of the engine's error display: it counts the message and returns at once, so a
// run without a user does not stop at a box.
void WINAPI CountError(HWND, const char*, const char*, UINT, UINT, BOOL) { ++g_errorsShown; }

// Replaces an older file of the same name, which lets cases reuse fixed names. Sharing is refused,
// so the call fails while another handle to the file is still open. A short write counts as
// failure too.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(h);
  return ok && wrote == bytes.size();
}

// A file that is missing and a file that is empty both give an empty string; callers test for
// empty where that matters.
std::string ReadFileBytes(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// ---- log lines of every format -------------------------------------------

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// One made-up request, independent of format: MakeLog fills it and Line writes it in whichever
// format the log has.
struct Hit {
  time_t t;
  std::string host, url, agent, referrer;
  int status, bytes;
};

// Text beyond 4095 characters is cut off without notice, so long damage is appended to the log
// directly and not built here. Strings must be passed as c_str().
std::string Fmt(const char* f, ...) {
  char buf[4096];
  va_list a;
  va_start(a, f);
  vsnprintf(buf, sizeof buf, f, a);
  va_end(a);
  return buf;
}

// The values index kFormatNames, so both lists must keep the same order. kFormatCount must stay
// last, since the cases draw a format with rng() % kFormatCount.
enum Format {
  kCommon, kCombined, kIIS, kSpace, kTab, kKeyword, kReferrer, kAgent, kDatedReferrer, kDatedAgent, kW3C, kPipe,
  kTimeStamp, kFormatCount
};
const char* const kFormatNames[] = {"common", "combined", "iis", "space", "tab", "keyword", "referrer", "agent",
                                    "dated-referrer", "dated-agent", "w3c", "pipe", "timestamp"};
// Referrer and agent lines carry no date, so there is nothing a time window could select; LogCase
// skips the window check for them.
bool HasTime(int f) { return f != kReferrer && f != kAgent; }

// W3C field lists the generator writes; each holds date and time.
const char* const kW3CFields[] = {
    "date time c-ip cs-method cs-uri-stem sc-status",
    "date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip cs(User-Agent) sc-status sc-bytes",
    "time c-ip cs-method cs-uri-stem sc-status date",
    "date time c-ip cs-username s-sitename s-computername s-ip cs-method cs-uri-stem cs-uri-query sc-status "
    "sc-win32-status sc-bytes cs-bytes time-taken s-port cs-version cs(User-Agent) cs(Cookie) cs(Referer)",
};

// Gives the text of one column for a hit. A name not listed here, such as cs-username, time-taken
// or cs(Cookie), gives "-", so the line still has as many columns as its #Fields line names.
std::string W3CValue(const std::string& name, const Hit& h, const tm& u) {
  if (name == "date") return Fmt("%04d-%02d-%02d", u.tm_year + 1900, u.tm_mon + 1, u.tm_mday);
  if (name == "time") return Fmt("%02d:%02d:%02d", u.tm_hour, u.tm_min, u.tm_sec);
  if (name == "c-ip") return h.host;
  if (name == "cs-method") return "GET";
  if (name == "cs-uri-stem") return h.url;
  if (name == "cs-uri-query") return "id=5";
  if (name == "sc-status") return std::to_string(h.status);
  if (name == "sc-bytes" || name == "cs-bytes") return std::to_string(h.bytes);
  // Columns are separated by blanks, so the value uses plus signs. The agent of the hit contains
  // blanks and would shift every column behind it.
  if (name == "cs(User-Agent)") return "Mozilla/4.0+(compatible;+MSIE+5.0)";
  if (name == "cs(Referer)") return h.referrer;
  if (name == "s-computername") return "WEB1";
  if (name == "s-ip") return "10.1.1.1";
  if (name == "s-port") return "80";
  if (name == "cs-version") return "HTTP/1.1";
  return "-";
}

// Cuts at single blanks: "date time" gives "date" and "time". Two blanks in a row would give an
// empty piece, so the field lists must use one.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    size_t sp = s.find(' ', at);
    if (sp == std::string::npos) sp = s.size();
    out.push_back(s.substr(at, sp - at));
    at = sp + 1;
  }
  return out;
}

// Writes one complete line, line end included, for the given format. The clock digits are UTC;
// w3cList matters to kW3C alone and must be the list named by the last #Fields header in the log.
std::string Line(int format, const Hit& h, int w3cList) {
  tm u;
  gmtime_s(&u, &h.t);
  switch (format) {
    case kCommon:
      return Fmt("%s - - [%02d/%s/%04d:%02d:%02d:%02d +0000] \"GET %s HTTP/1.0\" %d %d\n", h.host.c_str(), u.tm_mday,
                 kMonths[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec, h.url.c_str(), h.status, h.bytes);
    // The digits are UTC but the offset says -0500, so with the offset applied the line names a
    // moment five hours after h.t. LogCase therefore builds its windows from the times the reader
    // returned, not from the generated ones.
    case kCombined:
      return Fmt("%s - bob [%02d/%s/%04d:%02d:%02d:%02d -0500] \"GET %s HTTP/1.1\" %d %d \"%s\" \"%s\"\n",
                 h.host.c_str(), u.tm_mday, kMonths[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec,
                 h.url.c_str(), h.status, h.bytes, h.referrer.c_str(), h.agent.c_str());
    // tm_year counts from 1900, so 2024 is 124 and % 100 writes it as 24; tm_mon counts from 0,
    // hence the + 1.
    case kIIS:
      return Fmt("%s, -, %d/%d/%02d, %02d:%02d:%02d, W3SVC1, WEB1, 10.0.0.2, 40, 300, %d, %d, 0, GET, %s, -,\r\n",
                 h.host.c_str(), u.tm_mon + 1, u.tm_mday, u.tm_year % 100, u.tm_hour, u.tm_min, u.tm_sec, h.bytes,
                 h.status, h.url.c_str());
    case kSpace:
      return Fmt("%s %s %02d %02d:%02d:%02d %04d WWW1 %s GET %s HTTP/1.0\r\n", kDays[u.tm_wday], kMonths[u.tm_mon],
                 u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec, u.tm_year + 1900, h.host.c_str(), h.url.c_str());
    case kTab:
      return Fmt("%d/%d/%02d %02d:%02d:%02d\t%s\tWWW1\tx\t-\tGET\t%s\t%s\ty\t%s\t%d\t%d\tcomment\r\n", u.tm_mon + 1,
                 u.tm_mday, u.tm_year % 100, u.tm_hour, u.tm_min, u.tm_sec, h.host.c_str(), h.url.c_str(),
                 h.referrer.c_str(), "Mozilla/4.0", h.status, h.bytes);
    case kKeyword:
      return Fmt("log {start %lld}{host %s}{method GET}{url %s}{status %d}{bytes %d}\n", static_cast<long long>(h.t),
                 h.host.c_str(), h.url.c_str(), h.status, h.bytes);
    case kReferrer: return h.referrer + " -> " + h.url + "\n";
    case kAgent: return h.agent + "\n";
    case kDatedReferrer:
      return Fmt("[%02d/%s/%04d:%02d:%02d:%02d +0000] \"%s\"\n", u.tm_mday, kMonths[u.tm_mon], u.tm_year + 1900,
                 u.tm_hour, u.tm_min, u.tm_sec, h.referrer.c_str());
    case kDatedAgent:
      return Fmt("[%02d/%s/%04d:%02d:%02d:%02d +0000] \"%s\"\n", u.tm_mday, kMonths[u.tm_mon], u.tm_year + 1900,
                 u.tm_hour, u.tm_min, u.tm_sec, h.agent.c_str());
    // Builds the columns in the order of the chosen field list. The blank goes before each value
    // but the first, so the line has no leading or trailing blank.
    case kW3C: {
      std::string out;
      for (const std::string& name : Split(kW3CFields[w3cList])) out += (out.empty() ? "" : " ") + W3CValue(name, h, u);
      return out + "\r\n";
    }
    // The time is packed without separators: 2024-01-01 10:00:00 becomes 240101-100000.
    case kPipe:
      return Fmt("%02d%02d%02d-%02d%02d%02d|%s|GET %s|n|%d|bob|%d|-|%s|%s\r\n", u.tm_year % 100, u.tm_mon + 1,
                 u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec, h.host.c_str(), h.url.c_str(), h.status, h.bytes,
                 h.referrer.c_str(), h.agent.c_str());
    // The three digits after the point come from the byte count, so 12345 bytes gives .345; the
    // whole seconds are still those of the hit.
    case kTimeStamp:
      return Fmt("%lld.%03d    180 %s TCP_MISS/%d %d GET http://host1%s - DIRECT/x text/html\n",
                 static_cast<long long>(h.t), static_cast<int>(h.bytes % 1000), h.host.c_str(), h.status, h.bytes,
                 h.url.c_str());
  }
  return "\n";
}

// Writes the directives in front of W3C lines. #Fields is always there and always last; the others
// are drawn, except that the first header of a log always has #Version. The number of lines thus
// varies, and MakeLog counts the line feeds.
std::string W3CHeader(Rng& rng, int list, time_t t, bool restart) {
  std::string out;
  if (rng() % 2) out += "#Software: Example Web Server 7.5\r\n";
  if (!restart || rng() % 2) out += "#Version: 1.0\r\n";
  if (rng() % 2) {
    tm u;
    gmtime_s(&u, &t);
    out += Fmt("#Date: %04d-%02d-%02d %02d:%02d:%02d\r\n", u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour,
               u.tm_min, u.tm_sec);
  }
  if (rng() % 4 == 0) out += "#Remark: generated\r\n";
  return out + "#Fields: " + kW3CFields[list] + "\r\n";
}

// ---- damage ------------------------------------------------------------------

// A line that no format reads: letters, digits and blanks only.
std::string JunkLine(Rng& rng) {
  // Five of the 41 characters are blanks, which breaks the text into words. The - 1 below leaves
  // out the terminating zero that sizeof counts.
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789     ";
  std::string s(rng() % 120, ' ');
  for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s + "\n";
}

// A generated log with what is known about its right answer. While exact holds, LogCase demands
// that the plain reader find precisely valid records; damage with an unpredictable result must
// clear it. The damage list goes into the finding text.
struct Log {
  std::string text;
  uint64_t valid = 0;    // lines written to give a record
  uint64_t junk = 0;     // lines written to give none
  uint64_t lines = 0;    // all lines written
  bool exact = true;     // valid is what a correct reader must find
  std::vector<std::string> damage;
};

// Appends one piece of damage at the end of the text. Kinds that cannot give a record leave exact
// set, so the records around them must all be found; binary garbage and a cut line clear it, since
// their effect on the count is unknown.
void AddJunk(Log& log, Rng& rng) {
  switch (rng() % 9) {
    case 0: case 1: {  // a run of bad lines, up to thousands
      // About one run in three may reach 5000 lines; the others have 1 to 20. Long runs show
      // whether a reader gives up after too many bad lines.
      uint64_t n = rng() % 3 == 0 ? 1 + rng() % 5000 : 1 + rng() % 20;
      for (uint64_t i = 0; i < n; ++i) log.text += JunkLine(rng);
      log.junk += n;
      log.lines += n;
      log.damage.push_back("junk*" + std::to_string(n));
      break;
    }
    case 2: {  // a long line, up to 300 KB
      size_t n = 1000 + rng() % 300000;
      log.text += std::string(n, 'x') + "\n";
      ++log.junk;
      ++log.lines;
      log.damage.push_back("long" + std::to_string(n));
      break;
    }
    case 3:    // a block of zero bytes ended by a line feed, or right
    case 4: {  // before the next line, as a crash leaves them
      // Without the line feed the zeros become the front of whatever is written next. No line is
      // counted then, and exact stays set, so a record behind up to 300000 zeros is still
      // expected.
      const bool ended = rng() % 2 == 0;
      size_t n = 1 + rng() % 300000;
      log.text += std::string(n, '\0') + (ended ? "\n" : "");
      log.junk += ended;
      log.lines += ended;
      log.damage.push_back((ended ? "nul-lf" : "nul") + std::to_string(n));
      break;
    }
    case 5: {  // binary garbage: might read as anything
      size_t n = 1 + rng() % 400;
      std::string s(n, ' ');
      // Bytes run from 1 to 255, so zero does not occur, and the next loop turns line feeds into
      // blanks. The garbage therefore stays one line, counted in lines but neither in valid nor in
      // junk.
      for (char& c : s) c = static_cast<char>(1 + rng() % 255);
      for (char& c : s)
        if (c == '\n') c = ' ';
      log.text += s + "\n";
      ++log.lines;
      log.exact = false;
      log.damage.push_back("binary" + std::to_string(n));
      break;
    }
    case 6: {  // blank lines and bare carriage returns
      uint64_t n = 1 + rng() % 10;
      for (uint64_t i = 0; i < n; ++i) log.text += rng() % 2 ? "\n" : "\r\n";
      log.junk += n;
      log.lines += n;
      log.damage.push_back("blank*" + std::to_string(n));
      break;
    }
    case 7: {  // a header line of the server
      // Appended as it stands and not through Fmt, which would read its percent signs as format
      // directives.
      log.text += "format=%Ses->client.ip% - [%SYSDATE%] \"%Req->reqpb.clf-request%\"\n";
      ++log.junk;
      ++log.lines;
      log.damage.push_back("format-line");
      break;
    }
    default: {  // one line cut short by a crash, the rest of the log behind it
      // There is no line feed, so the next line written runs on from this fragment. Whether the
      // joined line still reads is open, hence exact is cleared, and no line is counted.
      log.text += "10.0.0.9 - - [01/Jan/2024:10:0";
      log.exact = false;
      log.damage.push_back("cut");
      break;
    }
  }
}

// Flips, deletes or inserts a few bytes of the text (not of the first line).
void Mutate(std::string& s, Rng& rng, int edits) {
  // The position is drawn anew from the current length because erasing and inserting change it.
  // Stopping at two bytes or fewer also keeps the modulo from dividing by zero, so an empty text
  // comes back unchanged.
  for (int i = 0; i < edits && s.size() > 2; ++i) {
    size_t at = rng() % s.size();
    switch (rng() % 3) {
      case 0: s[at] = static_cast<char>(rng() % 256); break;
      // Removes 1 to 8 bytes; erase stops at the end of the string by itself when fewer are left.
      case 1: s.erase(at, 1 + rng() % 8); break;
      default: s.insert(at, 1, static_cast<char>(rng() % 256)); break;
    }
  }
}

// Builds a log in three steps: records in time order with damage in between, then a choice of
// endings, then in one log of eight scattered byte changes. The counters in the result follow each
// step, which is what makes the comparison in LogCase possible.
Log MakeLog(Rng& rng, int format, time_t start) {
  Log log;
  const uint64_t count = 1 + rng() % (rng() % 4 == 0 ? 3000 : 200);
  int w3cList = static_cast<int>(rng() % 4);
  if (format == kW3C) {
    std::string head = W3CHeader(rng, w3cList, start, false);
    log.lines += static_cast<uint64_t>(std::count(head.begin(), head.end(), '\n'));
    log.text += head;
  }
  time_t t = start;
  // Sets how dense the damage is: 60 means before about one record in sixty, 1 means before every
  // record.
  const int damageEvery = 1 + static_cast<int>(rng() % 60);
  // One log in five gets no damage between its records; its end may still be damaged below.
  const bool damaged = rng() % 5 != 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (damaged && rng() % damageEvery == 0) AddJunk(log, rng);
    if (format == kW3C && rng() % 150 == 0) {  // the server started again, perhaps with other fields
      // The list must change together with the header that announces it, since the lines that
      // follow are written with the new columns.
      w3cList = static_cast<int>(rng() % 4);
      std::string head = W3CHeader(rng, w3cList, t, true);
      log.lines += static_cast<uint64_t>(std::count(head.begin(), head.end(), '\n'));
      log.text += head;
    }
    Hit h;
    h.t = t;
    h.host = Fmt("10.%d.%d.%d", static_cast<int>(rng() % 4), static_cast<int>(rng() % 256),
                 static_cast<int>(1 + rng() % 250));
    h.url = Fmt("/dir%d/page%d.html", static_cast<int>(rng() % 5), static_cast<int>(rng() % 40));
    h.agent = rng() % 2 ? "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)" : "Mozilla/5.0 (X11; Linux x86_64)";
    h.referrer = Fmt("http://www.example.com/from%d.html", static_cast<int>(rng() % 9));
    h.status = rng() % 10 == 0 ? 404 : 200;
    h.bytes = static_cast<int>(rng() % 50000);
    log.text += Line(format, h, w3cList);
    ++log.valid;
    ++log.lines;
    // Steps of 0 to 29 seconds keep the times from going back, and neighbouring hits may share a
    // second.
    t += static_cast<time_t>(rng() % 30);
  }
  // The end of the log: a clean end, an unended tail or a cut last line.
  switch (rng() % 6) {
    case 0: {
      // The tail has no line feed and counts neither as valid nor as junk. Exact stays as it was,
      // so a reader that makes a record out of the tail is reported.
      size_t n = 1 + rng() % 200000;
      log.text += std::string(n, rng() % 2 ? 'x' : '\0');
      log.damage.push_back("tail" + std::to_string(n));
      break;
    }
    case 1:
      // The last thing written is a record line, because damage goes in front of records. A common
      // line ending in "200 512" and a line feed is left as "200 51", which still looks complete
      // with a smaller byte count; that is why the count is no longer exact.
      if (log.valid > 0 && log.text.size() > 2) {
        log.text.pop_back();
        if (log.text.back() == '\r') log.text.pop_back();
        log.text.pop_back();  // the last line loses its end and a byte
        --log.valid;
        log.exact = false;    // what is left may still read
        log.damage.push_back("cut-end");
      }
      break;
    case 2: {
      uint64_t n = 1 + rng() % 2000;
      for (uint64_t i = 0; i < n; ++i) log.text += JunkLine(rng);
      log.junk += n;
      log.lines += n;
      log.damage.push_back("junk-end*" + std::to_string(n));
      break;
    }
    default: break;
  }
  if (rng() % 8 == 0) {
    // Comes after everything else so that it can hit records, headers and earlier damage alike. A
    // changed byte can join, split or spoil lines, so the count is no longer known.
    Mutate(log.text, rng, 1 + static_cast<int>(rng() % 20));
    log.exact = false;
    log.damage.push_back("mutated");
  }
  return log;
}

// ---- the two readers -------------------------------------------------------------

struct PlainCount {
  uint64_t records = 0;
  std::vector<time_t> times;
};

// Every line of the file through the record reader, one at a time, never
// giving up before the end of the file.
PlainCount PlainRead(const std::string& path) {
  PlainCount out;
  LogFile* f = LogFile_New();
  if (!f || !LogFile_Open(f, path.c_str(), 0, LOGFILE_SEQUENTIAL)) {
    // A file that cannot be opened gives zero records, the same as a file without any; LogCase
    // then skips its session comparison.
    LogFile_Delete(f);
    return out;
  }
  ULONGLONG pos = 0;
  for (;;) {
    RirRecord rec{};
    ULONGLONG next = pos;
    // The reader is given a file position and hands back the position behind what it consumed.
    // Results other than LOGREAD_LINE are stepped over, so bad lines do not end the loop.
    WORD st = ReadLogRecord(f, pos, &rec, &next, 0, FALSE);
    if (st == LOGREAD_LINE) {
      ++out.records;
      out.times.push_back(rec.tHitTime);
      // The buffer of a record that was read belongs to this loop and must be released before rec
      // is made anew in the next pass.
      free(rec.lpBuffer);
    }
    // Next starts out equal to pos, so a call that makes no progress ends the loop. This is the
    // way out at the end of the file, and it also rules out reading the same position forever.
    if (next <= pos) break;
    pos = next;
  }
  LogFile_Delete(f);
  return out;
}

// What one session gave. Created is false when RIR_Cre8Report returned no session; LogCase uses it
// to tell a refused window from a wrong count.
struct SessionCount {
  bool created = false;
  WORD status = 0;
  uint64_t records = 0;
  uint64_t skippedLines = 0;
  WORD peek = 0;
};

// A read-only report session over the profile's sources, as a client runs it.
SessionCount RunSession(const std::vector<std::string>& paths, time_t from, time_t to) {
  SessionCount out;
  AnalysisProfile* p = AnalysisProfile_New();
  for (const std::string& path : paths) ServerList_AddServer(&p->Servers, "", path.c_str(), "", "");
  FileInfo_AddServerList(nullptr, "fuzz.wlp", "", &p->Servers, &p->LogSources, TRUE, nullptr);
  ReportSession* s = RIR_Cre8Report(nullptr, p, "fuzz.wlp", "Fuzz", "", 76, 0, static_cast<DWORD>(from),
                                    static_cast<DWORD>(to), REPORT_KIND_READ_ONLY, 0, nullptr, nullptr, "", 0, 0, 0,
                                    &out.status);
  ++g_totals.sessions;
  if (s) {
    out.created = true;
    // Each peek lets the session go on, and REPORT_PEEK_AGAIN asks for another call. There is no
    // limit here: a session that never finishes is caught by the watchdog.
    for (;;) {
      DWORD progress = 0;
      WORD record = 0;
      out.peek = RIR_PeekReport(s, &progress, &record);
      if (out.peek != REPORT_PEEK_AGAIN) break;
      Pump();
    }
    // The counts must be taken before RIR_CloseReport, which ends the use of s.
    out.records = ADT_GetReportRecCount(s);
    out.skippedLines = p->LogSources.skippedLines;
    RIR_CloseReport(s, nullptr);
  }
  // This part also runs when no session was made. The profile is still needed by
  // RemoteADT_CloseReport, so it is freed after it; the temporary files are deleted under the same
  // profile name the session was given.
  RemoteADT_CloseReport(p);
  AnalysisProfile_Free(p);
  RIR_DeleteTempZIPFiles("fuzz.wlp");
  return out;
}

// Makes the text that opens a finding, for example "common valid=180 damage=junk*4,cut". It lists
// at most 12 pieces of damage, because a densely damaged log can have thousands.
std::string Describe(int format, const Log& log) {
  std::string d = std::string(kFormatNames[format]) + " valid=" + std::to_string(log.valid) + " damage=";
  for (size_t i = 0; i < log.damage.size() && i < 12; ++i) d += (i ? "," : "") + log.damage[i];
  if (log.damage.size() > 12) d += ",...";
  return d;
}

// ---- cases ---------------------------------------------------------------------

const time_t kStart = 1704103200;  // 2024-01-01 10:00:00 UTC

// Checks one log in up to three ways: the plain reader against the generator when the count is
// exact, a session over the whole log against the plain reader, and a session over a time window
// against the times the plain reader returned. The later checks need no exact count, since they
// compare two readers of the same bytes.
void LogCase(Rng& rng) {
  const int format = static_cast<int>(rng() % kFormatCount);
  Log log = MakeLog(rng, format, kStart + static_cast<time_t>(rng() % 86400));
  const std::string path = g_work + "\\case.log";
  if (!WriteFileBytes(path, log.text)) return;
  ++g_totals.files;
  g_totals.lines += log.lines;
  g_totals.validLines += log.valid;
  g_totals.junkLines += log.junk;

  const PlainCount plain = PlainRead(path);
  if (log.exact && plain.records != log.valid)
    Finding("reader-count", Describe(format, log) + " plain reader read " + std::to_string(plain.records));

  // The whole log, plain or packed.
  std::string source = path;
  // Three logs in five are read as they are (0, 3 and 4), one as gzip and one as zip. The plain
  // reader has always read the unpacked file, so packing must not change the count.
  const unsigned packing = rng() % 5;
  if (packing == 1) {
    source = g_work + "\\case.gz";
    WriteFileBytes(source, ziptest::Gzip(log.text));
  } else if (packing == 2) {
    source = g_work + "\\case.zip";
    WriteFileBytes(source, ziptest::Zip({{"access.log", log.text, rng() % 2 == 0, rng() % 3 == 0}}));
  }
  // The range runs from 0 to the largest signed 32-bit time, so it leaves out no record of the
  // generated dates.
  SessionCount whole = RunSession({source}, 0, 0x7FFFFFFF);
  g_totals.records += whole.records;
  if (plain.records > 0 && whole.records != plain.records)
    Finding(whole.records < plain.records ? "lost-records" : "extra-records",
            Describe(format, log) + (packing == 1 ? " gzip" : packing == 2 ? " zip" : "") + ": session read " +
                std::to_string(whole.records) + " of " + std::to_string(plain.records) + " (peek " +
                std::to_string(whole.peek) + ", status " + std::to_string(whole.status) + ")");

  // A window inside the log: the records whose times fall into it.
  if (HasTime(format) && plain.times.size() > 4 && std::is_sorted(plain.times.begin(), plain.times.end()) &&
      rng() % 3 == 0) {
    // Picks a <= b inside the list: with 10 records and a = 6, b is 6 to 9. The check needs sorted
    // times because the records of a window then form one unbroken run of the file.
    const size_t a = rng() % plain.times.size(), b = a + rng() % (plain.times.size() - a);
    const time_t from = plain.times[a], to = plain.times[b];
    uint64_t want = 0;
    // Both ends are inclusive, and records sharing a second with an end count too. With times 100,
    // 100, 105 and a = 1, b = 2 the window is 100..105 and holds 3 records, not 2.
    for (time_t t : plain.times) want += t >= from && t <= to;
    // Reads the unpacked file even if the whole log was read packed, so a difference here comes
    // from the window alone.
    SessionCount part = RunSession({path}, from, to);
    // With --keep set, a wrong window count is looked at again step by step: the file range found
    // for the window, the records read from it, and the plain reader's times with one neighbour on
    // either side.
    if (part.records != want && g_trace) {
      LogFile* f = LogFile_New();
      LogFile_Open(f, path.c_str(), 0, LOGFILE_RANDOM);
      ULONGLONG sp = 0, ep = 0;
      time_t ft = 0, lt = 0;
      int found = LogFile_FindRange(f, from, to, &sp, &ep, &ft, &lt, nullptr, nullptr);
      printf("TRACE window %d start %llu end %llu first %lld last %lld; plain a=%zu b=%zu size=%zu\n", found, sp, ep,
             static_cast<long long>(ft), static_cast<long long>(lt), a, b, plain.times.size());
      LogFile_Delete(f);
      AnalysisProfile* p = AnalysisProfile_New();
      ServerList_AddServer(&p->Servers, "", path.c_str(), "", "");
      FileInfo_AddServerList(nullptr, "fuzz.wlp", "", &p->Servers, &p->LogSources, TRUE, nullptr);
      FileInfo_Open(&p->LogSources, p, from, to, nullptr, nullptr, nullptr);
      RirRecord* r = nullptr;
      while (FileInfo_ReadRecord(&p->LogSources, p, &r) == FILEINFO_RECORD) {
        printf("TRACE record %lld\n", static_cast<long long>(r->tHitTime));
        // Records handed out by FileInfo_ReadRecord are freed here one by one, before the sources
        // are closed.
        RirRecord_Free(r);
      }
      FileInfo_CloseAll(&p->LogSources);
      AnalysisProfile_Free(p);
      for (size_t k = a > 0 ? a - 1 : 0; k <= b + 1 && k < plain.times.size(); ++k)
        printf("TRACE plain %zu %lld\n", k, static_cast<long long>(plain.times[k]));
    }
    if (part.records != want)
      Finding(part.created ? "window-count" : "window-refused",
              Describe(format, log) + Fmt(" window %lld..%lld: session read %llu of %llu (status %u)",
                                          static_cast<long long>(from), static_cast<long long>(to),
                                          static_cast<unsigned long long>(part.records),
                                          static_cast<unsigned long long>(want), part.status));
  }
}

// A packed log with damage in the packing: no crash, no hang, and never more
// records than the log holds.
void ArchiveCase(Rng& rng) {
  // The undamaged log is read first to get the upper limit for the packed one. Losing records is
  // no finding here, since the damage may destroy any part of the packing.
  const int format = static_cast<int>(rng() % kFormatCount);
  Log log = MakeLog(rng, format, kStart);
  const std::string plainPath = g_work + "\\arch.log";
  WriteFileBytes(plainPath, log.text);
  const PlainCount plain = PlainRead(plainPath);
  std::string packed = rng() % 2 ? ziptest::Gzip(log.text)
                                 : ziptest::Zip({{"a.log", log.text, rng() % 2 == 0, rng() % 3 == 0},
                                                 {"b.txt", "second member\n", true, false}});
  // A gzip file starts with the byte 1f and a zip file with the letter P. This has to be read
  // before Mutate, which may change that very byte.
  const bool gz = packed[0] == '\x1f';
  Mutate(packed, rng, 1 + static_cast<int>(rng() % 12));
  // One file in four is also cut off, at a length from zero to its full size.
  if (rng() % 4 == 0) packed.resize(rng() % (packed.size() + 1));
  const std::string path = g_work + (gz ? "\\arch.gz" : "\\arch.zip");
  WriteFileBytes(path, packed);
  g_totals.files += 2;
  SessionCount s = RunSession({path}, 0, 0x7FFFFFFF);
  g_totals.records += s.records;
  // A second member may add its line; more than that is invented.
  if (s.records > plain.records + 1 && log.exact)
    Finding("archive-extra", Describe(format, log) + Fmt(" %s: %llu records from a log of %llu", gz ? "gzip" : "zip",
                                                         static_cast<unsigned long long>(s.records),
                                                         static_cast<unsigned long long>(plain.records)));
}

// Texts that DataFileCase starts from, loaded once in main. Cases change copies, so the damage in
// a case depends on its own seed and not on the cases before it.
std::string g_productProfile, g_reportIni, g_templateVar, g_language;

// Mutated copies of the product's data files, read the way the engine reads them.
void DataFileCase(Rng& rng) {
  // Nothing that is read back gets compared here: these readers may accept or refuse the damaged
  // text, and a case fails by crashing or hanging.
  ++g_totals.files;
  switch (rng() % 4) {
    case 0: {  // a profile file
      std::string text = g_productProfile;
      Mutate(text, rng, 1 + static_cast<int>(rng() % 30));
      const std::string path = g_work + "\\datfiles\\0000FUZZ.wlp";
      WriteFileBytes(path, text);
      AnalysisProfile* p = AnalysisProfile_New();
      ReadCyberFile(path.c_str(), p);
      AnalysisProfile_Free(p);
      break;
    }
    case 1: {  // a template list
      std::string text = g_reportIni;
      Mutate(text, rng, 1 + static_cast<int>(rng() % 30));
      const std::string path = g_work + "\\fuzz_template.ini";
      WriteFileBytes(path, text);
      uint16_t count = 0;
      // Each reader may hand back a memory block that is freed here. Entries is set to null again
      // before the second call, so that a call that fails without setting it does not make the
      // first block be freed twice.
      HGLOBAL entries = nullptr;
      char header[1024] = "";
      RIR_ReadTemplateSectionList(path.c_str(), &count, &entries, header);
      if (entries) GlobalFree(entries);
      entries = nullptr;
      RIR_ReadTemplateItemList(path.c_str(), path.c_str(), &count, &entries, header);
      if (entries) GlobalFree(entries);
      break;
    }
    case 2: {  // report variables of a template
      std::string text = g_templateVar;
      Mutate(text, rng, 1 + static_cast<int>(rng() % 30));
      const std::string path = g_work + "\\fuzz.var";
      WriteFileBytes(path, text);
      fetchvar_ReadVarData(const_cast<char*>(path.c_str()));
      char out[4096];
      fetchvar_GetVarData("TITLE", out);
      break;
    }
    default: {  // a report language
      std::string text = g_language;
      Mutate(text, rng, 1 + static_cast<int>(rng() % 30));
      WriteFileBytes(g_work + "\\lang\\template\\fuzz.rpl", text);
      ReportLanguage* lang = nullptr;
      // A language exists to be freed when loading returned 1; damaged text may well be refused.
      if (LoadReportLanguage(g_work + "\\lang\\", "fuzz", &lang) == 1) FreeReportLanguage(lang);
      break;
    }
  }
}

// A day file of the file database, written by the engine, then damaged and read.
void DatabaseCase(Rng& rng) {
  ++g_totals.files;
  // The base is 946598400, a whole multiple of 86400, so each of the 20 possible days starts at
  // midnight UTC.
  const uint32_t day = 0x386bf200 + static_cast<uint32_t>(rng() % 20) * 86400;
  AnalysisProfile* profile = AnalysisProfile_New();
  // These two settings must be in the profile before MasterDB_Open, which takes it; they put the
  // database under the work folder.
  profile->BrisklaneFlag = BRISKLANE_FILES;
  snprintf(profile->BrisklaneRepository, sizeof profile->BrisklaneRepository, "%s\\db", g_work.c_str());
  MasterDB* db = MasterDB_Open(profile, "x.wlp", day, day + 1, 1);
  if (db) {
    MasterRecord record = MakeDayRecord(day);
    record.CurrentTime = day + 3600;
    {
      std::unique_ptr<AnalysisTables> tables(new AnalysisTables());
      // Tables are freed only after InitEmptyTables returned 1. The inner block also gives up the
      // written tables before the file is read back into new ones.
      if (InitEmptyTables(tables.get()) == 1) {
        tables->Template.TodaysHits = static_cast<uint32_t>(rng() % 1000);
        SaveIntervalData(&record, db, tables.get());
        FreeTemplateTables(&tables->Template);
      }
    }
    // This must match the place where SaveIntervalData puts the file. If nothing is found there,
    // bytes is empty and the damage and reading are skipped.
    const std::string file = std::string(profile->BrisklaneRepository) + "\\daily\\" + IntervalFileName(day);
    std::string bytes = ReadFileBytes(file);
    if (!bytes.empty()) {
      Mutate(bytes, rng, 1 + static_cast<int>(rng() % 16));
      if (rng() % 4 == 0) bytes.resize(rng() % (bytes.size() + 1));
      WriteFileBytes(file, bytes);
      std::unique_ptr<AnalysisTables> loaded(new AnalysisTables());
      if (InitEmptyTables(loaded.get()) == 1) {
        // The return value is not looked at, as a damaged day file may be refused; the point is
        // that reading it neither crashes nor hangs.
        LoadIntervalFile(&record, db, loaded.get());
        FreeTemplateTables(&loaded->Template);
      }
    }
    MasterDB_Close(db);
  }
  // Done whether or not the database opened, and before the profile it was opened with is freed.
  MasterDB_CloseCurrent();
  AnalysisProfile_Free(profile);
}

// Copies files and subfolders, overwriting what is there. CreateDirectoryA makes one level, so the
// parent of the target must exist; an existing target folder is fine, since that failure is
// ignored.
void CopyTree(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string n = fd.cFileName;
    // Without this the recursion would enter the folder itself and its parent without end.
    // RemoveTree needs the same test for the same reason.
    if (n == "." || n == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) CopyTree(from + "\\" + n, to + "\\" + n);
    else CopyFileA((from + "\\" + n).c_str(), (to + "\\" + n).c_str(), FALSE);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

// Empties the folder from the inside out, because RemoveDirectoryA removes empty folders only. The
// search handle is closed first, since an open one holds on to the folder.
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(dir + "\\" + n);
      else DeleteFileA((dir + "\\" + n).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// Takes off the file name and two folder levels: build\tools-bin\logfuzz.exe leads to
// build\Vexlane. The program must therefore run from its place in the build tree.
std::string ProductDir() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir = exe;
  dir = dir.substr(0, dir.find_last_of("\\/"));  // tools-bin
  dir = dir.substr(0, dir.find_last_of("\\/"));  // build
  return dir + "\\Vexlane";
}

}  // namespace

// Returns 0 when the run completes, even with findings, and 2 when the setup fails; the watchdog
// and crash handler end the process with 3 and 4. A calling script has to read the output to learn
// of findings.
int main(int argc, char** argv) {
  uint64_t seed = 1, cases = 1000;
  double minutes = 0;
  bool keep = false;  // leave the work folder and the last case's files
  bool remote = false, proxy = false;
  // Options come in pairs of name and value. A last name without a value is ignored, and an
  // unknown name is skipped together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--seed")) seed = strtoull(argv[i + 1], nullptr, 10);
    else if (!strcmp(argv[i], "--cases")) cases = strtoull(argv[i + 1], nullptr, 10);
    else if (!strcmp(argv[i], "--minutes")) minutes = atof(argv[i + 1]);
    else if (!strcmp(argv[i], "--hang-ms")) g_hangMs = strtoul(argv[i + 1], nullptr, 10);
    else if (!strcmp(argv[i], "--keep")) keep = g_trace = atoi(argv[i + 1]) != 0;
    else if (!strcmp(argv[i], "--mode")) {
      // Both flags are set from the same word, so at most one is true; any other word leaves the
      // ordinary file cases.
      remote = !strcmp(argv[i + 1], "remote");
      proxy = !strcmp(argv[i + 1], "proxy");
    }
  }
  SetUnhandledExceptionFilter(OnCrash);
  // Keeps Windows from opening its own error boxes, which would wait for a click after a crash.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA ends its result with a backslash. The process id keeps runs at the same time in
  // folders of their own.
  g_work = Fmt("%svxfuzz-%lu", temp, GetCurrentProcessId());
  const std::string product = ProductDir();
  // The engine works on a copy of the product, because the cases write damaged profiles, languages
  // and day files into its folders.
  CopyTree(product, g_work);
  Engine_SetProgramFolder(g_work + "\\");
  CreateDirectoryA((g_work + "\\vxm_log").c_str(), nullptr);
  CreateDirectoryA((g_work + "\\vxm_log\\datfiles").c_str(), nullptr);
  CreateDirectoryA((g_work + "\\datfiles").c_str(), nullptr);
  CreateDirectoryA((g_work + "\\lang").c_str(), nullptr);
  // The language folder is filled from vxm_log, which gives it the template subfolder where
  // DataFileCase writes fuzz.rpl.
  CopyTree(product + "\\vxm_log", g_work + "\\lang");
  DWORD network = 0;
  if (RIR_Register((g_work + "\\vxm_log\\datfiles\\").c_str(), 60, 1, Pump, &network, GetModuleHandleA(nullptr),
                   nullptr, CountError) < 0) {
    fprintf(stderr, "registration failed\n");
    return 2;
  }
  glpfnDisplayReportError = CountError;

  // Seeds of the data-file cases: the product's own files, and a profile
  // file written by the engine.
  g_reportIni = ReadFileBytes(product + "\\vxm_log\\REPORT.INI");
  g_templateVar = ReadFileBytes(product + "\\vxm_log\\template\\template.var");
  g_language = ReadFileBytes(product + "\\vxm_log\\template\\english.rpl");
  {
    AnalysisProfile* p = AnalysisProfile_New();
    strcpy(p->Description, "Fuzz profile");
    ServerList_AddServer(&p->Servers, "www", "c:\\logs\\*.log|b.log", "", "");
    RIR_CreateCyberEntry(p);
    char path[MAX_PATH] = "";
    GenerateCyberFilePath(path, p);
    g_productProfile = ReadFileBytes(path);
    // Gives the profile cases something to damage when the file written by the engine cannot be
    // read back.
    if (g_productProfile.empty()) g_productProfile = "[General]\r\nDescription=Fuzz\r\nLogFormat=0\r\n";
    AnalysisProfile_Free(p);
  }

  // Set before the watchdog thread is created, because that thread reads it to decide whether to
  // add the remote state to a hang report.
  g_remote = remote;
  if (remote && !RemoteFuzz_Start()) {
    fprintf(stderr, "remote mode: the server or the profile could not be made\n");
    return 2;
  }
  if (proxy) {
    std::string why;
    if (!ProxyFuzz_Start(product, g_work, &why)) {
      fprintf(stderr, "proxy mode: %s\n", why.c_str());
      return 2;
    }
  }
  printf("START seed=%llu\n", static_cast<unsigned long long>(seed));
  CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  const DWORD begun = GetTickCount();
  for (uint64_t c = 0; c < cases; ++c) {
    // The time limit is tested between cases, so a running case is completed. Zero minutes means
    // no time limit; the case count applies either way.
    if (minutes > 0 && GetTickCount() - begun > minutes * 60000) break;
    // Each case has its own seed and generator, so it can be run alone: in a run with --seed 1000,
    // a finding with seed 1042 is the 43rd case, and --seed 1042 --cases 1 in the same mode runs
    // it again.
    g_seed = seed + c;
    // Flushed before the case starts, so the last CASE line names the guilty seed even if the
    // process dies without reaching OnCrash.
    printf("CASE seed=%llu\n", static_cast<unsigned long long>(g_seed));
    fflush(stdout);
    Rng rng(g_seed);
    // The start time must be stored before the flag is raised; otherwise the watchdog could
    // measure a new case from the start of the one before.
    g_caseStarted = GetTickCount();
    g_inCase = true;
    // Of 20 draws, 14 go to logs, 3 to archives, 2 to data files and 1 to the database. The value
    // is drawn in remote and proxy mode too, so moving this line would change what a known seed
    // produces there.
    const unsigned pick = rng() % 20;
    if (remote) {
      std::vector<std::string> findings;
      RemoteFuzz_Case(rng, findings);
      for (const std::string& f : findings) Finding("remote", f);
    } else if (proxy) {
      std::vector<std::string> findings;
      ProxyFuzz_Case(rng, findings);
      for (const std::string& f : findings) Finding("proxy", f);
      const ProxyFuzzTotals& p = ProxyFuzz_Totals();
      // Assigned and not added, because ProxyFuzz_Totals already returns sums over the run.
      g_totals.files = p.logs;
      g_totals.lines = p.lines;
      g_totals.junkLines = p.mutated;  // counted as mutated lines in this mode
      g_totals.records = p.records;
    } else if (pick < 14) LogCase(rng);
    else if (pick < 17) ArchiveCase(rng);
    else if (pick < 19) DataFileCase(rng);
    else DatabaseCase(rng);
    g_inCase = false;
    if (++g_totals.cases % 50 == 0) PrintTotals("so-far");
  }
  PrintTotals("done");
  if (remote) {
    const RemoteFuzzTotals& r = RemoteFuzz_Totals();
    printf("REMOTE fetches=%llu succeeded=%llu failed=%llu tail-fetches=%llu requests=%llu\n",
           static_cast<unsigned long long>(r.fetches), static_cast<unsigned long long>(r.succeeded),
           static_cast<unsigned long long>(r.failed), static_cast<unsigned long long>(r.tailFetches),
           static_cast<unsigned long long>(r.requests));
    // Called after the totals are printed, since r refers to data owned by the remote part.
    RemoteFuzz_Stop();
  }
  if (proxy) {
    const ProxyFuzzTotals& p = ProxyFuzz_Totals();
    printf("PROXY logs=%llu lines=%llu mutated=%llu records=%llu shown=%llu", static_cast<unsigned long long>(p.logs),
           static_cast<unsigned long long>(p.lines), static_cast<unsigned long long>(p.mutated),
           static_cast<unsigned long long>(p.records), static_cast<unsigned long long>(p.errorsShown));
    for (int format : {2, 3, 7, 11, 12})
      printf(" format%d=%llu", format, static_cast<unsigned long long>(p.byFormat[format]));
    printf("\n");
    ProxyFuzz_Stop();
  }
  // The engine is shut down before the work folder, which is its program folder, is deleted.
  RIR_DeRegister(0);
  if (keep) printf("work folder %s\n", g_work.c_str());
  else RemoveTree(g_work);
  return 0;
}
