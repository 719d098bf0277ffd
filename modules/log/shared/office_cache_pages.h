// The MS-Word and Excel page (template 9500) and the Log File Cache page
// (template 13000) of the log modules' options sheets. Each module's page
// procedure calls these and keeps its own notification rules.
#pragma once

#include <windows.h>

namespace vxlog {

void OfficeOptions_Start(HWND page, HFONT bold_font);
LRESULT OfficeOptions_Apply(HWND page);

void LogCacheOptions_Start(HWND page);
// "Flush Log File Cache": asks, then empties the data folder's cache.
void LogCacheOptions_Command(HWND page, WPARAM wparam);
LRESULT LogCacheOptions_Apply(HWND page);

// Empties the log-file cache of the data folder: every "*.ftp" folder's
// files and the folder, then every "*.dir" file. The entries it could not
// remove.
int FlushLogFileCache(const char* datfiles);

}  // namespace vxlog
