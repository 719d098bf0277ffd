/*
 * Keeps the handle of one status dialog and passes caption and text on to it as messages, so the
 * dialog itself decides how to show them. Reads of the handle go through a check that it still
 * names a window, so a dialog destroyed elsewhere counts as none. PleaseWaitDlg is a separate
 * dialog procedure that uses none of this state and keeps its bold font in a window property.
 */
#include "status_dialog.h"

#include "vx_framed_controls.h"
#include "vx_language_resources.h"
#include "vx_modeless.h"
#include "vx_windows.h"

namespace vxh {
namespace {
HWND g_status = nullptr;
constexpr int kPleaseWaitFrame = 8505;
constexpr char kBoldFontProp[] = "VxPleaseWaitFont";

HWND status() { return g_status && IsWindow(g_status) ? g_status : nullptr; }
}  // namespace

void SetStatusDialog(HWND dialog) { g_status = dialog; }
HWND StatusDialog() { return status(); }

void SetStatusDialogCaption(const char* text) {
  if (HWND d = status()) SendMessageA(d, kStatusSetCaption, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void SetStatusDialogText(const char* text) {
  if (HWND d = status()) SendMessageA(d, kStatusSetText, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void GetStatusDialogCaption(char* buffer) {
  buffer[0] = '\0';
  if (HWND d = status()) GetWindowTextA(d, buffer, 101);
}

void CloseStatusDialog() {
  HWND d = status();
  if (!d) return;
  // The call gets a local copy of the handle, so the shared one is cleared separately below.
  CloseModelessDialog(GetParent(d), &d);
  g_status = nullptr;
}

}  // namespace vxh

using namespace vxh;

extern "C" void WINAPI ChangeProgressToCreatingOutput(void) {
  HWND d = StatusDialog();
  if (!d) return;
  SetStatusDialogText(LoadTextString(9248, 0));
  EnableWindow(GetDlgItem(d, kStatusCancelControl), FALSE);
}

extern "C" INT_PTR CALLBACK PleaseWaitDlg(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      AddControlFrameOnOldWindows(dialog, kPleaseWaitFrame);
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      HFONT bold = PrepWindowFonts(dialog);
      // Only a copy of ours is deleted, never the dialog's own font.
      if (bold && bold != own) SetPropA(dialog, kBoldFontProp, bold);
      CenterWindowOnScreen(dialog);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off: 0xF063 still
      // compares equal to SC_CLOSE, 0xF060.
      if ((wp & 0xFFF0) == SC_CLOSE) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // RemovePropA returns the stored font, or null when WM_INITDIALOG stored none.
      if (HANDLE bold = RemovePropA(dialog, kBoldFontProp)) DeleteObject(bold);
      return FALSE;
  }
  return FALSE;
}
