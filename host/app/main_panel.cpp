#include "main_panel.h"

#include "host_state.h"
#include "language.h"
#include "modules.h"
#include "profile_list.h"
#include "startup.h"
#include "vx_language_resources.h"

namespace vxh {
namespace {

HMENU load_product_menu(UINT id) {
  const MENUTEMPLATEA* menu = id ? LoadProductMenu(static_cast<WORD>(id)) : nullptr;
  return menu ? LoadMenuIndirectA(menu) : nullptr;
}

// A module may hold the program up while its work must go on.
bool modules_allow_exit() {
  for (const auto& m : modules())
    if (auto ok = m->function<FN_VXM_IsShutDownOK>())
      if (ok() == 0) return false;
  return true;
}

void on_init(HWND panel) {
  HostState& h = host();
  h.panel = panel;
  char title[PRD_TEXT_LEN] = {}, version[PRD_TEXT_LEN] = {};
  h.product.GetTitleAndVersion(title, version);
  if (title[0]) SetWindowTextA(panel, title);
  if (HMENU menu = load_product_menu(h.product.GetResourceID(PRD_RES_MAIN_MENU))) SetMenu(panel, menu);
  RebuildProfileList(panel);
  RefreshAllProfiles(panel);
  if (h.splash) h.product.DestroySplash(h.splash);
  h.splash = nullptr;
  h.panel_ready = true;
  if (h.stop_requested) PostMessageA(panel, WM_COMMAND, kCmdExit, 0);
  // The service keeps its panel hidden until a user starts the program.
  if (!(h.service_mode && h.service_panel_hidden)) {
    center_on_screen(panel);
    ShowWindow(panel, SW_SHOW);
    SetForegroundWindow(panel);
  }
}

INT_PTR CALLBACK panel_proc(HWND panel, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(panel);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kCmdExit:
          EndDialog(panel, 0);
          return TRUE;
        case kCmdClose:
          if (modules_allow_exit()) PostMessageA(panel, WM_COMMAND, kCmdExit, 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:  // the close box is the Close command
      PostMessageA(panel, WM_COMMAND, kCmdClose, 0);
      return TRUE;
    case WM_DESTROY: {
      HMENU menu = GetMenu(panel);
      SetMenu(panel, nullptr);
      if (menu) DestroyMenu(menu);
      host().panel = nullptr;
      host().panel_ready = false;
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

void run_main_panel() {
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(100);
  if (!tpl) return;
  DialogBoxIndirectParamA(LanguageModule(), tpl, nullptr, panel_proc, 0);
}

void center_on_screen(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  int w = r.right - r.left, hgt = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - hgt) / 2;
  SetWindowPos(window, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vxh
