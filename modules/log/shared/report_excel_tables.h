// Report tables for Excel: the engine's HTML report, with markers around
// its tables, becomes one comma-delimited file per table (the first six
// characters of the report's name + "NN.CMA"), a plain-text version of the
// whole report (".TXT"), and VX_EXCEL.INI beside Excel, which the macro
// workbook reads to build its sheets and charts. The HTML stays as ".HTM".
#pragma once

#include <windows.h>

#include <string>

namespace vxlog {

constexpr int kMaxReportItems = 120;  // tables, and images, each

// type: the document type (2 Excel, 3 comma-delimited, 4 text). Returns the
// type when every table and image was done, else 6 (no table or image, the
// report unreadable, a file not created, or cancelled). ini_path_out
// (MAX_PATH bytes) gets the VX_EXCEL.INI path when Excel was found.
WORD ExtractReportTables(HWND progress, const char* path, WORD type, WORD view, char* ini_path_out);

// One table cell or title as the comma-delimited file takes it: tags and
// TAB, LF, CR and ',' dropped, "<BR>" as " - ", "&nbsp;" as a blank.
std::string ConvertTableCell(const char* begin, const char* end);

// "The date field does not contain a valid date." under "Invalid Date".
void ShowInvalidDateMessage(HWND owner);

}  // namespace vxlog
