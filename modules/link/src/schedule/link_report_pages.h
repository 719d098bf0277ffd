// The Content (report tables) and Style pages of the link report dialog.
#pragma once

#include <windows.h>

#include "link_memorized.h"

// Each page is a child dialog over `area` of the parent; it shows the record
// on its reload message and stores into it on WM_COMMAND IDOK, answering 0,
// or kPageInvalid after turning tab to its own index.
HWND CreateLinkReportTablesPage(HWND parent, const RECT& area, LinkMemorizedReport* record, HWND tab, int index);
HWND CreateLinkReportStylePage(HWND parent, const RECT& area, LinkMemorizedReport* record, HWND tab, int index);

INT_PTR CALLBACK LinkReportTablesPage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LinkReportStylePage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
