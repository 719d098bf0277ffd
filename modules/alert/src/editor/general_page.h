// The General page of the profile editor and its owner-drawn type chooser.
#pragma once
#include <windows.h>

#include "alert_profile.h"

namespace vxalrt::editor {

INT_PTR CALLBACK GeneralPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Description, type and (edit sheet) the disable switch into the profile.
void GeneralPage_Save(HWND page, AlertProfile* profile);
// The whole-profile check, run on Next and Apply of the General page.
bool ValidateProfileSheet(HWND page, AlertProfile* profile);
void TypeChooser_MeasureItem(HWND dialog, int control_id, MEASUREITEMSTRUCT* item, HFONT dialog_font);
void TypeChooser_DrawItem(HWND dialog, int control_id, DRAWITEMSTRUCT* item, HFONT dialog_font);

}  // namespace vxalrt::editor
