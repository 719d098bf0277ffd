// What the tests of the alert pages, the pager dialogs and the status
// windows share: messages run on this thread, modal windows driven from a
// helper thread, and the templates of this test program.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vx_testkit.h"

namespace pagestest {

// Runs the posted messages of this thread until none are left.
inline void Settle() {
  MSG msg;
  for (int round = 0; round < 200; ++round) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The first visible top-level window of this process with that caption,
// within `timeout_ms`.
inline HWND WaitForOwnWindow(const char* caption, int timeout_ms = 10000) {
  struct Find {
    const char* caption;
    HWND found;
  };
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeout_ms); Sleep(20)) {
    Find f{caption, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* f = reinterpret_cast<Find*>(lp);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          char text[256] = "";
          GetWindowTextA(w, text, sizeof text);
          if (pid == GetCurrentProcessId() && IsWindowVisible(w) && strcmp(text, f->caption) == 0) {
            f->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    if (f.found) return f.found;
  }
  return nullptr;
}

// Opens a modal window on this thread with `open` while `drive` works it
// from another thread once the window with `caption` is shown; `drive`
// must end the window. A window that never shows is left to `open`'s
// caller: the helper then closes whatever modal window is up.
inline INT_PTR RunModal(const char* caption, const std::function<INT_PTR()>& open,
                        const std::function<void(HWND)>& drive) {
  std::thread helper([&] {
    HWND w = WaitForOwnWindow(caption);
    if (w) drive(w);
  });
  INT_PTR result = open();
  helper.join();
  return result;
}

inline void Press(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// An up-down arrow press, as the control sends it: iDelta -1 is up.
inline void Spin(HWND dialog, int spin_id, int delta) {
  NMUPDOWN n = {};
  n.hdr.hwndFrom = GetDlgItem(dialog, spin_id);
  n.hdr.idFrom = static_cast<UINT_PTR>(spin_id);
  n.hdr.code = UDN_DELTAPOS;
  n.iDelta = delta;
  SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(spin_id), reinterpret_cast<LPARAM>(&n));
}

inline std::string Text(HWND dialog, int id) {
  char text[2048] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The texts of a tree's items, children indented by two blanks, and the
// image of each root after a '|'.
inline std::vector<std::string> TreeLines(HWND tree) {
  std::vector<std::string> out;
  auto item_text = [&](HTREEITEM item, int* image) {
    char text[2048] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_IMAGE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    if (image) *image = tv.iImage;
    return std::string(text);
  };
  for (auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); root;
       root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(root)))) {
    int image = -1;
    std::string text = item_text(root, &image);
    out.push_back(text + "|" + std::to_string(image));
    for (auto child = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
         child; child = reinterpret_cast<HTREEITEM>(
                    SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
      out.push_back("  " + item_text(child, nullptr));
  }
  return out;
}

}  // namespace pagestest
