// GUI helpers of the test kit: finding, reading and driving windows of the
// program under test, and its message boxes.
#include <cstdio>

#include "vx_testkit.h"

namespace vxtest {
namespace {
struct FindState {
  const WindowQuery* query;
  HWND found;
};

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
  return FALSE;
}

BOOL CALLBACK collect_text(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<std::string>*>(lp)->push_back(window_text(w));
  return TRUE;
}

}  // namespace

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

HWND wait_for_window(const WindowQuery& query, int timeout_ms) {
  HWND w = nullptr;
  pump_messages(timeout_ms, [&] { return (w = find_window(query)) != nullptr; });
  return w;
}

bool wait_window_gone(HWND window, int timeout_ms) {
  bool gone = false;
  pump_messages(timeout_ms, [&] { return gone = !IsWindow(window); });
  return gone || !IsWindow(window);
}

std::vector<std::string> control_texts(HWND window) {
  std::vector<std::string> texts;
  EnumChildWindows(window, collect_text, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool post_command(HWND window, WORD command) {
  return PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0) != 0;
}

// ---- ForeignBoxCatcher ------------------------------------------------------

ForeignBoxCatcher::ForeignBoxCatcher(DWORD process_id, int answer) : process_id_(process_id), answer_(answer) {
  InitializeCriticalSection(&lock_);
  HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
  thread_ = std::thread([this, desktop] { run(desktop); });
}

ForeignBoxCatcher::~ForeignBoxCatcher() {
  stop_ = true;
  thread_.join();
  DeleteCriticalSection(&lock_);
}

std::vector<MessageBoxCatcher::Box> ForeignBoxCatcher::boxes() const {
  EnterCriticalSection(&lock_);
  auto copy = boxes_;
  LeaveCriticalSection(&lock_);
  return copy;
}

namespace {
struct BoxScan {
  DWORD process_id;
  std::vector<HWND> boxes;
};

BOOL CALLBACK scan_boxes(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<BoxScan*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->process_id || pid == GetCurrentProcessId()) return TRUE;
  if (window_class(w) != "#32770" || !IsWindowVisible(w)) return TRUE;
  // A message box has a button among the standard answers.
  if (GetDlgItem(w, IDOK) || GetDlgItem(w, IDCANCEL) || GetDlgItem(w, IDYES) || GetDlgItem(w, IDNO))
    s->boxes.push_back(w);
  return TRUE;
}

// The system's own message box: its icon and text controls have these ids.
bool IsPlainMessageBox(HWND box) { return GetDlgItem(box, 1088) && GetDlgItem(box, 0xFFFF); }

}  // namespace

void ForeignBoxCatcher::run(HDESK desktop) {
  if (!process_id_) return;
  // Late in a long test run Wine may start a thread of this process with no
  // desktop; such a thread sees no windows at all. It takes its creator's.
  if (!GetThreadDesktop(GetCurrentThreadId()) && desktop) SetThreadDesktop(desktop);
  while (!stop_) {
    BoxScan scan{process_id_, {}};
    EnumWindows(scan_boxes, reinterpret_cast<LPARAM>(&scan));
    for (HWND box : scan.boxes) {
      size_t known = 0;
      while (known < seen_.size() && seen_[known] != box) ++known;
      if (known == seen_.size()) {
        seen_.push_back(box);
        clicked_.push_back(0);
        EnterCriticalSection(&lock_);
        boxes_.push_back({window_text(box), message_box_text(box)});
        LeaveCriticalSection(&lock_);
      } else if (GetTickCount() - clicked_[known] < 1000 || !IsPlainMessageBox(box)) {
        continue;
      }
      // A message box still there a second after its click lost it: it is
      // clicked again. Other dialogs may rightly stay open after OK.
      clicked_[known] = GetTickCount();
      HWND button = GetDlgItem(box, answer_);
      if (!button) button = GetDlgItem(box, IDOK);
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    }
    Sleep(20);
  }
}

// ---- Program ----------------------------------------------------------------

Program::Program(const std::string& exe, const std::string& args) {
  std::string folder = exe.substr(0, exe.find_last_of('\\'));
  std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    id_ = pi.dwProcessId;
  }
}

Program::~Program() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

bool Program::wait(int timeout_ms) {
  if (!process_) return false;
  bool ended = false;
  pump_messages(timeout_ms, [&] { return ended = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; });
  return ended || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

DWORD Program::exit_code() const {
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace vxtest
