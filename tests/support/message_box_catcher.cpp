#include "vx_testkit.h"

namespace vxtest {
namespace {
// One catcher per thread; nested catchers chain to the outer one.
thread_local MessageBoxCatcher* t_current = nullptr;
}  // namespace

// The message text of a standard message box is its one static control
// that is not an icon.
std::string message_box_text(HWND box) {
  std::string text;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (lstrcmpiA(window_class(c).c_str(), "Static") != 0) continue;
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    std::string t = window_text(c);
    if (!t.empty()) text = t;
  }
  return text;
}

bool window_of_this_process(HWND window) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == GetCurrentProcessId();
}

MessageBoxCatcher::MessageBoxCatcher(int answer) : answer_(answer) {
  previous_ = t_current;
  t_current = this;
  hook_ = SetWindowsHookExA(WH_CBT, hook_proc, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
  if (hook_) UnhookWindowsHookEx(hook_);
  t_current = previous_;
}

LRESULT CALLBACK MessageBoxCatcher::hook_proc(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && t_current) {
    HWND w = reinterpret_cast<HWND>(wp);
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0) t_current->on_activate(w);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

void MessageBoxCatcher::on_activate(HWND box) {
  if (!window_of_this_process(box)) return;
  // Dialogs other than message boxes are left to the test that opened them.
  if (!GetDlgItem(box, IDOK) && !GetDlgItem(box, IDCANCEL) && !GetDlgItem(box, IDYES) &&
      !GetDlgItem(box, IDNO) && !GetDlgItem(box, IDABORT) && !GetDlgItem(box, IDRETRY))
    return;
  // A dialog with fields of its own (an edit, a list, tabs) is a form the
  // test drives, never a message box, even when it has a Cancel button.
  bool form = false;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM found) -> BOOL {
        char cls[32] = "";
        GetClassNameA(child, cls, sizeof cls);
        for (const char* kind : {"Edit", "ComboBox", "SysListView32", "SysTabControl32"})
          if (lstrcmpiA(cls, kind) == 0) *reinterpret_cast<bool*>(found) = true;
        return !*reinterpret_cast<bool*>(found);
      },
      reinterpret_cast<LPARAM>(&form));
  if (form) return;
  // A box is activated again whenever a window of another program on the
  // same display (a test running beside this one) takes the focus from it.
  if (GetPropA(box, "vx_caught")) return;
  SetPropA(box, "vx_caught", reinterpret_cast<HANDLE>(1));
  boxes_.push_back({window_text(box), message_box_text(box)});
  HWND button = GetDlgItem(box, answer_);
  if (button)
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  else
    EndDialog(box, answer_);
}

void pump_messages(int ms, const std::function<bool()>& done) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    poll_foreign_box_catchers();
    if (done && done()) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace vxtest
