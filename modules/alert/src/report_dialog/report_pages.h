// The Range and Content and the Style pages of the alert report dialog.
#pragma once

#include <windows.h>

#include "report/alert_report.h"

namespace vxalrt::report {

// Each page is a child dialog over `area` of the parent; it shows the
// settings on its reload message and stores into them on WM_COMMAND IDOK,
// answering 0, or kPageInvalid after turning tab to its own index.
HWND CreateReportContentPage(HWND parent, const RECT& area, AlertReportSettings* settings, HWND tab, int index);
HWND CreateReportStylePage(HWND parent, const RECT& area, AlertReportSettings* settings, HWND tab, int index);

// Selects the first entry of the Style page's language list that begins
// with the text.
void SelectReportLanguage(HWND style_page, const char* language);

}  // namespace vxalrt::report
