// The profile editor's two sheets: the add wizard of twenty pages and the
// edit sheet of seven, with the table of pages they are built from.
#pragma once
#include <windows.h>
#include <prsht.h>

#include <vector>

#include "alert_profile.h"

namespace vxalrt::editor {

// True when the monitor type has a page of its own in the editor; the
// chooser lists only those types.
bool MonitorPageBuilt(int type);

// The check of the monitor page of a type; null for a type the editor
// does not know.
using MonitorCheck = bool (*)(HWND page, AlertProfile* profile);
MonitorCheck MonitorCheckFor(int type);

struct SheetBuild {
  std::vector<PROPSHEETPAGEA> pages;
  PROPSHEETHEADERA header{};
};
// Fills the wizard or the edit sheet for the profile (every page's
// parameter is the profile). modeless: for tests that drive the sheet.
void BuildWizard(SheetBuild& build, HWND parent, AlertProfile* profile, bool modeless = false);
void BuildEditSheet(SheetBuild& build, HWND parent, AlertProfile* profile, bool modeless = false);

// Runs the add wizard modally; the profile's Applied tells the outcome.
void RunAddWizard(HWND parent, AlertProfile* profile);
// The edit loop: shows the edit sheet until no rebuild is asked; a change
// of type empties the device fields before the sheet opens again.
void RunEditLoop(HWND parent, AlertProfile* profile);
// What the edit loop does between two sheets after a change of type.
void ClearDeviceForNewType(AlertProfile* profile);

// Reads the program's [eMail] settings (vexlane.ini in the base folder):
// true when they are missing or still the program's built-in defaults.
bool IsMailNotConfigured(const char* base_folder);

}  // namespace vxalrt::editor
