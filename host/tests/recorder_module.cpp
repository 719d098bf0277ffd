// A module for the tests that records every protocol call it receives, one
// line each, in "vxm_testrec.log" beside its own file (a service run does not
// share the test's environment, so the file is the one channel that always
// works):
//   init <token 0|1>     InitializeSupportLibrary
//   ask <n>              IsFunctionSupported(n)
//   callback <n>         SupplyCallback(n, ...)
//   call <n>             module function n was called
//   detach               the library is being freed
// Its kind is the digit before ".dll" in its file name (1 when none); a file
// name with "decline" in it declines to load.
// Its profiles (function 5) are the lines of "<file name>.profiles" beside
// it, read again at the start of every enumeration: one name a line (an empty
// line is an empty name); "*name" hands out a new record for that name in
// place of the one it had; a tab after the name starts the record's second
// text. No file: no profiles. Function 28 counts the
// refreshes of a record in its ListSize.
//
// For the main panel it also takes batch lines (function 20): "run <name>"
// adds a one-shot event for that profile and is taken; "fail ..." fails;
// "alert <text>" sends "Alert: <text>" through host callback 17 and records
// "trap <its result + 1>"; anything else is not its line. Its scheduled events (function 9) are the
// lines "<name> <seconds from now>" of "<file name>.events". A run
// (function 11) is recorded as "run <name>" ... "run end", and lasts while
// "<file name>.hold" exists (pumping messages, at most 60 s); it answers 3
// (failed) for a profile named "Failing", 4 (cancelled) for one named
// "Cancelled", else 1. A stop request
// (function 24) that comes during a run is answered through the function it
// hands over once the run has ended. With "<file name>.owner" beside it, a
// run also records "owner shown" or "owner hidden" for the window it got.
// Function 7 without an event makes one for the first listed profile from
// "<file name>.new_event", "<seconds from now> <unit> <count>" (no file:
// cancelled). Function 3 deletes a profile unless "<file name>.refuse"
// exists ("delete <name>"); function 8 records "drop event <name>";
// function 1 records "report <name>" ... "report end" and lasts while
// "<file name>.hold" exists, as a run does; function 12 writes the selected
// profile into the panel's information area.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vx_protocol.h"

namespace {
HINSTANCE g_self = nullptr;
char g_log[MAX_PATH] = {};
VxHostProc g_callbacks[VX_CALLBACK_COUNT + 1];

// One line: the word, and the number when there is one (not negative).
void record(const char* word, int number = -1) {
  if (!g_log[0]) return;
  char line[300];
  int n = number < 0 ? std::snprintf(line, sizeof line, "%.280s\r\n", word)
                     : std::snprintf(line, sizeof line, "%.280s %d\r\n", word, number);
  HANDLE f = CreateFileA(g_log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(f);
}

const char* own_name(char* path) {
  GetModuleFileNameA(g_self, path, MAX_PATH);
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

INT_PTR VX_PROTOCOL_CALL shut_down() {
  record("call", FN_VXM_ShutDown);
  return MR_Done;
}

INT32 g_kind = MK_WebLog;
// Every record ever handed out stays alive, so the host never holds a
// dangling pointer.
std::vector<PROFILE*> g_records;
std::vector<PROFILE*> g_listed;

PROFILE* record_named(const std::string& name, bool fresh) {
  if (!fresh)
    for (PROFILE* p : g_records)
      if (name.compare(0, VX_PROFILE_NAME_LEN - 1, p->Name) == 0) return p;
  auto* p = new PROFILE{};
  p->Version = 1;
  p->Kind = g_kind;
  std::snprintf(p->Name, sizeof p->Name, "%s", name.c_str());
  p->ModuleProfile = p;
  // The newest record of a name is the one found by it from now on.
  g_records.insert(g_records.begin(), p);
  return p;
}

void read_profiles() {
  g_listed.clear();
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_self, path, MAX_PATH);
  std::ifstream in(std::string(path) + ".profiles", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool fresh = !line.empty() && line[0] == '*';
    const size_t tab = line.find('\t');
    const std::string text2 = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (tab != std::string::npos) line.erase(tab);
    PROFILE* p = record_named(fresh ? line.substr(1) : line, fresh);
    std::snprintf(p->ModuleText2, sizeof p->ModuleText2, "%s", text2.c_str());
    g_listed.push_back(p);
  }
}

size_t g_cursor = 0;

INT_PTR VX_PROTOCOL_CALL find_profile(HWND, PROFILE* previous, PROFILE*, PROFILE** out) {
  if (!previous) {
    read_profiles();
    g_cursor = 0;
  }
  if (g_cursor >= g_listed.size()) return MR_EndOfList;
  *out = g_listed[g_cursor++];
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL refresh_profile(HWND, PROFILE* profile) {
  ++profile->ListSize;
  return MR_Done;
}

std::string beside_self(const char* suffix) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_self, path, MAX_PATH);
  return std::string(path) + suffix;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void record_text(const char* word, const char* text) {
  std::string line = std::string(word) + " " + text;
  record(line.c_str());
}

// Every event ever made stays alive (the host may hold it); the listed
// ones are those of the last enumeration.
std::vector<SCHEDULE_EVENT*> g_events;
std::vector<SCHEDULE_EVENT*> g_listed_events;

SCHEDULE_EVENT* new_event(PROFILE* profile, time_t next_run) {
  auto* e = new SCHEDULE_EVENT{};
  e->Profile = profile;
  e->NextRun = next_run;
  e->Unit = SU_Once;
  e->Count = 1;
  e->Active = 1;
  e->ModuleKey = reinterpret_cast<INT_PTR>(e);
  g_events.push_back(e);
  return e;
}

void read_events() {
  g_listed_events.clear();
  std::ifstream in(beside_self(".events"), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t blank = line.rfind(' ');
    if (blank == std::string::npos) continue;
    g_listed_events.push_back(
        new_event(record_named(line.substr(0, blank), false), time(nullptr) + std::atol(line.c_str() + blank + 1)));
  }
}

INT_PTR VX_PROTOCOL_CALL find_event(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) {
  static size_t cursor = 0;
  if (!previous) {
    read_events();
    cursor = 0;
  }
  if (cursor >= g_listed_events.size()) return MR_EndOfList;
  *out = g_listed_events[cursor++];
  return MR_Done;
}

VxHostProc g_resume = nullptr;
bool g_running = false;

// Pumps messages while "<file name>.hold" exists, at most 60 s.
void hold_while_asked() {
  std::string hold = beside_self(".hold");
  for (DWORD start = GetTickCount(); exists(hold) && GetTickCount() - start < 60000;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(20);
  }
}

INT_PTR VX_PROTOCOL_CALL start_event(HWND owner, SCHEDULE_EVENT* event) {
  const std::string name = event->Profile ? event->Profile->Name : "";
  record_text("run", name.c_str());
  if (exists(beside_self(".owner"))) record(owner && IsWindowVisible(owner) ? "owner shown" : "owner hidden");
  g_running = true;
  hold_while_asked();
  record("run end");
  g_running = false;
  if (VxHostProc resume = g_resume) {
    g_resume = nullptr;
    resume();
  }
  return name == "Failing" ? MR_Failed : name == "Cancelled" ? MR_Cancelled : MR_Done;
}

INT_PTR VX_PROTOCOL_CALL abort_realtime(HWND, INT_PTR resume) {
  record("stop asked");
  // Only a run under way reports its end.
  if (g_running) g_resume = reinterpret_cast<VxHostProc>(resume);
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL run_batch(HWND, const char* line) {
  record_text("batch", line);
  if (std::strncmp(line, "run ", 4) == 0) {
    SCHEDULE_EVENT* e = new_event(record_named(line + 4, false), time(nullptr));
    e->DeleteAfterRun = 1;
    e->RunNow = 1;
    auto add = as_host_callback<CB_HostAddScheduledEvent>(g_callbacks[CB_HostAddScheduledEvent]);
    return add && add(e) == MR_Done ? MR_Done : MR_Failed;
  }
  if (std::strncmp(line, "fail", 4) == 0) return MR_Failed;
  if (std::strncmp(line, "alert ", 6) == 0) {
    auto trap = as_host_callback<CB_SendSnmpTrap>(g_callbacks[CB_SendSnmpTrap]);
    const std::string message = std::string("Alert: ") + (line + 6);
    record("trap", trap ? static_cast<int>(trap(message.c_str()) + 1) : -1);
    return MR_Done;
  }
  return MR_NotMine;
}

INT_PTR VX_PROTOCOL_CALL delete_profile(HWND, PROFILE* profile) {
  if (exists(beside_self(".refuse"))) {
    record_text("keep", profile->Name);
    return MR_Failed;
  }
  record_text("delete", profile->Name);
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL edit_event(HWND, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) {
  *out = nullptr;
  std::ifstream in(beside_self(".new_event"), std::ios::binary);
  long from_now = 0;
  int unit = 0, count = 0;
  if (event || g_listed.empty() || !(in >> from_now >> unit >> count)) return MR_Cancelled;
  SCHEDULE_EVENT* e = new_event(g_listed.front(), time(nullptr) + from_now);
  e->Unit = unit;
  e->Count = count;
  record_text("new event", e->Profile->Name);
  *out = e;
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL delete_event(HWND, SCHEDULE_EVENT* event) {
  record_text("drop event", event->Profile ? event->Profile->Name : "");
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL generate_report(HWND, PROFILE* profile, INT32) {
  record_text("report", profile ? profile->Name : "");
  hold_while_asked();
  record("report end");
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL update_panel(HWND info, PROFILE* selected, PROFILE*, INT32 step) {
  if (step == 2) return MR_Done;  // another module's profile took the area
  std::string text = selected ? std::string("Profile: ") + selected->Name : "";
  SetWindowTextA(info, text.c_str());
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL is_shut_down_ok() {
  record("call", FN_VXM_IsShutDownOK);
  return 1;
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  if (reason == DLL_PROCESS_DETACH) record("detach");
  return TRUE;
}

VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE token, INT32* a, INT32* b,
                                                                                 INT32* kind, char* name) {
  char path[MAX_PATH] = {};
  const char* file = own_name(path);
  std::snprintf(g_log, sizeof g_log, "%.*svxm_testrec.log", static_cast<int>(file - path), path);
  record("init", token ? 1 : 0);
  char lower[MAX_PATH] = {};
  for (int i = 0; file[i] && i < MAX_PATH - 1; ++i) lower[i] = static_cast<char>(tolower(file[i]));
  if (strstr(lower, "decline")) return FALSE;
  const char* dot = strrchr(lower, '.');
  *kind = dot && dot > lower && isdigit(static_cast<unsigned char>(dot[-1])) ? dot[-1] - '0' : MK_WebLog;
  g_kind = *kind;
  *a = 1;
  *b = 1;
  std::snprintf(name, VX_MODULE_DISPLAY_NAME_LEN, "Recorder %d", *kind);
  return TRUE;
}

VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc fn) {
  record("callback", number);
  if (number < 1 || number > VX_CALLBACK_COUNT) return 0;
  g_callbacks[number] = fn;
  // Reports its load on the splash, as the real modules do.
  if (number == CB_HostSetSplashText && fn)
    as_host_callback<CB_HostSetSplashText>(fn)("Loading the recorder module...");
  return 1;
}

VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  record("ask", number);
  switch (number) {
    case FN_VXM_ShutDown: return to_module_proc<FN_VXM_ShutDown>(shut_down);
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(find_profile);
    case FN_VXM_RefreshProfile: return to_module_proc<FN_VXM_RefreshProfile>(refresh_profile);
    case FN_VXM_IsShutDownOK: return to_module_proc<FN_VXM_IsShutDownOK>(is_shut_down_ok);
    case FN_PSL_FindScheduledEvent: return to_module_proc<FN_PSL_FindScheduledEvent>(find_event);
    case FN_PSL_StartScheduledEvent: return to_module_proc<FN_PSL_StartScheduledEvent>(start_event);
    case FN_PSL_DeleteScheduledEvent: return to_module_proc<FN_PSL_DeleteScheduledEvent>(delete_event);
    case FN_PSL_EditScheduledEvent: return to_module_proc<FN_PSL_EditScheduledEvent>(edit_event);
    case FN_VXM_AbortRealtime: return to_module_proc<FN_VXM_AbortRealtime>(abort_realtime);
    case FN_VXM_RunBatchCommand: return to_module_proc<FN_VXM_RunBatchCommand>(run_batch);
    case FN_VXM_DeleteProfile: return to_module_proc<FN_VXM_DeleteProfile>(delete_profile);
    case FN_PSL_GenerateReport: return to_module_proc<FN_PSL_GenerateReport>(generate_report);
    case FN_VXM_UpdatePanel: return to_module_proc<FN_VXM_UpdatePanel>(update_panel);
    default: return nullptr;
  }
}
