// Nothing of a report session outlives RIR_CloseReport: a session is run
// once to fill what lives until deregistration, then again, and every block
// that the second run allocated must be gone after its close.
//
// The program's import slots for malloc, calloc, realloc, free, _strdup
// (and strdup), GlobalAlloc, GlobalReAlloc and GlobalFree are pointed at counters, so the
// engine's, libstdc++'s and the test's own blocks are all seen. Blocks that
// the runtime library allocates inside itself are not.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "brisklane_db.h"
#include "engine_fixture.h"
#include "chart_server.h"
#include "folders.h"
#include "log_timespan.h"
#include "quillan.h"
#include "quillan_realtime.h"
#include "thread_heap.h"
#include "vx_protocol.h"
#include "vx_testkit.h"

namespace live {

// Open addressing, linear probing, keyed by the block's address. Nothing
// here allocates, so the wrappers need no guard against re-entry.
struct Block {
  const void* p;
  size_t size;
  uint64_t serial;  // 0: empty slot
  char kind;        // 'm' heap block, 'g' global memory handle
};
constexpr size_t kSlotBits = 20;
constexpr size_t kSlots = size_t{1} << kSlotBits;
Block g_blocks[kSlots];
SRWLOCK g_lock = SRWLOCK_INIT;
uint64_t g_serial = 0;
size_t g_count = 0;
bool g_full = false;

size_t home(const void* p) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits));
}

void add_locked(const void* p, size_t size, char kind) {
  if (g_count + 1 > kSlots / 4 * 3) {
    g_full = true;
    return;
  }
  size_t i = home(p);
  while (g_blocks[i].serial && g_blocks[i].p != p) i = (i + 1) & (kSlots - 1);
  if (!g_blocks[i].serial) ++g_count;
  g_blocks[i] = Block{p, size, ++g_serial, kind};
}

// Removes with backward shifting, so probes never meet a hole.
void remove_locked(const void* p) {
  size_t i = home(p);
  while (g_blocks[i].serial && g_blocks[i].p != p) i = (i + 1) & (kSlots - 1);
  if (!g_blocks[i].serial) return;  // not ours: allocated inside the runtime library
  --g_count;
  for (size_t j = (i + 1) & (kSlots - 1); g_blocks[j].serial; j = (j + 1) & (kSlots - 1)) {
    size_t h = home(g_blocks[j].p);
    bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
    if (stays) continue;
    g_blocks[i] = g_blocks[j];
    i = j;
  }
  g_blocks[i] = Block{};
}

void add(const void* p, size_t size, char kind) {
  AcquireSRWLockExclusive(&g_lock);
  add_locked(p, size, kind);
  ReleaseSRWLockExclusive(&g_lock);
}
void remove(const void* p) {
  AcquireSRWLockExclusive(&g_lock);
  remove_locked(p);
  ReleaseSRWLockExclusive(&g_lock);
}

uint64_t mark() {
  AcquireSRWLockShared(&g_lock);
  uint64_t m = g_serial;
  ReleaseSRWLockShared(&g_lock);
  return m;
}

// The blocks made after the mark that are still alive, with their sizes and
// first bytes; empty when there are none.
std::string survivors(uint64_t since) {
  constexpr int kShown = 40;
  Block found[kShown];
  int shown = 0;
  size_t total = 0, bytes = 0;
  AcquireSRWLockShared(&g_lock);
  for (const Block& b : g_blocks) {
    if (b.serial <= since) continue;
    ++total;
    bytes += b.size;
    if (shown < kShown) found[shown++] = b;
  }
  size_t count = g_count;
  bool full = g_full;
  ReleaseSRWLockShared(&g_lock);

  std::string out;
  char line[300];
  if (full) out += "the block table overflowed; counts are incomplete\n";
  if (!total) return out;
  std::sort(found, found + shown, [](const Block& a, const Block& b) { return a.serial < b.serial; });
  snprintf(line, sizeof line, "%zu blocks (%zu bytes) left of %zu live:\n", total, bytes, count);
  out += line;
  for (int k = 0; k < shown; ++k) {
    const Block& b = found[k];
    const unsigned char* at = static_cast<const unsigned char*>(b.kind == 'g' ? GlobalLock(HGLOBAL(b.p)) : b.p);
    int n = snprintf(line, sizeof line, "  #%llu %c %zu bytes:", static_cast<unsigned long long>(b.serial), b.kind,
                     b.size);
    std::string text;
    for (size_t i = 0; at && i < b.size && i < 24; ++i) {
      n += snprintf(line + n, sizeof line - n, " %02x", at[i]);
      text += at[i] >= 32 && at[i] < 127 ? char(at[i]) : '.';
    }
    if (b.kind == 'g' && at) GlobalUnlock(HGLOBAL(b.p));
    out += line + std::string("  ") + text + "\n";
  }
  return out;
}

// This program's import slots. Every call of these functions in the
// program, whether the compiler called the import directly or through a
// jump stub, passes through its slot.
extern "C" {
extern void* (*__imp_malloc)(size_t);
extern void* (*__imp_calloc)(size_t, size_t);
extern void* (*__imp_realloc)(void*, size_t);
extern void (*__imp_free)(void*);
extern char* (*__imp__strdup)(const char*);
extern char* (*__imp_strdup)(const char*);
extern HGLOBAL(WINAPI* __imp_GlobalAlloc)(UINT, SIZE_T);
extern HGLOBAL(WINAPI* __imp_GlobalReAlloc)(HGLOBAL, SIZE_T, UINT);
extern HGLOBAL(WINAPI* __imp_GlobalFree)(HGLOBAL);
}

// The library functions the slots held before.
struct Originals {
  decltype(__imp_malloc) malloc;
  decltype(__imp_calloc) calloc;
  decltype(__imp_realloc) realloc;
  decltype(__imp_free) free;
  decltype(__imp__strdup) strdup;
  decltype(__imp_strdup) plainStrdup;
  decltype(__imp_GlobalAlloc) globalAlloc;
  decltype(__imp_GlobalReAlloc) globalReAlloc;
  decltype(__imp_GlobalFree) globalFree;
} g_real;

void* Malloc(size_t n) {
  void* p = g_real.malloc(n);
  if (p) add(p, n, 'm');
  return p;
}
void* Calloc(size_t n, size_t size) {
  void* p = g_real.calloc(n, size);
  if (p) add(p, n * size, 'm');
  return p;
}
// Under the lock throughout: a block that realloc moved must not be handed
// out to another thread before its old address is forgotten.
void* Realloc(void* p, size_t n) {
  AcquireSRWLockExclusive(&g_lock);
  void* q = g_real.realloc(p, n);
  if (q || n == 0) {
    if (p) remove_locked(p);
    if (q) add_locked(q, n, 'm');
  }
  ReleaseSRWLockExclusive(&g_lock);
  return q;
}
void Free(void* p) {
  if (p) remove(p);
  g_real.free(p);
}
char* Strdup(const char* s) {
  char* p = g_real.strdup(s);
  if (p) add(p, strlen(p) + 1, 'm');
  return p;
}
char* PlainStrdup(const char* s) {
  char* p = g_real.plainStrdup(s);
  if (p) add(p, strlen(p) + 1, 'm');
  return p;
}
HGLOBAL WINAPI GlobalAllocCounted(UINT flags, SIZE_T bytes) {
  HGLOBAL h = g_real.globalAlloc(flags, bytes);
  if (h) add(h, bytes, 'g');
  return h;
}
HGLOBAL WINAPI GlobalReAllocCounted(HGLOBAL h, SIZE_T bytes, UINT flags) {
  AcquireSRWLockExclusive(&g_lock);
  HGLOBAL moved = g_real.globalReAlloc(h, bytes, flags);
  if (moved && !(flags & GMEM_MODIFY)) {
    remove_locked(h);
    add_locked(moved, bytes, 'g');
  }
  ReleaseSRWLockExclusive(&g_lock);
  return moved;
}
HGLOBAL WINAPI GlobalFreeCounted(HGLOBAL h) {
  HGLOBAL left = g_real.globalFree(h);
  if (!left && h) remove(h);
  return left;
}

template <typename F>
void put(F* slot, F with) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = with;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

// Counts the blocks of the whole program while it lives.
struct Counting {
  Counting() {
    g_real = Originals{__imp_malloc, __imp_calloc,      __imp_realloc,       __imp_free,      __imp__strdup,
                       __imp_strdup, __imp_GlobalAlloc, __imp_GlobalReAlloc, __imp_GlobalFree};
    put(&__imp_malloc, Malloc);
    put(&__imp_calloc, Calloc);
    put(&__imp_realloc, Realloc);
    put(&__imp_free, Free);
    put(&__imp__strdup, Strdup);
    put(&__imp_strdup, PlainStrdup);
    put(&__imp_GlobalAlloc, GlobalAllocCounted);
    put(&__imp_GlobalReAlloc, GlobalReAllocCounted);
    put(&__imp_GlobalFree, GlobalFreeCounted);
  }
  ~Counting() {
    put(&__imp_malloc, g_real.malloc);
    put(&__imp_calloc, g_real.calloc);
    put(&__imp_realloc, g_real.realloc);
    put(&__imp_free, g_real.free);
    put(&__imp__strdup, g_real.strdup);
    put(&__imp_strdup, g_real.plainStrdup);
    put(&__imp_GlobalAlloc, g_real.globalAlloc);
    put(&__imp_GlobalReAlloc, g_real.globalReAlloc);
    put(&__imp_GlobalFree, g_real.globalFree);
  }
};

}  // namespace live

namespace {

BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }

// A chart library that draws nothing; the saved chart is a 1x1 bitmap.
ChartServerCalls QuietCharts() {
  ChartServerCalls c{};
  c.start = [](const char*, const char*) { return 0; };
  c.stop = c.attach = c.detach = c.refresh = []() { return 0; };
  c.open = [](int, int, int, int, double, double, double, int, int, const char*) { return 1; };
  c.close = c.frame = c.colours = [](int) { return 0; };
  c.screenWidth = c.screenHeight = []() { return 640.0; };
  c.save = [](int, int, int, int, int, int, int, int, int, int, const char* path) {
    static const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                        0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0, 0,  0, 0, 4, 0, 0, 0, 0, 0,
                                        0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 255, 255, 255, 0};
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n = 0;
    WriteFile(f, bmp, sizeof bmp, &n, nullptr);
    CloseHandle(f);
    return 0;
  };
  c.data = [](int, int, const double*) { return 0; };
  c.labels = c.legends = [](int, const char* const*) { return 0; };
  c.title = c.bottomTitle = c.leftTitle = [](const char*) { return 0; };
  c.style = [](int, int, int) { return 0; };
  c.textStyle = [](int, int, int, int) { return 0; };
  c.legendStyle = [](int, int, int, int, int) { return 0; };
  return c;
}

std::string Line(const char* host, int day, int minute, const char* request, int status, const char* referrer,
                 const char* agent, const char* cookie = "-") {
  char text[700];
  snprintf(text, sizeof text, "%s - - [0%d/Mar/2024:10:%02d:00 +0000] \"%s HTTP/1.0\" %d %d \"%s\" \"%s\" \"%s\"\n",
           host, day, minute, request, status, 900 + minute * 37, referrer, agent, cookie);
  return text;
}

// Visits, search words and phrases, countries, errors and downloads, over
// two days, so that every kind of row detail is made.
std::string Log() {
  const char* firefox = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/125.0";
  const char* mac = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) Safari/605.1.15";
  return Line("192.0.2.1", 4, 0, "GET /index.html", 200, "http://search.example.com/find?q=blue+widgets", firefox,
              "id=1") +
         Line("192.0.2.1", 4, 1, "GET /products.html", 200, "http://www.example.com/index.html", firefox, "id=1") +
         Line("192.0.2.1", 4, 2, "POST /order.cgi?item=4", 200, "http://www.example.com/products.html", firefox,
              "id=1") +
         Line("host7.example.de", 4, 3, "GET /files/setup.zip", 200, "http://directory.example.net/?query=setup",
              mac) +
         Line("host7.example.de", 4, 4, "GET /missing.html", 404, "http://links.example.org/page.html", mac) +
         Line("mail.example.fr", 4, 5, "GET /cgi-bin/fail", 500, "-", firefox) +
         Line("mail.example.fr", 4, 6, "GET /private/", 401, "-", firefox) +
         Line("192.0.2.9", 5, 10, "GET /index.html", 200, "http://search.example.com/find?q=red+widgets", mac) +
         Line("192.0.2.9", 5, 11, "GET /missing.html", 404, "-", mac) +
         Line("192.0.2.9", 5, 12, "GET /banner.gif", 200, "http://www.example.com/index.html", mac);
}

// The section list of the shipped template with every section chosen, and
// the working template trimmed from it, as the module's report dialog
// leaves them.
struct Sections {
  HGLOBAL list = nullptr;
  uint16_t count = 0;
  explicit Sections(const vxtest::TempFolder& program) { list = enginetest::AllTemplateSections(program, &count); }
  ~Sections() {
    EXPECT_EQ(GlobalFlags(list) & GMEM_LOCKCOUNT, 0u) << "the engine left the section list locked";
    GlobalFree(list);
  }
};

enum class Kind { Report, NoReport, Detail, Realtime };
const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Report: return "a report";
    case Kind::NoReport: return "an analysis without a report";
    case Kind::Detail: return "an activity detail";
    default: return "a real-time report";
  }
}

class SessionLeaks : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.copy_product();
    CreateDirectoryA(program_.file("report").c_str(), nullptr);
    logPath_ = program_.write("access.log", Log());
    const std::string data = program_.file("vxm_log\\datfiles\\");
    CreateDirectoryA(data.c_str(), nullptr);
    ChartServer_Override(&charts_);
    Engine_SetProgramFolder(program_.path());
    DWORD network = 0;
    ASSERT_GE(RIR_Register(data.c_str(), 60, 1, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowNothing), 0);
  }
  void TearDown() override {
    RIR_DeRegister(0);
    ChartServer_Override(nullptr);
  }

  // One session as the web-log module runs it, from the template section
  // list to the profile's release: an analysis, or an activity detail whose
  // text files go at the close.
  void RunSession(Kind kind) {
    Sections sections(program_);
    ASSERT_NE(sections.list, nullptr);
    AnalysisProfile* profile = AnalysisProfile_New();
    ServerList_AddServer(&profile->Servers, "", logPath_.c_str(), "", "");
    FileInfo_AddServerList(nullptr, "leak", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
    WORD status = 0;
    DWORD reportKind = kind == Kind::Detail ? REPORT_KIND_STANDARD : REPORT_KIND_ANALYSIS;
    ReportSession* session =
        RIR_Cre8Report(nullptr, profile, "leak.wlp", "Leak", report_.c_str(), 76, 0, kStart, kEnd, reportKind, 0,
                       "Leak", "english", "Leak", sections.list, sections.count, 0, &status);
    ASSERT_NE(session, nullptr) << status;
    WORD answer;
    int calls = 0;
    while ((answer = RIR_PeekReport(session, nullptr, nullptr)) == REPORT_PEEK_AGAIN && ++calls < 1000) {
    }
    EXPECT_EQ(answer, REPORT_PEEK_DONE);
    EXPECT_EQ(ADT_GetReportRecCount(session), 10u);
    if (kind == Kind::Report) {
      EXPECT_NE(RIR_DoSummary(session, Peek, Status), 0u);
    }
    RIR_CloseReport(session, &status);
    RemoteADT_CloseReport(profile);
    AnalysisProfile_Free(profile);
  }

  // A real-time profile's database filled from the log, then a report of it.
  void RunRealtime() {
    // The profile lives in memory only; its file is not written.
    static const TimeSpanHooks hooks{[](AnalysisProfile*) { return 0; }, GetDatabaseTimeSpan};
    TimeSpan_SetHooks(&hooks);
    AnalysisProfile* profile = AnalysisProfile_New();
    strcpy(profile->szFileName, "leak");
    profile->BrisklaneFlag = BRISKLANE_FILES;
    profile->RealtimeAnalysis = 1;
    // A new database each time, so the update fills it each time.
    snprintf(profile->BrisklaneRepository, sizeof profile->BrisklaneRepository, "%s\\db%d", program_.path().c_str(),
             ++databases_);
    ServerList_AddServer(&profile->Servers, "", logPath_.c_str(), "", "");
    profile->tLogStart = kStart;
    profile->tLogEnd = kStart + 1;
    PROFILE host{};
    host.Realtime = 1;
    for (int i = 0; i < 10 && RIR_UpdateRealtime(&host, profile, nullptr) == REALTIME_CALL_AGAIN; ++i) {
    }
    {
      Sections sections(program_);
      EXPECT_EQ(RIR_DoRealtime(profile, report_.c_str(), "Leak", Peek, Status, 0, kStart, kEnd, nullptr, "english",
                               sections.list, sections.count, "Leak", 0, 0),
                REALTIME_REPORT_DONE);
    }
    FileInfo_CloseAll(&profile->LogSources);
    AnalysisProfile_Free(profile);
    TimeSpan_SetHooks(nullptr);
  }

  void RunOnce(Kind kind) {
    if (kind == Kind::Realtime)
      RunRealtime();
    else
      RunSession(kind);
  }

  static constexpr DWORD kStart = 1709510400;  // 2024-03-04 00:00:00 UTC
  static constexpr DWORD kEnd = kStart + 2 * 86400 - 1;
  vxtest::TempFolder program_;
  std::string logPath_;
  int databases_ = 0;
  std::string report_ = program_.file("report\\site.htm");
  const ChartServerCalls charts_ = QuietCharts();
  live::Counting counting_;
};

}  // namespace

// The counters are in place: blocks of every kind that are left show, and
// go once freed.
TEST(LiveBlocks, EveryKindOfBlockIsSeen) {
  live::Counting counting;
  uint64_t before = live::mark();
  // Kept where the compiler cannot see them, so no pair is folded away.
  static void* volatile kept[6];
  kept[0] = malloc(11);
  kept[1] = _strdup("left behind");
  kept[5] = strdup("left behind too");
  kept[2] = new std::string(100, 'x');
  kept[3] = realloc(calloc(3, 5), 4000);
  kept[4] = GlobalReAlloc(GlobalAlloc(GMEM_MOVEABLE, 16), 64, GMEM_MOVEABLE);
  {
    std::string left = live::survivors(before);
    for (const char* seen :
         {"7 blocks", " 11 bytes", " 12 bytes", " 16 bytes", " 4000 bytes", "g 64 bytes", "left behind"})
      EXPECT_NE(left.find(seen), std::string::npos) << seen << " in\n" << left;
  }
  free(kept[0]);
  free(kept[1]);
  delete static_cast<std::string*>(kept[2]);
  free(kept[3]);
  GlobalFree(kept[4]);
  free(kept[5]);
  EXPECT_EQ(live::survivors(before), "");
}

// Each kind of run is made once to fill what lives until deregistration
// (engine texts, the report language's variable list), then again: what
// the second run allocated must all be gone when it ends.
TEST_F(SessionLeaks, ASecondRunLeavesNothingBehind) {
  for (Kind kind : {Kind::Report, Kind::NoReport, Kind::Detail, Kind::Realtime}) RunOnce(kind);
  ASSERT_FALSE(program_.read("report\\site.htm").empty());
  for (Kind kind : {Kind::Report, Kind::NoReport, Kind::Detail, Kind::Realtime}) {
    uint64_t before = live::mark();
    long workerBlocks = ThreadHeap_PrivateBlocks();
    RunOnce(kind);
    EXPECT_EQ(live::survivors(before), "") << "after " << Name(kind);
    // The section workers' blocks come from heaps of their own.
    EXPECT_EQ(ThreadHeap_PrivateBlocks(), workerBlocks) << "worker blocks left after " << Name(kind);
  }
}
