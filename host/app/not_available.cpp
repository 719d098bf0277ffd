/*
 * Tells the user in a message box that a command has no feature behind it yet or that the help
 * file is missing; when the help file is there, its path goes to WinHelp.
 */
#include "not_available.h"

#include <cstdio>

#include "host_state.h"
#include "panel_state.h"
#include "base_ids.h"

namespace vxh {
namespace {

struct Feature {
  UINT command;
  const char* name;
};

// The commands of the menus, the tool bar and the scheduler dialog whose
// features are still to come.
const Feature kFeatures[] = {
    {5250, "Intranet management"},
    {5260, "Ad views and clicks"},
    {5270, "Finding log files"},
    {40002, "Database maintenance"},
};

}  // namespace

void ShowFeatureNotAvailable(HWND owner, UINT command) {
  const char* name = "This feature";
  // A command without a row in the table keeps the general wording.
  for (const Feature& f : kFeatures)
    if (f.command == command) name = f.name;
  char text[400];
  // The resource text is itself the format string, so it may take one %s and nothing more; a
  // longer result is cut at 399 characters.
  std::snprintf(text, sizeof text, text_string(IDS_FEATURE_NOT_AVAILABLE).c_str(), name);
  MessageBoxA(owner, text, "Vexlanes", MB_OK | MB_ICONINFORMATION);
}

void OpenProgramHelp(HWND owner, UINT command, ULONG_PTR data) {
  const std::string& path = host().help_path;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    char text[MAX_PATH + 200];
    std::snprintf(text, sizeof text, text_string(IDS_HELP_NOT_INSTALLED).c_str(), path.c_str());
    MessageBoxA(owner, text, "Vexlanes", MB_OK | MB_ICONINFORMATION);
    return;
  }
  WinHelpA(owner, path.c_str(), command, data);
}

}  // namespace vxh
