// The program's Add wizard driven from the test process, as a user drives
// it: the shared part of the program-level wizard tests.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "alert_page_ids.h"
#include "editor_page.h"
#include "vx_testkit.h"

namespace alerttest {

// The first visible top-level window of `pid` whose caption begins with
// `caption`.
inline HWND FindOwnedWindow(DWORD pid, const std::string& caption) {
  struct Search {
    DWORD pid;
    const std::string* caption;
    HWND found;
  } search{pid, &caption, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !IsWindowVisible(w)) return TRUE;
        if (vxtest::window_text(w).rfind(*s->caption, 0) != 0) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Sets the check box of a list view row in the program (state image 2
// ticked, 1 clear), through a block of the program's memory.
inline bool SetListCheck(HWND list, int row, bool checked) {
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  bool done = false;
  if (void* block = VirtualAllocEx(process, nullptr, sizeof(LVITEMA), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    done = WriteProcessMemory(process, block, &item, sizeof item, nullptr) &&
           SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(block)) != 0;
    VirtualFreeEx(process, block, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return done;
}

// The Add wizard in the program, worked through messages from this process.
// A button that opens a modal dialog is posted, since the page's handler
// returns only when the dialog ends.
class Wizard {
 public:
  Wizard(HWND window, DWORD pid) : window_(window), pid_(pid) {}
  HWND page() const { return reinterpret_cast<HWND>(SendMessageA(window_, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  int index() const {
    return static_cast<int>(SendMessageA(window_, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page()), 0));
  }
  bool gone() const { return !IsWindow(window_); }
  void press(int button, int expected_index) {
    PostMessageA(window_, PSM_PRESSBUTTON, button, 0);
    vxtest::pump_messages(10000, [&] { return gone() || index() == expected_index; });
  }
  void set(int id, const std::string& text) { SetDlgItemTextA(page(), id, text.c_str()); }
  void click(int id) {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
  }
  void tick(int id) {
    SendDlgItemMessageA(page(), id, BM_SETCHECK, BST_CHECKED, 0);
    click(id);
  }
  void choose(int id, int data) {
    HWND combo = GetDlgItem(page(), id);
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (SendMessageA(combo, CB_GETITEMDATA, i, 0) != data) continue;
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      return;
    }
    ADD_FAILURE() << "no line with data " << data << " in " << id;
  }
  // A failure after one second, polled every half second.
  void quick_failure() {
    set(vxalrt::editor::IDC_FAIL_VALUE, "1");
    SendDlgItemMessageA(page(), vxalrt::editor::IDC_FAIL_UNIT, CB_SETCURSEL, 0, 0);  // Seconds
  }
  // Posts a click of `id` and hands the modal dialog it opens to `act`,
  // which must end it.
  bool modal(int id, const char* caption, const std::function<void(HWND)>& act) {
    PostMessageA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
    HWND dialog = nullptr;
    vxtest::pump_messages(10000, [&] { return (dialog = FindOwnedWindow(pid_, caption)) != nullptr; });
    if (!dialog) return false;
    act(dialog);
    return vxtest::wait_window_gone(dialog, 10000);
  }

 private:
  HWND window_;
  DWORD pid_;
};

// New (5040) as the panel runs a command; one that comes while the panel is
// still starting is dropped, so it is asked again until the wizard shows.
inline HWND OpenAddWizard(HWND panel, DWORD pid) {
  constexpr UINT kRunCommand = 3032;
  HWND window = nullptr;
  for (int attempt = 0; attempt < 8 && !window; ++attempt) {
    PostMessageA(panel, kRunCommand, 5040, 0);
    vxtest::pump_messages(5000, [&] {
      return (window = FindOwnedWindow(pid, "Add Alerting and Monitoring Profile")) != nullptr;
    });
  }
  return window;
}

}  // namespace alerttest
