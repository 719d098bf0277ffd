// The panel pane of the selected link profile.
#include "link_panel.h"

#include "link_module.h"
#include "link_module_res.h"
#include "link_profiles.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace vxlink {
namespace {

// Private to the pane, above WM_USER (1024). lparam is a PROFILE pointer, or null to blank the
// fields; it is read during the call, so the message must be sent, not posted.
constexpr UINT kShowProfile = 9026;
// Created by the first update that finds no live pane, and null again once the window is
// destroyed, whoever destroys it.
HWND g_pane = nullptr;
// Set while an update runs: its message pumping may start another.
bool g_running = false;

}  // namespace

void LinkPanel_Destroy() {
  if (g_pane && IsWindow(g_pane)) DestroyWindow(g_pane);
  g_pane = nullptr;
}

INT_PTR CALLBACK LinkPanel_DialogProc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      HFONT bold = VXUI_GetBoldFaceFont(GetDlgItem(dialog, IDT_PANE_DESCRIPTION));
      for (int id : {IDT_PANE_DESCRIPTION_LABEL, IDT_PANE_WEBSITE_LABEL, IDT_PANE_HEADING})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
      SetWindowPos(dialog, nullptr, 2, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case kShowProfile: {
      const auto* profile = reinterpret_cast<const PROFILE*>(lparam);
      // Without a profile or without memory data stays null, and both fields are then blanked
      // instead of keeping the previous profile's text.
      LinkData data = profile ? NewLinkData() : nullptr;
      if (data) VXLA_GetLinkAnalysisDataStruct(data.get(), profile->ModuleText2, FALSE);
      SetDlgItemTextA(dialog, IDT_PANE_DESCRIPTION, data ? data->description : "");
      SetDlgItemTextA(dialog, IDT_PANE_WEBSITE,
                      !data ? "" : data->searchMode == 1 ? data->localFilePath : data->webServerName);
      return TRUE;
    }
    case WM_DESTROY:
      if (g_pane == dialog) g_pane = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxlink

using namespace vxlink;

extern "C" INT_PTR WINAPI PSL_UpdateMainPanelData(HWND host, PROFILE* profile, PROFILE*, INT32 show) try {
  while (g_running) {
    VXUI_MyPeekMessage();
    Sleep(10);
  }
  g_running = true;
  struct Clear {
    ~Clear() { g_running = false; }
  } clear;  // on every path, so no later call waits for ever
  if (!g_pane || !IsWindow(g_pane)) {
    // host becomes the parent only here; while the pane lives, later calls reuse it and their host
    // is ignored.
    g_pane = CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_LINK_PANE), host, LinkPanel_DialogProc, 0);
    if (!g_pane) return MR_Failed;
  }
  // On a hide the profile is the one now selected, of another module.
  if (show != 2 && profile && profile->Kind == MK_Link)
    SendMessageA(g_pane, kShowProfile, 0, reinterpret_cast<LPARAM>(profile));
  // SW_SHOWNA shows the pane without activating it, so the focus stays where the user had it. Any
  // other show value only refreshes the contents.
  if (show == 1) ShowWindow(g_pane, SW_SHOWNA);
  else if (show == 2) ShowWindow(g_pane, SW_HIDE);
  InvalidateRect(g_pane, nullptr, TRUE);
  UpdateWindow(g_pane);
  return MR_Done;
} VXW_BARRIER(MR_Failed)
