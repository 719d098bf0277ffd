/*
 * Keeps one constant table that gives the bar its default order, pictures, texts and tips. The
 * coolbar walks the whole table to fill its texts and build the default bar, and looks up single
 * commands to tell known ids from unknown ones. The rows are static, so the pointers handed out
 * stay valid.
 */
#include "buttons.h"

#include <commctrl.h>

#include "coolbar.h"

namespace coolbar {
namespace {

const ButtonInfo kButtons[] = {
    {5000, 0, STD_PRINTPRE, "Report", "Create a report of the selected profile"},
    {19201, 1, VIEW_NETCONNECT, "Run", "Run the selected profile"},
    {19200, 1, VIEW_NETCONNECT, "Site Map", "Open the site manager"},
    {5030, 1, VIEW_DETAILS, "Schedule", "Schedule reports of the selected profile"},
    {5090, 0, STD_PROPERTIES, "Options", "Change the program's options"},
    {COOLBAR_SEPARATOR, 0, 0, "", ""},
    {5040, 0, STD_FILENEW, "New", "Create a new profile"},
    {5050, 0, STD_FILEOPEN, "Edit", "Edit the selected profile"},
    {5060, 0, STD_DELETE, "Delete", "Delete the selected profile"},
    {COOLBAR_SEPARATOR, 0, 0, "", ""},
    {19203, 1, VIEW_PARENTFOLDER, "Action", "Act on the selected profile"},
    {5230, 0, STD_REPLACE, "Style", "Change the look of the reports"},
    {5010, 0, STD_FIND, "View Log", "View the log of the selected profile"},
    {5260, 1, VIEW_LIST, "Ad Views", "Edit the advertisement views"},
    {5250, 1, VIEW_NETCONNECT, "Intranet", "Edit the intranet settings"},
    {COOLBAR_SEPARATOR, 0, 0, "", ""},
    {5070, 0, STD_HELP, "Help", "Show the help"},
};

}  // namespace

const ButtonInfo* default_buttons(size_t* count) {
  *count = sizeof kButtons / sizeof kButtons[0];
  return kButtons;
}

const ButtonInfo* find_button(UINT command) {
  // The table holds several separator rows; without this test the first would be returned as if it
  // were a button, and callers take non-null to mean a real one.
  if (command == COOLBAR_SEPARATOR) return nullptr;
  for (const ButtonInfo& b : kButtons)
    if (b.command == command) return &b;
  return nullptr;
}

}  // namespace coolbar
