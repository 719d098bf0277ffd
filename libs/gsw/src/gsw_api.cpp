// The library's exported functions (bound by ordinal, see gswdll32.def):
// starting and stopping the chart server, and building, saving and closing
// charts. Charts can be drawn only while this process has started the
// library; without a server the calls answer failure and draw nothing.
// A start launches the server and returns; the first chart, and the last
// stop, wait for its window.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "chart.h"
#include "server_link.h"
#include "vx_win_barrier.h"

using gsw::Chart;

namespace {

struct Library {
  std::mutex lock;
  int starts = 0;  // successful starts of this process not yet stopped
  std::map<int, Chart> charts;
  int current = 0;
  int next_id = 1;
  // The server this process launched, until its window has been seen: a
  // start does not wait for it (a new process under Wine takes a good part
  // of a second), the first chart and the stop do.
  HANDLE launched = nullptr;
  bool attach_due = false;  // asked for while the server was starting
};

Library& library() {
  static Library lib;
  return lib;
}

HWND find_server() { return FindWindowA(gsw::kServerClass, gsw::kServerTitle); }

std::string module_folder() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&find_server), &self);
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// Starts GSW32.exe from this library's folder; null when it cannot run.
HANDLE launch_server() {
  std::string exe = module_folder() + gsw::kServerExe;
  std::string command = "\"" + exe + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

LRESULT tell_server(UINT msg, bool& ok) {
  DWORD_PTR answer = 0;
  HWND server = find_server();
  ok = server && SendMessageTimeoutA(server, msg, WPARAM(GetCurrentProcessId()), 0, SMTO_ABORTIFHUNG, 5000, &answer);
  return LRESULT(answer);
}

// Waits (at most about ten seconds) for the window of the server this
// process launched and hands it the attach asked for meanwhile; false when
// no server came up.
bool await_server(Library& lib) {
  if (!lib.launched) return true;
  WaitForInputIdle(lib.launched, 5000);
  bool found = false;
  for (int i = 0; i < 200 && !found; ++i) {
    found = find_server() != nullptr;
    if (!found && WaitForSingleObject(lib.launched, 50) == WAIT_OBJECT_0) {
      found = find_server() != nullptr;  // a copy that lost the race to another
      break;
    }
  }
  CloseHandle(lib.launched);
  lib.launched = nullptr;
  bool ok = false;
  if (found && lib.attach_due) tell_server(gsw::kMsgAttach, ok);
  lib.attach_due = false;
  return found;
}

// The chart that calls between open and close act on, or null.
Chart* current(Library& lib) {
  if (lib.starts <= 0) return nullptr;
  auto it = lib.charts.find(lib.current);
  return it == lib.charts.end() ? nullptr : &it->second;
}

std::string text_of(const char* s) { return s ? std::string(s, strnlen(s, 4096)) : std::string(); }

std::vector<std::string> texts_of(int count, const char* const* texts, int limit) {
  std::vector<std::string> out;
  if (!texts || count <= 0) return out;
  for (int i = 0; i < std::min(count, limit); ++i) out.push_back(text_of(texts[i]));
  return out;
}

}  // namespace

#define GSW_EXPORT extern "C" __declspec(dllexport)

GSW_EXPORT int WINAPI GSW_Start(const char* /*options*/, const char* /*mode*/) try {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  if (!lib.launched && !find_server() && !(lib.launched = launch_server())) return 1;
  ++lib.starts;
  return 0;
} VXW_BARRIER(1)

GSW_EXPORT int WINAPI GSW_Stop() try {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  if (lib.starts <= 0) return 1;
  if (--lib.starts == 0) {
    lib.charts.clear();
    // A server still starting is waited for, or it would stay with no one
    // to stop it.
    await_server(lib);
    bool ok = false;
    tell_server(gsw::kMsgStop, ok);  // the server stays while others use it
  }
  return 0;
} VXW_BARRIER(1)

GSW_EXPORT int WINAPI GSW_Attach() try {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  if (lib.launched && !find_server()) {
    lib.attach_due = true;
    return 0;
  }
  bool ok = false;
  tell_server(gsw::kMsgAttach, ok);
  return ok ? 0 : 1;
} VXW_BARRIER(1)

GSW_EXPORT int WINAPI GSW_Detach() try {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  if (lib.attach_due) {  // the server never heard of this process
    lib.attach_due = false;
    return 0;
  }
  bool ok = false;
  tell_server(gsw::kMsgDetach, ok);
  return ok ? 0 : 1;
} VXW_BARRIER(1)

GSW_EXPORT double WINAPI GSW_ScreenWidth() try { return double(GetSystemMetrics(SM_CXSCREEN)); } VXW_BARRIER(0.0)
GSW_EXPORT double WINAPI GSW_ScreenHeight() try { return double(GetSystemMetrics(SM_CYSCREEN)); } VXW_BARRIER(0.0)

// Width and height are pixels; the other arguments are accepted as given.
GSW_EXPORT int WINAPI GSW_OpenGraph(int, int, int, int, double width, double height, double /*scale*/, int, int,
                                    const char*) try {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  if (lib.starts <= 0) return 0;
  // Charts are drawn only with a server running: the first one waits for
  // the server this process started.
  if (!await_server(lib)) {
    lib.starts = 0;
    return 0;
  }
  auto side = [](double v) { return std::isfinite(v) ? std::clamp(int(std::lround(v)), 32, 4000) : 320; };
  Chart chart;
  chart.width = side(width);
  chart.height = side(height);
  int id = lib.next_id++;
  if (lib.next_id <= 0) lib.next_id = 1;
  lib.charts[id] = std::move(chart);
  lib.current = id;
  return id;
} VXW_BARRIER(0)

GSW_EXPORT int WINAPI GSW_CloseGraph(int chart) try {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  if (!lib.charts.erase(chart)) return 1;
  if (lib.current == chart) lib.current = 0;
  return 0;
} VXW_BARRIER(1)

GSW_EXPORT int WINAPI GSW_Refresh() try { return 0; } VXW_BARRIER(1)

// Applies a change to the current chart; 1 when there is none.
template <typename F>
int with_chart(F change) {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.lock);
  Chart* c = current(lib);
  if (!c) return 1;
  change(*c);
  return 0;
}

GSW_EXPORT int WINAPI GSW_SetFrame(int on) try {
  return with_chart([&](Chart& c) { c.frame = on != 0; });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetColours(int count) try {
  return with_chart([&](Chart& c) { c.colours = std::clamp(count, 1, 15); });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetTextStyle(int element, int family, int flags, int scale) try {
  if (element < 0 || element > 3) return 1;
  return with_chart([&](Chart& c) {
    c.text[element].family = family;
    c.text[element].bold = (flags & GSW_TEXT_BOLD) != 0;
    c.text[element].scale = scale > 0 ? scale : 100;
  });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetTitle(const char* title) try {
  return with_chart([&](Chart& c) { c.title = text_of(title); });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetBottomTitle(const char* title) try {
  return with_chart([&](Chart& c) { c.bottom_title = text_of(title); });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetLeftTitle(const char* title) try {
  return with_chart([&](Chart& c) { c.left_title = text_of(title); });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetLabels(int count, const char* const* labels) try {
  return with_chart([&](Chart& c) { c.labels = texts_of(count, labels, 1000); });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetLegends(int count, const char* const* texts) try {
  return with_chart([&](Chart& c) { c.legends = texts_of(count, texts, GSW_MAX_LEGENDS); });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetLegendStyle(int, int /*position*/, int scale, int max_entries, int) try {
  return with_chart([&](Chart& c) {
    c.legend_scale = scale > 0 ? scale : 100;
    if (max_entries > 0 && size_t(max_entries) < c.legends.size()) c.legends.resize(max_entries);
  });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetData(int points, int series, const double* values) try {
  if (points < 0 || series < 0 || (points > 0 && series > 0 && !values) || int64_t(points) * series > 1000000) return 1;
  return with_chart([&](Chart& c) {
    c.points = points;
    c.series = series;
    c.values.assign(values, values + size_t(points) * series);
  });
} VXW_BARRIER(1)
GSW_EXPORT int WINAPI GSW_SetStyle(int style, int flags, int) try {
  return with_chart([&](Chart& c) {
    c.style = style;
    c.flags = flags;
  });
} VXW_BARRIER(1)

GSW_EXPORT int WINAPI GSW_SaveGraph(int, int, int, int, int, int, int, int, int format, int, const char* path) try {
  if (!path || !*path) return 1;
  Chart copy;
  {
    Library& lib = library();
    std::lock_guard<std::mutex> hold(lib.lock);
    Chart* c = current(lib);
    if (!c) return 1;
    copy = *c;
  }
  bool ok = format == GSW_FORMAT_METAFILE ? gsw::save_metafile(copy, path)
            : format == GSW_FORMAT_BITMAP ? gsw::save_bitmap(copy, path)
                                          : false;
  return ok ? 0 : 1;
} VXW_BARRIER(1)
