// Screenshots of the test display. Without a window manager a capture of
// the X root window shows windows mapped after the first one (menus,
// dialogs) as black boxes, so each visible top-level window is captured on
// its own from its X window and the pictures are laid over a plain
// background where the windows stand, bottom one first.
//
// Only the windows of this test and of the programs it started are taken:
// tests running beside it share the display, and capturing (and waiting
// for) their windows made every capture slower the more ran at once, and
// could stall on another test's busy window.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "vx_testkit.h"

namespace vxtest {
namespace {

// The build folder is the parent of the product tree.
std::string build_folder() {
  std::string p = product_dir();
  size_t slash = p.find_last_of('\\');
  return slash == std::string::npos ? p : p.substr(0, slash);
}

// The build folder is on drive Z:, which Wine maps to the Unix root.
bool unix_path_of(const std::string& windows_path, std::string* unix_path) {
  if (windows_path.rfind("Z:\\", 0) != 0 && windows_path.rfind("z:\\", 0) != 0) return false;
  *unix_path = windows_path.substr(2);
  for (char& c : *unix_path)
    if (c == '\\') c = '/';
  return true;
}

struct Shot {
  unsigned long x_window;
  HWND window;
};

struct Collect {
  std::unordered_set<DWORD> processes;
  std::vector<Shot> shots;
};

// This process and every process started from it, however deep (the
// program under test, a chart server it started).
std::unordered_set<DWORD> own_processes() {
  std::unordered_set<DWORD> own = {GetCurrentProcessId()};
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return own;
  std::vector<std::pair<DWORD, DWORD>> parents;  // process, its parent
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry))
    parents.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  CloseHandle(snap);
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& p : parents)
      if (!own.count(p.first) && own.count(p.second)) grew = own.insert(p.first).second;
  }
  return own;
}

// Visible top-level windows of those processes from the top down, with the
// X window Wine made for each (a window property Wine keeps in its server,
// so it is readable for other processes' windows too).
BOOL CALLBACK collect_window(HWND w, LPARAM lp) {
  auto* collect = reinterpret_cast<Collect*>(lp);
  if (!IsWindowVisible(w)) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (!collect->processes.count(process)) return TRUE;
  RECT r;
  if (!GetWindowRect(w, &r) || r.right <= r.left || r.bottom <= r.top) return TRUE;
  auto id = reinterpret_cast<ULONG_PTR>(GetPropA(w, "__wine_x11_whole_window"));
  if (!id) return TRUE;
  collect->shots.push_back({static_cast<unsigned long>(id), w});
  return TRUE;
}

bool run_unix(const char* program, std::string command_line) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Wine neither waits for a Unix program's end through its handle nor passes
// its exit code on: the script moves the finished picture into place last,
// so its name appearing is the end.
bool wait_for_file(const std::string& windows_path, int timeout_ms) {
  bool done = false;
  pump_messages(timeout_ms, [&] {
    done = GetFileAttributesA(windows_path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!done) Sleep(50);
    return done;
  });
  return done;
}

bool composed_screenshot(const std::string& folder, const std::string& name, const std::string& png) {
  std::string unix_folder;
  if (!unix_path_of(folder, &unix_folder)) return false;
  Collect collect;
  collect.processes = own_processes();
  EnumWindows(collect_window, reinterpret_cast<LPARAM>(&collect));
  const std::vector<Shot>& shots = collect.shots;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // An X window keeps no picture of its own: what Wine has not put on it
  // since it was mapped (or since another window lay over it) reads back
  // black. Every window draws itself again first: at once for this
  // process's windows; another process's are only marked, since waiting for
  // its paint has no bound when it is busy, and paint while we pump.
  for (const Shot& shot : shots) {
    UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    if (window_of_this_process(shot.window)) flags |= RDW_UPDATENOW;
    RedrawWindow(shot.window, nullptr, nullptr, flags);
  }
  pump_messages(300);

  // Captures of parallel tests take turns: two at once on one display have
  // hung the X server; each grab is bounded as well. The turn is the
  // display's: test runs on other displays of the machine do not wait.
  // The end marker is written however the script ends, so a capture that
  // could not get its turn costs the lock's wait, not the caller's.
  std::string script = "trap \"touch '" + unix_folder + "/" + name + ".end'\" EXIT\n";
  script += "lock=/tmp/vx_screenshot$(printf %s \"$DISPLAY\" | tr -c 'A-Za-z0-9' _).lock\n";
  script += "exec 9>\"$lock\" && /usr/bin/flock -w 40 9 || exit 1\n";
  script += "cd '" + unix_folder + "' || exit 1\n";
  script += "parts=$(mktemp -d) || exit 1\nset --\n";
  int n = 0;
  for (auto it = shots.rbegin(); it != shots.rend(); ++it, ++n) {
    char line[600];
    // Where the X window stands (a window's X window may leave out the frame
    // a window manager would draw), then its picture; a window that went
    // away meanwhile is left out.
    std::snprintf(line, sizeof line,
                  "at=$(/usr/bin/xwininfo -id 0x%lx 2>/dev/null | /usr/bin/awk '/Absolute upper-left X/ {x=$4} "
                  "/Absolute upper-left Y/ {y=$4} END {if (x != \"\") printf \"%%+d%%+d\", x, y}') && "
                  "[ -n \"$at\" ] && /usr/bin/timeout 15 /usr/bin/import -window 0x%lx \"$parts/%d.png\" 2>/dev/null && "
                  "set -- \"$@\" \"$parts/%d.png\" -geometry \"$at\" -composite\n",
                  it->x_window, it->x_window, n, n);
    script += line;
  }
  char line[300];
  std::snprintf(line, sizeof line, "/usr/bin/convert -size %dx%d xc:'#3a6ea5' \"$@\" '%s.part.png' 2>/dev/null\n",
                width, height, name.c_str());
  script += line;
  script += "mv -f '" + name + ".part.png' '" + name + ".png'\nrm -rf \"$parts\"\n";

  std::string script_path = folder + "\\" + name + ".sh";
  FILE* f = fopen(script_path.c_str(), "wb");
  if (!f) return false;
  bool written = fwrite(script.data(), 1, script.size(), f) == script.size();
  fclose(f);
  std::string unix_script;
  if (!written || !unix_path_of(script_path, &unix_script)) return false;
  std::string end_marker = folder + "\\" + name + ".end";
  DeleteFileA(png.c_str());
  DeleteFileA(end_marker.c_str());
  bool done = run_unix("/bin/sh", "/bin/sh " + unix_script) && wait_for_file(end_marker, 60000) &&
              GetFileAttributesA(png.c_str()) != INVALID_FILE_ATTRIBUTES;
  DeleteFileA(script_path.c_str());
  DeleteFileA(end_marker.c_str());
  return done;
}

// The whole display through GDI, as a BMP file: where the picture tools are
// missing.
bool gdi_screenshot(const std::string& path) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up, as a BMP file stores it
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    ok = BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY) != 0;
    SelectObject(mem, old);
    GdiFlush();
  }
  if (ok) {
    DWORD stride = ((w * 3 + 3) / 4) * 4, size = stride * h;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    bi.bmiHeader.biSizeImage = size;
    FILE* f = fopen(path.c_str(), "wb");
    ok = f && fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         fwrite(bits, size, 1, f) == 1;
    if (f) fclose(f);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace

std::string take_screenshot(const std::string& name) {
  std::string folder = build_folder() + "\\screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string png = folder + "\\" + name + ".png";
  // After one capture has failed (the display busy with other tests' turns)
  // the rest of this program's pictures come from GDI straight away.
  static bool composed_failed = false;
  if (!composed_failed) {
    if (composed_screenshot(folder, name, png)) return png;
    composed_failed = true;
  }
  std::string bmp = folder + "\\" + name + ".bmp";
  return gdi_screenshot(bmp) ? bmp : std::string();
}

}  // namespace vxtest
