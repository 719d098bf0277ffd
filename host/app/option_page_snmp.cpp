// The SNMP page: whether the program's SNMP agent is registered with the
// SNMP service. The registration itself happens when the frame ends.
#include <windows.h>
#include <commctrl.h>

#include "general_options.h"
#include "option_dialog_ids.h"
#include "vx_language_resources.h"

using namespace vxh;

namespace {
void apply(HWND page) { general_sheet().agent_wanted = IsDlgButtonChecked(page, IDC_SNMP_AGENT) == BST_CHECKED; }
}  // namespace

INT_PTR CALLBACK SnmpPageProc(HWND page, UINT message, WPARAM, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      StartOptionPage(page);
      const int state = general_sheet().snmp_agent_state;
      if (state < 0) {
        EnableWindow(GetDlgItem(page, IDC_SNMP_AGENT), FALSE);
      } else {
        SetDlgItemTextA(page, IDC_SNMP_TEXT, LoadTextString(32153, 1));
        CheckDlgButton(page, IDC_SNMP_AGENT, state == 1 ? BST_CHECKED : BST_UNCHECKED);
      }
      return TRUE;
    }
    case WM_NOTIFY:
      return HandleOptionPageNotify(page, reinterpret_cast<NMHDR*>(lp), 1216, apply, false);
    case WM_DESTROY: EndOptionPage(page); break;
  }
  return FALSE;
}
