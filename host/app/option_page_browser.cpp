// The browser page, and the choice of a browser program that it shares with
// the modules.
#include <windows.h>
#include <commctrl.h>

#include "general_options.h"
#include "host_state.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"
#include "vx_paths.h"
#include "vx_ui.h"

using namespace vxh;

// The file dialog over the path (260 characters, in and out); its answer.
extern "C" __declspec(dllexport) BOOL WINAPI SelectBrowserProgram(HWND owner, char* path) {
  // The path is copied first because the same buffer serves as the dialog's output; its folder and
  // file name become the dialog's starting point.
  const std::string current = path ? path : "";
  const std::string folder = GetPathFolder(current), name = GetPathFileName(current);
  char filter[kCallerTextSize], title[kCallerTextSize];
  LoadTextString(9156, filter);
  LoadTextString(9157, title);
  // Works on the filter in place, so it has to run after the text is loaded and before the dialog
  // gets it.
  MakeFilterString(filter);
  return VXUI_GetFilename(owner, host().instance, path, folder.c_str(), name.c_str(), filter, title, TRUE);
}

namespace {
// 261 is the edit limit of 260 characters set in WM_INITDIALOG plus the terminating zero; the two
// change together.
void apply(HWND page) { WriteBrowserPath(DialogText(page, IDC_BROWSER_PATH, 261)); }
}  // namespace

INT_PTR CALLBACK SelectBrowserDlg(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      StartOptionPage(page);
      SendDlgItemMessageA(page, IDC_BROWSER_PATH, EM_LIMITTEXT, 260, 0);
      SetDlgItemTextA(page, IDC_BROWSER_PATH, ReadBrowserPath().c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_BROWSER_BROWSE) {
        // Browsing starts from what the field shows now, which may differ from the stored path. A
        // cancelled dialog leaves the field as it was, and a chosen path is stored only when apply
        // runs.
        char path[VXUI_PATH_LEN] = "";
        GetDlgItemTextA(page, IDC_BROWSER_PATH, path, sizeof path);
        if (SelectBrowserProgram(page, path)) SetDlgItemTextA(page, IDC_BROWSER_PATH, path);
        return TRUE;
      }
      break;
    case WM_NOTIFY:
      return HandleOptionPageNotify(page, reinterpret_cast<NMHDR*>(lp), 1110, apply, true);
    case WM_DESTROY: EndOptionPage(page); break;
  }
  return FALSE;
}
