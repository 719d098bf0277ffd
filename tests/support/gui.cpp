// GUI helpers of the test kit: finding, reading and driving windows of the
// program under test, and its message boxes.
#include <cstdio>

#include "vx_testkit.h"

namespace vxtest {
namespace {
// Carries the query in and the window out through the LPARAM of EnumWindows. The query is only
// pointed to, which holds because the enumeration ends before find_window returns.
struct FindState {
  const WindowQuery* query;
  HWND found;
};

// An empty class or title and a process id of 0 match everything. The class is compared without
// regard to case, the title exactly and in full.
bool matches(HWND w, const WindowQuery& q) {
  if (q.visible_only && !IsWindowVisible(w)) return false;
  if (q.process_id) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != q.process_id) return false;
  }
  if (!q.class_name.empty() && lstrcmpiA(window_class(w).c_str(), q.class_name.c_str()) != 0) return false;
  if (!q.title.empty() && window_text(w) != q.title) return false;
  return true;
}

BOOL CALLBACK find_proc(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<FindState*>(lp);
  if (!matches(w, *s->query)) return TRUE;
  s->found = w;
  // FALSE ends the enumeration, so the first match wins.
  return FALSE;
}

BOOL CALLBACK collect_text(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<std::string>*>(lp)->push_back(window_text(w));
  return TRUE;
}

}  // namespace

// Text beyond 1023 characters is cut. For a control in another process GetWindowTextA does not ask
// the control for its text, so use control_text there.
std::string window_text(HWND w) {
  char buf[1024] = {};
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

std::string window_class(HWND w) {
  char buf[256] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

HWND find_window(const WindowQuery& query) {
  FindState s{&query, nullptr};
  EnumWindows(find_proc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Looks again on each round of the message loop and returns null when time runs out. The timeout
// must be positive: with 0 the loop is never entered and no look is taken.
HWND wait_for_window(const WindowQuery& query, int timeout_ms) {
  HWND w = nullptr;
  pump_messages(timeout_ms, [&] { return (w = find_window(query)) != nullptr; });
  return w;
}

bool wait_window_gone(HWND window, int timeout_ms) {
  bool gone = false;
  pump_messages(timeout_ms, [&] { return gone = !IsWindow(window); });
  // The last look catches a window that went after the final round, and serves a timeout of 0.
  return gone || !IsWindow(window);
}

std::vector<std::string> control_texts(HWND window) {
  std::vector<std::string> texts;
  EnumChildWindows(window, collect_text, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// True means the command was queued, not that it was handled. Posting keeps the caller from
// blocking when the command opens a modal dialog.
bool post_command(HWND window, WORD command) {
  return PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0) != 0;
}

// ---- ForeignBoxCatcher ------------------------------------------------------

namespace {
// The catchers each thread made, for pump_messages to poll.
thread_local std::vector<ForeignBoxCatcher*> t_foreign_catchers;

std::string handle_text(const void* h) {
  char buf[32];
  snprintf(buf, sizeof buf, "%p", h);
  return buf;
}

// A thread that Wine started without a desktop takes its creator's, or the
// interactive one by name.
std::string attach_desktop(HDESK creator) {
  // The note records each step taken, and describe() shows it when a test fails to see a box.
  std::string note = "own " + handle_text(GetThreadDesktop(GetCurrentThreadId())) + ", creator's " +
                     handle_text(creator);
  if (GetThreadDesktop(GetCurrentThreadId())) return note;
  // SetThreadDesktop fails for a thread that already has windows or hooks, so run() calls this
  // before its first scan.
  if (creator && SetThreadDesktop(creator)) return note + ", took the creator's";
  // OpenDesktopA looks in the process's window station, so a station must be set before "Default"
  // is opened.
  if (!GetProcessWindowStation()) {
    HWINSTA station = OpenWindowStationA("WinSta0", FALSE, GENERIC_ALL);
    note += ", window station " + handle_text(station);
    if (station) SetProcessWindowStation(station);
  }
  HDESK named = OpenDesktopA("Default", 0, FALSE, GENERIC_ALL);
  note += ", opened Default " + handle_text(named);
  if (named && SetThreadDesktop(named)) note += ", took it";
  return note;
}
}  // namespace

ForeignBoxCatcher::ForeignBoxCatcher(DWORD process_id, int answer)
    : process_id_(process_id), answer_(answer), owner_thread_(GetCurrentThreadId()) {
  InitializeCriticalSection(&lock_);
  // Read here because it must be the creator's desktop; inside the lambda it would be that of the
  // new thread.
  HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
  // With id 0 the catcher is not listed for polling and its thread returns at once, so it records
  // and presses nothing.
  if (process_id_) t_foreign_catchers.push_back(this);
  thread_ = std::thread([this, desktop] { run(desktop); });
}

// The thread is joined before the lock is deleted because scan() uses the lock. The list of
// catchers is per thread, so a catcher must be destroyed on the thread that made it, or its
// pointer stays in that thread's list.
ForeignBoxCatcher::~ForeignBoxCatcher() {
  stop_ = true;
  thread_.join();
  auto& mine = t_foreign_catchers;
  for (size_t i = 0; i < mine.size(); ++i)
    if (mine[i] == this) mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
  DeleteCriticalSection(&lock_);
}

// Returns a copy made under the lock, since the watcher thread may add a box at any time.
std::vector<MessageBoxCatcher::Box> ForeignBoxCatcher::boxes() const {
  EnterCriticalSection(&lock_);
  auto copy = boxes_;
  LeaveCriticalSection(&lock_);
  return copy;
}

std::string ForeignBoxCatcher::describe() const {
  EnterCriticalSection(&lock_);
  std::string text;
  for (const auto& b : boxes_) text += "[" + b.caption + "] " + b.text + "\n";
  text += "windows of process " + std::to_string(process_id_) + " at the last look: " +
          (last_look_.empty() ? "none" : last_look_) + "\ncatcher thread desktop: " + desktops_ + "\n";
  LeaveCriticalSection(&lock_);
  return text;
}

// Called by pump_messages on each round, so a waiting test also scans from its own thread, which
// may see windows that the watcher does not.
void poll_foreign_box_catchers() {
  for (ForeignBoxCatcher* c : t_foreign_catchers) c->poll();
}

namespace {
struct BoxScan {
  DWORD process_id;
  std::vector<HWND> boxes;
  std::string windows;
};

BOOL CALLBACK scan_boxes(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<BoxScan*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  // Windows of the calling process are passed over even when its own id was given.
  if (pid != s->process_id || pid == GetCurrentProcessId()) return TRUE;
  const std::string cls = window_class(w);
  const bool visible = IsWindowVisible(w) != FALSE;
  // Bounds the text kept for describe(). The length is tested before adding, so the last entry may
  // run past 2000.
  if (s->windows.size() < 2000)
    s->windows += "[" + cls + " '" + window_text(w) + "'" + (visible ? "" : " hidden") + "] ";
  if (cls != "#32770" || !visible) return TRUE;
  // A message box has a button among the standard answers.
  if (GetDlgItem(w, IDOK) || GetDlgItem(w, IDCANCEL) || GetDlgItem(w, IDYES) || GetDlgItem(w, IDNO))
    s->boxes.push_back(w);
  return TRUE;
}

// The system's own message box: its icon and text controls have these ids.
bool IsPlainMessageBox(HWND box) { return GetDlgItem(box, 1088) && GetDlgItem(box, 0xFFFF); }

}  // namespace

void ForeignBoxCatcher::poll() {
  if (GetCurrentThreadId() == owner_thread_) scan("creator");
}

// Runs on both the watcher and the creator thread. The lock is held from looking a box up to
// posting its click, so the two cannot both answer the same sighting.
void ForeignBoxCatcher::scan(const char* from) {
  BoxScan found{process_id_, {}, {}};
  EnumWindows(scan_boxes, reinterpret_cast<LPARAM>(&found));
  EnterCriticalSection(&lock_);
  // A thread that sees nothing leaves the last look of the other one.
  if (!found.windows.empty()) last_look_ = std::string("(") + from + ") " + found.windows;
  for (HWND box : found.boxes) {
    // seen_ and clicked_ run in parallel: the same index gives a box and the tick of its last
    // click. They must grow together.
    size_t known = 0;
    while (known < seen_.size() && seen_[known] != box) ++known;
    if (known == seen_.size()) {
      seen_.push_back(box);
      clicked_.push_back(0);
      // A box is recorded once per window handle, however often it is clicked.
      boxes_.push_back({window_text(box), message_box_text(box)});
    } else if (GetTickCount() - clicked_[known] < 1000 || !IsPlainMessageBox(box)) {
      continue;
    }
    // A message box still there a second after its click lost it: it is
    // clicked again. Other dialogs may rightly stay open after OK.
    clicked_[known] = GetTickCount();
    HWND button = GetDlgItem(box, answer_);
    // A box without the wanted button is answered with OK, for example a plain MB_OK box when the
    // answer is IDYES.
    if (!button) button = GetDlgItem(box, IDOK);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  LeaveCriticalSection(&lock_);
}

void ForeignBoxCatcher::run(HDESK desktop) {
  if (!process_id_) return;
  std::string note = attach_desktop(desktop);
  EnterCriticalSection(&lock_);
  desktops_ = note;
  LeaveCriticalSection(&lock_);
  while (!stop_) {
    scan("watcher");
    Sleep(20);
  }
}

// ---- Program ----------------------------------------------------------------

Program::Program(const std::string& exe, const std::string& args) {
  // The program starts in its own folder, so exe must be a path with a backslash in it.
  std::string folder = exe.substr(0, exe.find_last_of('\\'));
  // The quotes keep a path with spaces in one piece: C:\my tests\box.exe with the argument first
  // gives "C:\my tests\box.exe" first.
  std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    CloseHandle(pi.hThread);
    // The process handle is kept for wait() and exit_code() and closed by the destructor. If the
    // start fails it is not set, and the other methods test for that.
    process_ = pi.hProcess;
    id_ = pi.dwProcessId;
  }
}

Program::~Program() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // TerminateProcess returns before the process is gone, so up to 5 seconds are given for its
    // end.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

bool Program::wait(int timeout_ms) {
  if (!process_) return false;
  bool ended = false;
  // Pumping while waiting also polls this thread's foreign box catchers, which may be what lets
  // the program end.
  pump_messages(timeout_ms, [&] { return ended = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; });
  return ended || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

DWORD Program::exit_code() const {
  // STILL_ACTIVE is the result both while the program runs and when it never started, so call
  // wait() first.
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace vxtest
