// The information panel: a child dialog over the host's panel area that
// shows the log size and the first and last log times of the selected
// proxy profile.
#include <cstdio>

#include "language.h"
#include "prox_ids.h"
#include "module_state.h"
#include "profile_list.h"
#include "vx_dates.h"
#include "vx_ui.h"

namespace vxprox {
using vxlog::module;
namespace {

HWND g_panel = nullptr;

void ShowTime(HWND panel, int id, time_t t) {
  char text[64];
  if (!t) {
    VXUI_GetString(IDS_NOT_AVAILABLE, module().instance, text);
  } else {
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    vxh::FormatDateTimeUTC(time_text, date_text, t);
    snprintf(text, sizeof text, "%s %s", date_text, time_text);
  }
  SetDlgItemTextA(panel, id, text);
}

INT_PTR CALLBACK PanelProc(HWND panel, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  RECT area;
  GetClientRect(GetParent(panel), &area);
  InflateRect(&area, -4, -4);
  MoveWindow(panel, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
  HFONT bold = VXUI_GetBoldFaceFont(panel);
  for (int id = IDT_INFO_LABEL_FIRST; id <= IDT_INFO_LABEL_LAST; ++id)
    SendDlgItemMessageA(panel, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
  return TRUE;
}

}  // namespace
}  // namespace vxprox

using namespace vxprox;
using vxlog::module;

extern "C" INT_PTR WINAPI VXM_UpdatePanel(HWND parent, PROFILE* selected, PROFILE*, INT32 show) {
  if (!g_panel || !IsWindow(g_panel)) {
    // The panel's template is the module's own, whatever the language.
    LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_INFO_PANEL, module().instance);
    g_panel = tpl ? CreateDialogIndirectParamA(module().instance, tpl, parent, PanelProc, 0) : nullptr;
    if (!g_panel) return MR_Failed;
  }
  // Filled even when the record is the one shown before: an edit or a
  // refresh changes a record in place.
  if (selected && selected->Kind == MK_Proxy) {
    char text[64], kilo[VXUI_STRING_LEN];
    VXUI_GetString(IDS_KILOBYTES, module().instance, kilo);
    snprintf(text, sizeof text, "%ld %s", static_cast<long>(selected->ListSize), kilo);
    SetDlgItemTextA(g_panel, IDT_INFO_SIZE, text);
    ShowTime(g_panel, IDT_INFO_FIRST, selected->ListStart);
    ShowTime(g_panel, IDT_INFO_LAST, selected->ListEnd);
  }
  if (show == 1) ShowWindow(g_panel, SW_SHOWNA);
  else if (show == 2) ShowWindow(g_panel, SW_HIDE);
  InvalidateRect(g_panel, nullptr, TRUE);
  UpdateWindow(g_panel);
  return MR_Done;
}

// Called at shut-down, before the module's windows' classes go.
void DestroyInfoPanel() {
  if (g_panel && IsWindow(g_panel)) DestroyWindow(g_panel);
  g_panel = nullptr;
}
