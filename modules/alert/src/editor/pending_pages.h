// Stand-in pages for the pages of the editor that are not part of the
// module yet: they keep the sheet's order and the wizard's way from page to
// page, and say that they are not there.
#pragma once
#include <windows.h>

namespace vxalrt::editor {

constexpr int IDD_PENDING_PAGE = 31099;
INT_PTR CALLBACK PendingMonitorPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vxalrt::editor
