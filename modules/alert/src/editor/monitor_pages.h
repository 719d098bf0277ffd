// The monitor pages of the profile editor, one file each: protocol (host
// name), URL, DNS, disk space, ODBC with its query dialog, SNMP Get.
#pragma once
#include <windows.h>

#include "alert_profile.h"

namespace vxalrt::editor {

INT_PTR CALLBACK HostNamePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void HostNamePage_Save(HWND page, AlertProfile* profile);
bool HostNamePage_Validate(HWND page, AlertProfile* profile);

INT_PTR CALLBACK UrlPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void UrlPage_FillSchemes(HWND list);
void UrlPage_ShowUrl(HWND page, const char* url);
void UrlPage_ComposeUrl(HWND page, char* out, int size);
void UrlPage_Save(HWND page, AlertProfile* profile);
bool UrlPage_Validate(HWND page, AlertProfile* profile);

INT_PTR CALLBACK DnsPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void DnsPage_Save(HWND page, AlertProfile* profile);
bool DnsPage_Validate(HWND page, AlertProfile* profile);

INT_PTR CALLBACK DiskPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void DiskPage_Save(HWND page, AlertProfile* profile);
bool DiskPage_Validate(HWND page, AlertProfile* profile);

INT_PTR CALLBACK OdbcPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void OdbcPage_Save(HWND page, AlertProfile* profile);
bool OdbcPage_Validate(HWND page, AlertProfile* profile);
// The custom SQL query dialog; lParam is the profile.
INT_PTR CALLBACK SqlQueryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK SnmpGetPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void SnmpGetPage_Save(HWND page, AlertProfile* profile);
bool SnmpGetPage_Validate(HWND page, AlertProfile* profile);

// An address typed into a page that does not fit HostName is refused, not
// cut: true when it fits, else the refusal has been shown.
bool HostNameFits(HWND page, AlertProfile* profile, int control_id, const char* text);

}  // namespace vxalrt::editor
