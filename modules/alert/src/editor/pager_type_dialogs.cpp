// The pager type settings: the alphanumeric pager's message length and
// service password, the numeric pager's "down" and "reactivated" codes.
#include <cstdio>
#include <cstdlib>

#include "alert_page_ids.h"
#include "editor_page.h"
#include "pager_dialogs.h"
#include "pager_dialogs_common.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {
// Runs two modal dialogs that edit the PagerAlert passed as their init parameter. WM_INITDIALOG
// keeps its pointer in the variable below that belongs to the dialog and fills the controls, OK
// writes the controls back through that pointer, and other messages go to HandleCommon. The alert
// is not copied or owned here, so it has to outlive the dialog.
PagerAlert* g_alpha = nullptr;
PagerAlert* g_numeric = nullptr;
constexpr int kAlphaHelp = 8070, kNumericHelp = 8071;
// Bounds for the up-down button, handed to HandleCommon with the length edit.
constexpr int kLengthMin = 20, kLengthMax = 220;
}  // namespace

INT_PTR CALLBACK AlphaPagerSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace pager_dialog;
  if (message == WM_INITDIALOG) {
    PagerAlert* alert = Begin(dialog, lparam, g_alpha);
    SendDlgItemMessageA(dialog, IDC_ALPHA_LENGTH, EM_LIMITTEXT, 80, 0);
    SendDlgItemMessageA(dialog, IDC_ALPHA_PASSWORD, EM_LIMITTEXT, 80, 0);
    // The stored password is never shown: the edit starts empty, and an
    // empty edit keeps it.
    if (alert) SetDlgItemInt(dialog, IDC_ALPHA_LENGTH, static_cast<UINT>(alert->MaxMessageLength), FALSE);
    VXUI_CenterDialog(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    if (g_alpha) {
      std::string password = ItemText(dialog, IDC_ALPHA_PASSWORD);
      if (!password.empty()) g_alpha->SetAlphaPassword(password.c_str());
      // The local copy is wiped once the alert has been given the password. Unlike a plain memset
      // before the string's end of life, SecureZeroMemory is not optimised away.
      SecureZeroMemory(password.data(), password.size());
      g_alpha->MaxMessageLength = static_cast<int32_t>(GetItemNumber(dialog, IDC_ALPHA_LENGTH));
    }
    EndDialog(dialog, 1);
    return TRUE;
  }
  return HandleCommon(dialog, message, wparam, lparam, g_alpha, kAlphaHelp,
                      {{IDC_ALPHA_LENGTH_SPIN, IDC_ALPHA_LENGTH, kLengthMin, kLengthMax}});
}

INT_PTR CALLBACK NumericPagerSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace pager_dialog;
  if (message == WM_INITDIALOG) {
    PagerAlert* alert = Begin(dialog, lparam, g_numeric);
    SendDlgItemMessageA(dialog, IDC_NUMERIC_DOWN, EM_LIMITTEXT, 30, 0);
    SendDlgItemMessageA(dialog, IDC_NUMERIC_UP, EM_LIMITTEXT, 30, 0);
    if (alert) {
      // The getters may give null, which is shown as an empty edit.
      SetDlgItemTextA(dialog, IDC_NUMERIC_DOWN, alert->GetDownID() ? alert->GetDownID() : "");
      SetDlgItemTextA(dialog, IDC_NUMERIC_UP, alert->GetActiveID() ? alert->GetActiveID() : "");
    }
    VXUI_CenterDialog(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    if (g_numeric) {
      // Unlike the password above, an empty edit is stored too, so clearing a field clears the
      // code.
      g_numeric->SetDownID(ItemText(dialog, IDC_NUMERIC_DOWN).c_str());
      g_numeric->SetActiveID(ItemText(dialog, IDC_NUMERIC_UP).c_str());
    }
    EndDialog(dialog, 1);
    return TRUE;
  }
  // There are no up-down buttons here, so the empty list makes HandleCommon leave such
  // notifications unhandled.
  return HandleCommon(dialog, message, wparam, lparam, g_numeric, kNumericHelp, {});
}

}  // namespace vxalrt::editor
