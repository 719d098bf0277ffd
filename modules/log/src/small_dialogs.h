// Small pieces several of the module's dialogs share: the checked reading
// of an edit field, a list-view row from tab-separated text, the owner-drawn
// row and the Tab-key hook.
#pragma once

#include <windows.h>

#include "list_rows.h"
#include "vx_login_dialog.h"

namespace vxlog {

// Checks of GetCheckedDlgItemText.
enum FieldCheck : int { kNoBlanks = 1, kNoCommas = 2, kRequired = 4 };

// Reads a field (at most 255 characters) into out and checks it: too long
// (more than max_length), blanks or commas where forbidden, or empty where
// required. 1 when it passes; 0 after telling the user the first failure
// and putting the focus on the field.
int GetCheckedDlgItemText(HWND dialog, int control, char* out, int max_length, int checks);

// A list view's LVN_ITEMCHANGED note that selects or deselects a row.
bool ListSelectionChanged(LPARAM note);
// Edit and Delete of a list editor need a chosen row of a list that holds
// entries; false after the box that says which is missing.
bool CheckListSelection(HWND dialog, int selected_row, bool list_empty, const char* empty_text,
                        const char* empty_caption);

// Installs the host's Tab-key hook for the calling thread (the controls it
// cycles through are set with vxh::SetTabOrderList). 1 when installed now,
// 0 when a hook was already set or could not be set.
int InstallThreadTabKeyHook();

// WM_DRAWITEM of an owner-drawn report list view with state pictures: 1
// when it drew, 0 when the action asked for nothing.
int DrawStateListViewItem(const DRAWITEMSTRUCT* item);

// The log-server login dialog is the program's shared one (template 810
// FTP or 820 HTTP); its record's mode 1 is FTP, any other HTTP.
using vxh::LoginRecord;

}  // namespace vxlog
