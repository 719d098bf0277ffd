// Proxy logs for the fuzz driver (proxy_fuzz.h). Every good line carries a
// number of its own in its URL ("/fuzz/<n>.html"), so a lost line is named.
#include "proxy_fuzz.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "brokkan_reader.h"
#include "brokkan_register.h"

namespace {

// Writes one random proxy log per case, has Brokkan.dll read it back and compares the records with
// the lines written. ProxyFuzz_Start has to succeed first, since a case calls through the function
// pointers it binds. A case joins generated, mutated and junk lines into one text, saves it over
// the same work file and walks the reader from offset to offset. The number in the URL ties both
// sides together: Line writes it and LineNumber reads it back from a record. ProxyFuzz_Stop
// deregisters before it unloads the DLL.
template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}
// One name gives both the declared type and the export string, so the two cannot drift apart.
// decltype does not evaluate its operand, so no import library is needed for it.
#define BIND(fn) Bind<decltype(&::fn)>(g_dll, #fn)

HMODULE g_dll = nullptr;
// Negative means not registered, and ProxyFuzz_Stop then skips the deregistration.
short g_slot = -1;
decltype(&::LogFile_New) g_new = nullptr;
decltype(&::LogFile_Open) g_open = nullptr;
decltype(&::LogFile_Delete) g_delete = nullptr;
decltype(&::ProxReadNextRecord) g_next = nullptr;
ProxyFuzzTotals g_totals;
std::string g_path;
uint64_t g_shownThisLog = 0;

// Handed to RIR_Register as its callback. It counts and returns at once, so an unattended run does
// not wait for a click.
void WINAPI CountShown(HWND, const char*, const char*, UINT, UINT, BOOL) {
  ++g_totals.errorsShown;
  ++g_shownThisLog;
}

std::string Fmt(const char* f, ...) {
  // vsnprintf cuts at 2047 characters and still ends the text with a null; the lines built here
  // are far shorter.
  char buf[2048];
  va_list a;
  va_start(a, f);
  vsnprintf(buf, sizeof buf, f, a);
  va_end(a);
  return buf;
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Line picks with rng() % 7, the number of entries here, so change both together.
const char* const kWords[] = {"TCP_MISS", "TCP_HIT", "TCP_MEM_HIT", "TCP_REFRESH_HIT", "TCP_DENIED", "CACHE_MISS",
                              "tcp_hit"};
// Data lines under this list never widen the table: a line with more
// columns than the list is passed over, not read again under another list.
const char kW3CFields[] =
    "date time c-ip cs-username s-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes cs(User-Agent) "
    "cs(Cookie) cs(Referer)";

// One good line of the format (2, 3, 7, 11, 12) for hit n at time t.
std::string Line(std::mt19937_64& rng, int format, uint64_t n, time_t t) {
  tm u;
  gmtime_s(&u, &t);
  const std::string client = Fmt("10.%d.%d.%d", static_cast<int>(rng() % 4), static_cast<int>(rng() % 256),
                                 static_cast<int>(1 + rng() % 250));
  // Hit 17 gets "/fuzz/17.html", the form LineNumber looks for.
  const std::string url = Fmt("http://host%d.example.com/fuzz/%llu.html", static_cast<int>(rng() % 50),
                              static_cast<unsigned long long>(n));
  const int status = rng() % 8 == 0 ? 404 : 200;
  const int bytes = static_cast<int>(rng() % 90000);
  const char* word = kWords[rng() % 7];
  switch (format) {
    case 2:
      return Fmt("%s - %s [%02d/%s/%04d:%02d:%02d:%02d %s] \"%s %s HTTP/1.0\" %d %d\n", client.c_str(),
                 rng() % 3 ? "-" : "bob", u.tm_mday, kMonths[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min,
                 u.tm_sec, rng() % 2 ? "+0000" : "-0800", rng() % 5 ? "GET" : "POST", url.c_str(), status, bytes);
    case 3:
      return Fmt("%s, %s, Mozilla/4.0 (compatible; MSIE 5.0), Y, %d/%d/%04d, %02d:%02d:%02d, W3Proxy, PROXY1, -, "
                 "host.example.com, 192.0.2.5, 80, %d, 300, %d, http, -, GET, %s, text/html, -, %s, %d\r\n",
                 client.c_str(), rng() % 3 ? "-" : "DOMAIN\\bob", u.tm_mon + 1, u.tm_mday, u.tm_year + 1900,
                 u.tm_hour, u.tm_min, u.tm_sec, static_cast<int>(rng() % 5000), bytes, url.c_str(),
                 rng() % 2 ? "Inet" : "Cache", status);
    case 7:
      // The %6d pads the second column, so a value of 42 follows four extra blanks.
      return Fmt("%lld.%03d %6d %s %s/%d %d GET %s - DIRECT/192.0.2.%d text/html\n", static_cast<long long>(t),
                 static_cast<int>(rng() % 1000), static_cast<int>(rng() % 5000), client.c_str(), word, status, bytes,
                 url.c_str(), static_cast<int>(rng() % 250));
    case 11:
      // The 14 columns must stay in the order of kW3CFields. The longer cookie value is a quoted
      // field with its inner quotes doubled.
      return Fmt("%04d-%02d-%02d %02d:%02d:%02d %s %s 192.0.2.1 %s %s %s %d %d %d Mozilla/4.0+(compatible) %s -\r\n",
                 u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec, client.c_str(),
                 rng() % 3 ? "-" : "bob", rng() % 7 ? "GET" : "SENT", url.c_str(), rng() % 2 ? "-" : "q=1", status,
                 bytes, static_cast<int>(rng() % 900), rng() % 2 ? "-" : "\"id=\"\"5\"\"\"");
    default:
      // Format 12 has two shapes: a weekday date with a quoted request, or an unquoted request
      // with a cache word in place of the status and sometimes a prefix before the URL.
      if (rng() % 2)
        return Fmt("%s - - [%s, %02d %s %04d %02d:%02d:%02d +0100] \"GET %s HTTP/1.0\" %d %d\n", client.c_str(),
                   kDays[u.tm_wday], u.tm_mday, kMonths[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec,
                   url.c_str(), status, bytes);
      return Fmt("%s - - [%02d/%s/%04d:%02d:%02d:%02d -0800] GET %s%s %s %d\n", client.c_str(), u.tm_mday,
                 kMonths[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec, rng() % 4 ? "" : "CACHE_MISS:/",
                 url.c_str(), word, bytes);
  }
}

// Flips, deletes or inserts a few bytes of one line, never its line end and
// never a line break, so the lines around it stay as written.
void MutateLine(std::string& line, std::mt19937_64& rng) {
  size_t body = line.size();
  while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
  const std::string end = line.substr(body);
  line.resize(body);
  // Draws again on a line break; other values, zero included, may come out.
  auto byte = [&] {
    char c;
    do c = static_cast<char>(rng() % 256);
    while (c == '\n' || c == '\r');
    return c;
  };
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < edits; ++i) {
    // An erase can empty the line. Position 0 and a forced insert then avoid a remainder by zero
    // and an index into nothing.
    const size_t at = line.empty() ? 0 : rng() % line.size();
    switch (line.empty() ? 2 : rng() % 4) {
      case 0: line[at] = byte(); break;
      case 1: line.erase(at, 1 + rng() % 12); break;
      case 2: line.insert(at, 1, byte()); break;
      // Inserts 1 to 40 copies of one separator, which shifts or multiplies columns.
      default: line.insert(at, std::string(1 + rng() % 40, "\",[] -/:#"[rng() % 9])); break;
    }
  }
  line += end;
}

// A line no format reads.
std::string Junk(std::mt19937_64& rng) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789     ";
  std::string s(rng() % 200, ' ');
  // sizeof counts the closing null, so the 1 taken off keeps zero bytes out of the junk.
  for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s + (rng() % 2 ? "\n" : "\r\n");
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS empties the log of the case before. Sharing is off, so the handle has to be
  // closed before the reader opens the file.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(h);
  return ok && wrote == bytes.size();
}

// The number in a record's URL, or -1.
long long LineNumber(const char* url) {
  const char* p = url ? strstr(url, "/fuzz/") : nullptr;
  if (!p) return -1;
  char* end = nullptr;
  const long long n = strtoll(p + 6, &end, 10);
  // The digits must run right up to ".html": "/fuzz/12x.html" gives -1.
  return end && strncmp(end, ".html", 5) == 0 ? n : -1;
}

}  // namespace

bool ProxyFuzz_Start(const std::string& product, const std::string& work, std::string* why) {
  // With this flag Windows looks for the DLL's own dependencies in the DLL's folder, not the
  // program's. It is meant for a full path.
  g_dll = LoadLibraryExA((product + "\\Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!g_dll) {
    *why = "Brokkan.dll did not load from " + product;
    return false;
  }
  g_new = BIND(LogFile_New);
  g_open = BIND(LogFile_Open);
  g_delete = BIND(LogFile_Delete);
  g_next = BIND(ProxReadNextRecord);
  auto reg = BIND(RIR_Register);
  if (!g_new || !g_open || !g_delete || !g_next || !reg) {
    *why = "an export of Brokkan.dll is missing";
    return false;
  }
  DWORD network = 0;
  g_slot = reg(60, 17742, nullptr, &network, GetModuleHandleA(nullptr), GetModuleHandleA(nullptr), 0, nullptr,
               CountShown);
  if (g_slot < 0) {
    *why = "RIR_Register refused";
    return false;
  }
  g_path = work + "\\proxy.log";
  return true;
}

void ProxyFuzz_Stop() {
  // Has to come before FreeLibrary, because the export is looked up in the loaded DLL.
  if (g_slot >= 0) {
    if (auto dereg = BIND(RIR_DeRegister)) dereg(g_slot);
  }
  if (g_dll) FreeLibrary(g_dll);
  g_dll = nullptr;
}

const ProxyFuzzTotals& ProxyFuzz_Totals() { return g_totals; }

void ProxyFuzz_Case(std::mt19937_64& rng, std::vector<std::string>& findings) {
  // 0 to 4: one format; 5: formats 2, 3, 7 and 12 line by line (a W3C
  // directive would make the whole file W3C).
  static const int kFormats[] = {2, 3, 7, 11, 12};
  const int pick = static_cast<int>(rng() % 6);
  // One log in four may reach 5000 lines, the rest 400; there is at least one line.
  const uint64_t count = 1 + rng() % (rng() % 4 == 0 ? 5000 : 400);
  const unsigned mutateOneIn = 2 + static_cast<unsigned>(rng() % 20);
  time_t t = 1704103200 + static_cast<time_t>(rng() % 86400);

  std::string text;
  std::vector<char> kept(count, 0);  // 1: written as generated
  uint64_t goodLines = 0;
  if (pick == 3) text += "#Software: Example Proxy 2.0\r\n#Version: 1.0\r\n#Fields: " + std::string(kW3CFields) + "\r\n";
  for (uint64_t n = 0; n < count; ++n) {
    if (rng() % 25 == 0) text += Junk(rng);
    // In a mixed log a first draw of 3 takes index 4 (format 12); otherwise the second draw takes
    // index 0 to 2 (formats 2, 3 and 7). Index 3, the W3C format, stays out.
    const int format = pick == 5 ? kFormats[rng() % 4 == 3 ? 4 : rng() % 3] : kFormats[pick];
    std::string line = Line(rng, format, n, t);
    ++g_totals.byFormat[format];
    if (rng() % mutateOneIn == 0) {
      MutateLine(line, rng);
      ++g_totals.mutated;
    } else {
      kept[n] = 1;
    }
    // Mutated lines count too, since they may still read. Junk does not, so goodLines is the most
    // records the log may give.
    ++goodLines;
    text += line;
    // Steps of 0 to 19 seconds, so times repeat but do not run backwards.
    t += static_cast<time_t>(rng() % 20);
  }
  // A last line without its line end gives nothing, whatever it holds.
  if (rng() % 4 == 0) text += "10.0.0.1 - - [01/Jan/2024:10:0";
  if (!WriteBytes(g_path, text)) {
    findings.push_back("the log could not be written");
    return;
  }
  ++g_totals.logs;
  g_totals.lines += goodLines;
  g_shownThisLog = 0;

  std::vector<char> seen(count, 0);
  uint64_t records = 0;
  LogFile* f = g_new();
  if (!f || !g_open(f, g_path.c_str(), 0, LOGFILE_SEQUENTIAL)) {
    findings.push_back("the log did not open");
    g_delete(f);
    return;
  }
  ULONGLONG at = 0;
  for (;;) {
    RirRecord rec{};
    // Starts equal to at, so a call that leaves it alone ends the loop below.
    ULONGLONG next = at;
    const WORD status = g_next(f, at, &rec, &next, 100000, FALSE);
    if (status == LOGREAD_LINE) {
      ++records;
      const long long n = LineNumber(rec.lpszURL);
      // A mutated digit can name a line that does not exist, such as 2999 in a log of 300, so the
      // range is checked before indexing.
      if (n >= 0 && static_cast<uint64_t>(n) < count) seen[static_cast<size_t>(n)] = 1;
      free(rec.lpBuffer);
    }
    // Stops at the end of the log, and also keeps a reader that makes no progress from looping for
    // ever. The record just read is already counted.
    if (next <= at) break;
    at = next;
  }
  g_delete(f);
  g_totals.records += records;

  // For a mixed log pick % 5 is 0, so its findings print format 2 whatever the line's own format
  // was.
  const char* what = pick == 5 ? "mixed" : pick == 3 ? "w3c" : "single";
  if (records > goodLines)
    findings.push_back(Fmt("%s format %d: %llu records from %llu lines", what, kFormats[pick % 5],
                           static_cast<unsigned long long>(records), static_cast<unsigned long long>(goodLines)));
  for (uint64_t n = 0; n < count; ++n) {
    if (kept[n] && !seen[n]) {
      findings.push_back(Fmt("%s format %d: line %llu (unmutated) gave no record", what, kFormats[pick % 5],
                             static_cast<unsigned long long>(n)));
      // The first lost line is enough; one cause could otherwise add thousands of findings.
      break;
    }
  }
  // One message per log is accepted; a second means the reader repeats itself.
  if (g_shownThisLog > 1)
    findings.push_back(Fmt("%s: %llu messages shown for one log", what, static_cast<unsigned long long>(g_shownThisLog)));
}
