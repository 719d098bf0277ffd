// The Log File monitor page: a text log on disk, on an FTP server or on a
// web server whose new lines are forwarded, through an optional filter.
#include "editor_page.h"
#include "editor_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

constexpr uint32_t kFlagChanged = 1, kFlagUnreachable = 2;

void Load(HWND page, const MonitorConfig* config) {
  CheckDlgButton(page, IDC_FILE_UNREACHABLE, config->FileMonitorFlags & kFlagUnreachable ? BST_CHECKED : BST_UNCHECKED);
}

bool Command(HWND page, int id, AlertProfile* profile) {
  if (id != IDC_LOG_FILTERS) return false;
  DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_LOG_FILE_FILTERS), page, LogFileFiltersDlg,
                  reinterpret_cast<LPARAM>(profile));
  return true;
}

void Save(HWND page, AlertProfile* profile);
bool Validate(HWND page, AlertProfile* profile) { return LogFilePage_Validate(page, profile); }

LocationPage g_log{{}, MonitorPageSpec(8018, &Save, &Validate), "Select a Log File to Monitor", &Load, &Command};

void Save(HWND page, AlertProfile* profile) { LogFilePage_Save(page, profile, g_log.login); }

}  // namespace

void LogFilePage_Save(HWND page, AlertProfile* profile, const FileLogin& login) {
  if (&login != &g_log.login) g_log.login = login;
  LocationPage_Save(g_log, page, profile);
  MonitorConfig* config = profile->GetMonitorConfig();
  // No change box on this page: the change alert is always off; bit value
  // 4 is the probe's own.
  uint32_t flags = config->FileMonitorFlags & ~(kFlagChanged | kFlagUnreachable);
  if (IsDlgButtonChecked(page, IDC_FILE_UNREACHABLE) == BST_CHECKED) flags |= kFlagUnreachable;
  config->FileMonitorFlags = flags;
  MonitorPage_SaveTiming(page, profile);
}

bool LogFilePage_Validate(HWND page, AlertProfile* profile) { return LocationPage_Validate(g_log, page, profile); }

INT_PTR CALLBACK LogFilePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return LocationPageDlg(g_log, page, message, wparam, lparam);
}

}  // namespace vxalrt::editor
