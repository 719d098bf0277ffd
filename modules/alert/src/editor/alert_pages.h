// The dialog procedures of the alert pages of the profile editor (audio,
// e-mail with its delivery settings, pager, SNMP trap alert) and their
// checks, which the whole-profile check runs for pages not shown.
#pragma once
#include <windows.h>

#include <cstdint>

#include "alert_config.h"

namespace vxalrt::editor {

INT_PTR CALLBACK AudioAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EmailAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EmailDeliveryPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK PagerAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SnmpTrapAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

bool AudioAlertPage_Validate(HWND page, AlertConfig* config, uint32_t edit_mode);
bool EmailAlertPage_Validate(HWND page, AlertConfig* config, uint32_t edit_mode);
bool PagerAlertPage_Validate(HWND page, AlertConfig* config, uint32_t edit_mode);
bool SnmpAlertPage_Validate(HWND page, AlertConfig* config, uint32_t edit_mode);

}  // namespace vxalrt::editor
