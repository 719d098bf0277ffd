// Stand-ins for the monitor pages of types the chooser does not offer yet.
#include "pending_pages.h"

#include "editor_page.h"

namespace vxalrt::editor {

namespace {
PageState g_page;
const PageSpec kSpec = MonitorPageSpec(0, nullptr, nullptr);
}  // namespace

INT_PTR CALLBACK PendingMonitorPageDlg(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      BeginPage(page, g_page, lparam);
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
