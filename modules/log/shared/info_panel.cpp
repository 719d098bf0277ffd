/*
 * Creates one modeless dialog on first request and refreshes it in place afterwards; its handle is
 * the state that the update and destroy calls share. The module's template and control ids arrive
 * in an InfoPanelIds, which PanelProc reads while the dialog is being created. A later update
 * refills the texts, then sets the visibility, then repaints at once. Destroying clears the
 * handle, so a following update builds the panel anew.
 */
#include "info_panel.h"

#include <cstdio>

#include "language.h"
#include "module_state.h"
#include "vx_dates.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

HWND g_panel = nullptr;

// A time of zero means no time is known and shows the not_available text instead of a date.
void ShowTime(HWND panel, int id, int not_available, time_t t) {
  char text[64];
  if (!t) {
    VXUI_GetString(not_available, module().instance, text);
  } else {
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    vxh::FormatDateTimeUTC(time_text, date_text, t);
    snprintf(text, sizeof text, "%s %s", date_text, time_text);
  }
  SetDlgItemTextA(panel, id, text);
}

// Its creation parameter is the module's InfoPanelIds.
INT_PTR CALLBACK PanelProc(HWND panel, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_INITDIALOG) return FALSE;
  const InfoPanelIds& ids = *reinterpret_cast<const InfoPanelIds*>(lparam);
  RECT area;
  // The size is taken from the parent once, at creation: a client area of 200 by 100 gives a panel
  // of 192 by 92 at (4, 4).
  GetClientRect(GetParent(panel), &area);
  InflateRect(&area, -4, -4);
  MoveWindow(panel, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
  HFONT bold = VXUI_GetBoldFaceFont(panel);
  for (int id = ids.label_first; id <= ids.label_last; ++id)
    SendDlgItemMessageA(panel, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
  return TRUE;
}

}  // namespace

INT_PTR UpdateInfoPanel(const InfoPanelIds& ids, INT32 kind, HWND parent, PROFILE* selected, INT32 show) {
  // The window can go together with its parent, so a handle that no longer names a window counts
  // as no panel.
  if (!g_panel || !IsWindow(g_panel)) {
    // The panel's template is the module's own, whatever the language.
    LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(ids.dialog, module().instance);
    g_panel = tpl ? CreateDialogIndirectParamA(module().instance, tpl, parent, PanelProc,
                                               reinterpret_cast<LPARAM>(&ids))
                  : nullptr;
    if (!g_panel) return MR_Failed;
  }
  // Filled even when the record is the one shown before: an edit or a
  // refresh changes a record in place.
  if (selected && selected->Kind == kind) {
    char text[64], kilo[VXUI_STRING_LEN];
    VXUI_GetString(ids.kilobytes, module().instance, kilo);
    snprintf(text, sizeof text, "%ld %s", static_cast<long>(selected->ListSize), kilo);
    SetDlgItemTextA(g_panel, ids.size, text);
    ShowTime(g_panel, ids.first, ids.not_available, selected->ListStart);
    ShowTime(g_panel, ids.last, ids.not_available, selected->ListEnd);
  }
  // Any other value leaves the visibility as it is; SW_SHOWNA shows the panel without activating
  // it.
  if (show == 1) ShowWindow(g_panel, SW_SHOWNA);
  else if (show == 2) ShowWindow(g_panel, SW_HIDE);
  InvalidateRect(g_panel, nullptr, TRUE);
  UpdateWindow(g_panel);
  return MR_Done;
}

}  // namespace vxlog

void DestroyInfoPanel() {
  if (vxlog::g_panel && IsWindow(vxlog::g_panel)) DestroyWindow(vxlog::g_panel);
  vxlog::g_panel = nullptr;
}
