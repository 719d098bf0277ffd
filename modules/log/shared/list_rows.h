// A list-view row from tab-separated text.
#pragma once

#include <windows.h>

namespace vxlog {

// Appends a row whose columns are the tab-separated parts of the text (runs
// of tabs count as one); the new row's index, -1 when none was added.
int AddTabbedListRow(HWND list, const char* text);

}  // namespace vxlog
