// The disk space monitor page: a volume root (local drive or UNC share),
// the free-space threshold in megabytes and the account for a share.
#include <cstdio>
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"

namespace vxalrt::editor {

namespace {

PageState g_page;
// Megabytes, put in place of a stored 0.
constexpr int32_t kDefaultThreshold = 50;
// Upper end for the spin. Typing is held to five digits, so 99999 is the most that can be entered
// by hand.
constexpr int kThresholdMax = 100000;

// Here PortID holds the free-space threshold in megabytes. A value of 0 is replaced in the
// settings themselves and not just on screen, so a new profile starts with 50. Runs at load and
// again each time the page is activated.
void ShowThreshold(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  if (config->PortID == 0) config->SetPortID(kDefaultThreshold);
  char text[32];
  snprintf(text, sizeof text, "%d", static_cast<int>(config->PortID));
  SetDlgItemTextA(page, IDC_FREE_SPACE, text);
}

const PageSpec kSpec = MonitorPageSpec(8005, &DiskPage_Save, &DiskPage_Validate, &ShowThreshold);

void Load(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  SendDlgItemMessageA(page, IDC_DRIVE, CB_LIMITTEXT, 80, 0);
  SendDlgItemMessageA(page, IDC_USER, EM_LIMITTEXT, 80, 0);
  SendDlgItemMessageA(page, IDC_PASSWORD, EM_LIMITTEXT, 80, 0);
  SendDlgItemMessageA(page, IDC_FREE_SPACE, EM_LIMITTEXT, 5, 0);
  MonitorPage_LoadTiming(page, config);
  char roots[2048] = "";
  // Fills the buffer with roots such as "C:\", each ended by a null, and one more null after the
  // last. When the buffer is too small the result is the size needed, and the next line then drops
  // the list.
  DWORD n = GetLogicalDriveStringsA(sizeof roots - 1, roots);
  if (n >= sizeof roots) n = 0;
  // Steps over one root and its terminator at a time: "C:\" takes 4 bytes, so the next root starts
  // 4 further on.
  for (const char* root = roots; root < roots + n && *root; root += strlen(root) + 1)
    SendDlgItemMessageA(page, IDC_DRIVE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root));
  SetDlgItemTextA(page, IDC_DRIVE, config->HostName);
  SetDlgItemTextA(page, IDC_USER, config->UserName);
  ShowThreshold(page, profile);
}

}  // namespace

void DiskPage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  char text[2048];
  // One byte is held back so that the backslash added below still fits in front of the terminator.
  GetItemText(page, IDC_DRIVE, text, sizeof text - 1);
  size_t length = strlen(text);
  // Roots are stored with a closing backslash: "D:" becomes "D:\". An empty text is left empty,
  // because a lone backslash would get past the check for a missing drive.
  if (length && text[length - 1] != '\\') strcat(text, "\\");
  lstrcpynA(config->HostName, text, sizeof config->HostName);
  GetItemText(page, IDC_USER, text, sizeof text);
  lstrcpynA(config->UserName, text, sizeof config->UserName);
  KeepOrTakePassword(page, IDC_PASSWORD, config->Password, sizeof config->Password);
  config->SetPortID(static_cast<int32_t>(GetItemNumber(page, IDC_FREE_SPACE)));
  MonitorPage_SaveTiming(page, profile);
}

bool DiskPage_Validate(HWND page, AlertProfile* profile) {
  // Checks only that something was entered, not that the volume exists or can be reached.
  if (!profile->GetMonitorConfig()->HostName[0])
    return FailCheck(page, MonitorPageIndex(profile), IDC_DRIVE, "You must enter a valid drive letter or UNC path.");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK DiskPageDlg(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        Load(page, profile);
      }
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // The threshold spin belongs to this page alone, so it is handled before the shared handler,
      // which looks after the timing spins.
      if (header->code == UDN_DELTAPOS && header->idFrom == IDC_FREE_SPACE_SPIN) {
        StepEditNumber(page, IDC_FREE_SPACE, reinterpret_cast<NMUPDOWN*>(lparam)->iDelta, 1, kThresholdMax);
        // Zero lets the control move its own position as well; the number in the edit comes from
        // the step above.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return HandlePageNotify(page, g_page, kSpec, header) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
