// Helpers the four pager settings dialogs share.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "pager_alert.h"

namespace vxalrt::editor {

namespace pager_dialog {

// An up-down button that steps its edit within bounds.
struct Spin {
  int spin_id, edit_id, min_value, max_value;
};

// Cancel, Help, Time Range and the up-down steps; true when handled.
bool HandleCommon(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, PagerAlert* alert, int help_context,
                  const std::initializer_list<Spin>& spins);
PagerAlert* Begin(HWND dialog, LPARAM lparam, PagerAlert*& kept);
// The control's text, read up to `size` - 1 characters.
std::string ItemText(HWND dialog, int id, int size = 2048);

}  // namespace pager_dialog
}  // namespace vxalrt::editor
