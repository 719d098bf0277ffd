/*
 * Runs a dialog that blocks its owner while messages still flow. The owner is disabled, the dialog
 * is created and registered as the current modeless one, and then either a local loop runs until
 * its window is gone or the handle is returned at once. In the second case CloseModelessDialog has
 * to follow, since it enables the owner again and clears the running flag. The dialog is also kept
 * minimised along with the main panel.
 */
#include "vx_modeless.h"

#include "vx_language_resources.h"
#include "vx_messages.h"
#include "vx_panel_state.h"
#include "vx_windows.h"

namespace vxh {
namespace {
bool g_running = false;
LONG g_result = 0;

bool panel_minimised() {
  HWND panel = MainPanelWindow();
  return panel && IsIconic(panel);
}
}  // namespace

void SetModelessResult(LONG result) { g_result = result; }
bool ModelessRunning() { return g_running; }

HWND RunModelessDialog(HWND owner, DLGPROC procedure, WORD template_id, LPARAM parameter, int show, bool wait,
                       LONG* result) {
  if (owner && IsWindow(owner)) {
    UpdateWindow(owner);
    EnableWindow(owner, FALSE);
  } else {
    owner = nullptr;
  }
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(template_id);
  HWND dialog = tpl ? CreateDialogIndirectParamA(LanguageModule(), tpl, owner, procedure, parameter) : nullptr;
  if (!dialog) {
    // No dialog exists to release the owner later, so it must be enabled here.
    if (owner) EnableWindow(owner, TRUE);
    return nullptr;
  }
  SetCurrentModeless(dialog);
  // With the panel minimised, SetCurrentModeless has already shown the dialog minimised, and the
  // caller's show value would undo that.
  if (!panel_minimised()) ShowWindow(dialog, show);
  UpdateWindow(dialog);
  g_running = true;
  if (!wait) return dialog;

  MSG m;
  // The dialog procedure ends the wait by destroying its window; *result then receives the value
  // last given to SetModelessResult.
  while (IsWindow(dialog)) {
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {  // leave it for the caller's loop
      PostQuitMessage(static_cast<int>(m.wParam));
      DestroyWindow(dialog);
      break;
    }
    if (IsDialogMessageA(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  g_running = false;
  if (current_modeless_dialog() == dialog) set_current_modeless_dialog(nullptr);
  if (result) *result = g_result;
  EnableOwner(owner);
  return nullptr;
}

void CloseModelessDialog(HWND owner, HWND* dialog) {
  if (owner) EnableWindow(owner, TRUE);
  if (dialog && *dialog) {
    if (current_modeless_dialog() == *dialog) set_current_modeless_dialog(nullptr);
    DestroyWindowAndClear(dialog);
  }
  g_running = false;
}

void SetCurrentModeless(HWND dialog) {
  set_current_modeless_dialog(dialog);
  SyncModelessMinimized();
}

bool SyncModelessMinimized() {
  bool minimised = panel_minimised();
  HWND dialog = current_modeless_dialog();
  if (dialog && IsWindow(dialog))
    ShowWindow(dialog, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
  return minimised;
}

void RestoreModelessDialog() {
  HWND dialog = current_modeless_dialog();
  if (dialog && IsWindow(dialog)) ShowWindow(dialog, SW_RESTORE);
}

void ShowParentsNoActivate(HWND window, bool skip) {
  if (skip || !g_running || !panel_minimised()) return;
  HWND desktop = GetDesktopWindow();
  for (HWND w = window; w && w != desktop; w = GetParent(w))
    if (IsWindowVisible(w)) ShowWindow(w, SW_SHOWNOACTIVATE);
}

}  // namespace vxh
