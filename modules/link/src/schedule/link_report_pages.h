// The Content page of the link report dialog: a limit for each report table.
#pragma once

#include <windows.h>

// The page as the shared report dialog makes it; record is the dialog's
// LinkMemorizedReport.
HWND CreateLinkReportTablesPage(HWND parent, const RECT& area, void* record, HWND tab, int index);
