// Start and stop of the chart server, and the ordinal binding of its
// library. The library is loaded by full path from the program folder the
// first time a chart or a start needs it, never while the engine loads.
#include "chart_server.h"

#include <string>

#include "error_display.h"
#include "folders.h"
#include "quillan_charts.h"
#include "system_info.h"
#include "export_barrier.h"

namespace {

struct Binding {
  HMODULE module = nullptr;
  ChartServerCalls calls{};
  bool complete = false;
} g_lib;

const ChartServerCalls* g_override = nullptr;

// Process-wide: the chart server is started once per logon.
bool g_started = false;  // ordinal 1 answered 0
HANDLE g_token = nullptr;

template <typename F>
bool bind(F& slot, int ordinal) {
  FARPROC p = GetProcAddress(g_lib.module, MAKEINTRESOURCEA(ordinal));
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(p));
  return p != nullptr;
}

// Mode 1 is the module's start for the process, mode 0 a report's; only one
// of them acts, by the kind of system.
bool mode_acts(int mode) {
  DWORD platform = 0, major = 0;
  GetOSInfo(&platform, &major);
  bool old_nt = platform == VER_PLATFORM_WIN32_NT && major < 4;
  return (mode == 1 && !old_nt) || (mode == 0 && old_nt);
}

const char kStartFailed[] =
    "Graphics library failed to load. Graphing will be disabled. Try killing the \"GSW32.exe\" from the Task "
    "Manager and restart Vexlanes.";

}  // namespace

const ChartServerCalls* ChartServer() {
  if (g_override) return g_override;
  // A library that failed to load or bind is tried again at the next use.
  if (!g_lib.complete) {
    if (g_lib.module) FreeLibrary(g_lib.module);
    Engine_EnsureProgramFolder();
    std::string path = Engine_ProgramFolder() + "GSWDLL32.DLL";
    g_lib.module = LoadLibraryA(path.c_str());
    if (g_lib.module) {
      ChartServerCalls& c = g_lib.calls;
      g_lib.complete =
          bind(c.start, GSW_ORD_START) && bind(c.stop, GSW_ORD_STOP) && bind(c.open, GSW_ORD_OPEN) &&
          bind(c.close, GSW_ORD_CLOSE) && bind(c.frame, GSW_ORD_FRAME) && bind(c.colours, GSW_ORD_COLOURS) &&
          bind(c.screenWidth, GSW_ORD_SCREEN_WIDTH) && bind(c.screenHeight, GSW_ORD_SCREEN_HEIGHT) &&
          bind(c.save, GSW_ORD_SAVE) && bind(c.attach, GSW_ORD_ATTACH) && bind(c.detach, GSW_ORD_DETACH) &&
          bind(c.refresh, GSW_ORD_REFRESH) && bind(c.data, GSW_ORD_DATA) && bind(c.labels, GSW_ORD_LABELS) &&
          bind(c.legends, GSW_ORD_LEGENDS) && bind(c.title, GSW_ORD_TITLE) &&
          bind(c.bottomTitle, GSW_ORD_BOTTOM_TITLE) && bind(c.leftTitle, GSW_ORD_LEFT_TITLE) &&
          bind(c.style, GSW_ORD_STYLE) && bind(c.textStyle, GSW_ORD_TEXT_STYLE) &&
          bind(c.legendStyle, GSW_ORD_LEGEND_STYLE);
    }
  }
  return g_lib.complete ? &g_lib.calls : nullptr;
}

int ChartServerStarted() { return g_started ? 1 : 0; }

HANDLE ChartServerLogonToken() { return g_token; }

void ChartServer_Override(const ChartServerCalls* calls) { g_override = calls; }

extern "C" QUILLAN_API void WINAPI InitGSWLibrary(int mode, HANDLE logonToken) try {
  if (!mode_acts(mode)) return;
  g_token = logonToken;
  // One start per process until its stop: a second would leave the server
  // counted as used after the one stop that FreeGSWLibrary makes.
  if (g_started) return;
  // The server program is started as the process itself, not as the user
  // the service impersonates.
  if (g_token) RevertToSelf();
  const ChartServerCalls* gsw = ChartServer();
  g_started = gsw && gsw->start("", "C") == 0;
  if (!g_started) {
    Engine_ShowError("Vexlanes", kStartFailed);
    return;
  }
  if (g_token) ImpersonateLoggedOnUser(g_token);
  HWND server = FindWindowA("GS_Server", "Graphics Server");
  if (server && IsIconic(server)) ShowWindow(server, SW_HIDE);
  gsw->attach();
} QUILLAN_BARRIER()

extern "C" QUILLAN_API void WINAPI FreeGSWLibrary(int mode) try {
  if (!mode_acts(mode) || !g_started) return;
  const ChartServerCalls* gsw = ChartServer();
  gsw->detach();
  gsw->stop();
  g_started = false;
} QUILLAN_BARRIER()
