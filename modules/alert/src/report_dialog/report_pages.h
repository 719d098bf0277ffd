// The Range and Content page of the alert report dialog.
#pragma once

#include <windows.h>

namespace vxalrt::report {

// The page as the shared report dialog makes it; record is the dialog's
// AlertReportSettings.
HWND CreateReportContentPage(HWND parent, const RECT& area, void* record, HWND tab, int index);

}  // namespace vxalrt::report
