// What the four pager settings dialogs share: their parameter, the Time
// Range button, the up-down steps and the help button.
#include "pager_dialogs.h"

#include <cstring>

#include "alert_page_ids.h"
#include "editor_page.h"
#include "pager_dialogs_common.h"
#include "time_range_dialog.h"
#include "vx_ui.h"

namespace vxalrt::editor {

INT_PTR RunPagerDialog(HWND owner, int template_id, PagerAlert& alert) {
  DLGPROC proc = nullptr;
  switch (template_id) {
    case IDD_ALPHA_PAGER_SETTINGS: proc = &AlphaPagerSettingsDlg; break;
    case IDD_NUMERIC_PAGER_SETTINGS: proc = &NumericPagerSettingsDlg; break;
    case IDD_WEB_PAGER_SETTINGS: proc = &WebPagerSettingsDlg; break;
    case IDD_MODEM_SETTINGS: proc = &ModemSettingsDlg; break;
    default: return 0;
  }
  return DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(template_id), owner, proc,
                         reinterpret_cast<LPARAM>(&alert));
}

namespace pager_dialog {

bool HandleCommon(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, PagerAlert* alert, int help_context,
                  const std::initializer_list<Spin>& spins) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header->code != UDN_DELTAPOS) return false;
    for (const Spin& s : spins) {
      if (static_cast<int>(header->idFrom) != s.spin_id) continue;
      const auto* step = reinterpret_cast<const NMUPDOWN*>(lparam);
      StepEditNumber(dialog, s.edit_id, step->iDelta <= 0 ? -1 : 1, s.min_value, s.max_value);
      // The edit holds the value; the control keeps no position of its own.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return true;
    }
    return false;
  }
  if (message != WM_COMMAND) return false;
  switch (LOWORD(wparam)) {
    case IDCANCEL:
      EndDialog(dialog, 0);
      return true;
    case IDC_DIALOG_HELP:
      ShowHelp(dialog, help_context);
      return true;
    case IDC_PAGER_TIME_RANGE:
      // On a working copy, taken at once: a later Cancel here keeps it.
      if (alert) EditTimeRange(dialog, alert->Range);
      return true;
  }
  return false;
}

PagerAlert* Begin(HWND dialog, LPARAM lparam, PagerAlert*& kept) {
  kept = reinterpret_cast<PagerAlert*>(lparam);
  return kept;
}

std::string ItemText(HWND dialog, int id, int size) {
  std::string text(static_cast<size_t>(size), '\0');
  GetItemText(dialog, id, text.data(), size);
  text.resize(strlen(text.c_str()));
  return text;
}

}  // namespace pager_dialog

}  // namespace vxalrt::editor
