// The Real-Time page (template 31000) of the log modules' options sheets:
// processor use, the range and the memorized report of real-time reports.
// Each module's page procedure calls these and keeps its own notification
// rules.
#pragma once

#include <windows.h>

namespace vxlog {

// `default_template`: the memorized file shown when [Defaults] RTTemplate
// is missing.
void RealtimeOptions_Start(HWND page, HFONT bold_font, const char* default_template);
LRESULT RealtimeOptions_Apply(HWND page);

}  // namespace vxlog
