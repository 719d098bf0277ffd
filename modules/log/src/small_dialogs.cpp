/*
 * Validates dialog input, tells the user in a message box what is missing or malformed, and hands
 * the Tab-key hook and the owner-drawn rows to shared host functions. Nothing is kept here between
 * calls, and the caller owns the output buffer.
 */
#include "small_dialogs.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "vx_keys_timers.h"
#include "vx_list_view.h"

namespace vxlog {

int GetCheckedDlgItemText(HWND dialog, int control, char* out, int max_length, int checks) {
  char text[256] = "";
  GetDlgItemTextA(dialog, control, text, sizeof text);
  WORD failure = 0;
  // The chain stops at the first match, so one message appears at a time: with max_length 5, "ab,
  // cdef" is reported as too long, not for its blank or comma.
  if (static_cast<int>(strlen(text)) > max_length) failure = IDS_FIELD_TOO_LONG;
  else if ((checks & kNoBlanks) && strchr(text, ' ')) failure = IDS_FIELD_BLANKS;
  else if ((checks & kNoCommas) && strchr(text, ',')) failure = IDS_FIELD_COMMAS;
  else if ((checks & kRequired) && !text[0]) failure = IDS_FIELD_REQUIRED;
  if (failure) {
    char message[600];
    snprintf(message, sizeof message, LoadLngString(failure, 0), text);
    MessageBoxA(dialog, message, kMessageCaption, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, control));
    return 0;
  }
  // The count includes the terminator, so out needs max_length + 1 bytes. A failed check leaves
  // out untouched.
  lstrcpynA(out, text, max_length + 1);
  return 1;
}

bool ListSelectionChanged(LPARAM note) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(note);
  return (change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED);
}

bool CheckListSelection(HWND dialog, int selected_row, bool list_empty, const char* empty_text,
                        const char* empty_caption) {
  if (selected_row < 0) {
    MessageBoxById(dialog, IDS_VIEWER_NONE_SELECTED, IDS_VIEWER_NONE_SELECTED_CAPTION, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (list_empty) {
    MessageBoxA(dialog, empty_text, empty_caption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

int InstallThreadTabKeyHook() { return vxh::InstallTabKeyHook() ? 1 : 0; }

int DrawStateListViewItem(const DRAWITEMSTRUCT* item) { return vxh::DrawListViewStateItem(item) ? 1 : 0; }

}  // namespace vxlog
