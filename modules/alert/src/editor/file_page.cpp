// The File monitor page: a file on disk, on an FTP server or on a web
// server, watched for change and for being reachable.
#include "editor_page.h"
#include "editor_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Supplies the File page's own part, two flag check boxes, to the shared location page code. One
// LocationPage, g_file, carries the state between the dialog procedure, saving and validating.
// FilePage_Save stores location, flags and timing.
constexpr uint32_t kFlagChanged = 1, kFlagUnreachable = 2;

void Load(HWND page, const MonitorConfig* config) {
  CheckDlgButton(page, IDC_FILE_UNREACHABLE, config->FileMonitorFlags & kFlagUnreachable ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_FILE_CHANGED, config->FileMonitorFlags & kFlagChanged ? BST_CHECKED : BST_UNCHECKED);
}

// Declared ahead because g_file needs the address of Save, while the body of Save needs g_file.
void Save(HWND page, AlertProfile* profile);
bool Validate(HWND page, AlertProfile* profile) { return FilePage_Validate(page, profile); }

LocationPage g_file{{}, MonitorPageSpec(8008, &Save, &Validate), "Select a File to Monitor", &Load, nullptr};

void Save(HWND page, AlertProfile* profile) { FilePage_Save(page, profile, g_file.login); }

}  // namespace

void FilePage_Save(HWND page, AlertProfile* profile, const FileLogin& login) {
  // Save passes g_file.login itself; a login from another caller is copied in first, since
  // LocationPage_Save reads the one in g_file.
  if (&login != &g_file.login) g_file.login = login;
  LocationPage_Save(g_file, page, profile);
  MonitorConfig* config = profile->GetMonitorConfig();
  // Bit value 4 is the probe's own.
  uint32_t flags = config->FileMonitorFlags & ~(kFlagChanged | kFlagUnreachable);
  if (IsDlgButtonChecked(page, IDC_FILE_CHANGED) == BST_CHECKED) flags |= kFlagChanged;
  if (IsDlgButtonChecked(page, IDC_FILE_UNREACHABLE) == BST_CHECKED) flags |= kFlagUnreachable;
  // Bits other than the two boxes survive: 7 with just the changed box ticked becomes 5.
  config->FileMonitorFlags = flags;
  MonitorPage_SaveTiming(page, profile);
}

bool FilePage_Validate(HWND page, AlertProfile* profile) { return LocationPage_Validate(g_file, page, profile); }

INT_PTR CALLBACK FilePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return LocationPageDlg(g_file, page, message, wparam, lparam);
}

}  // namespace vxalrt::editor
