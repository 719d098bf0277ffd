// The dialog procedures of the alert pages of the profile editor (audio,
// e-mail with its delivery settings, pager, SNMP trap alert) and their
// checks, which the whole-profile check runs for pages not shown. A save
// copies the page's controls into the settings without checking; a check
// reads the settings only, and on a refusal turns the sheet to the page.
#pragma once
#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "alert_config.h"
#include "alert_profile.h"
#include "monitor_state.h"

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

void AudioAlertPage_Save(HWND page, AlertConfig* config);
void EmailAlertPage_Save(HWND page, AlertConfig* config);
void PagerAlertPage_Save(HWND page, AlertConfig* config);
void SnmpAlertPage_Save(HWND page, AlertConfig* config);

void AudioAlertPage_EnableControls(HWND page);
void EmailAlertPage_EnableControls(HWND page);
void EmailDeliveryPage_EnableControls(HWND page);
void PagerAlertPage_EnableControls(HWND page);
void SnmpAlertPage_EnableControls(HWND page);

// Whether the program's SNMP agent is registered with the system's SNMP
// service; a key that cannot be opened counts as no.
bool IsSnmpAgentRegistered();

// The Test buttons' run: a copy of the profile's alerts with only `kind`
// on and the page's controls saved into it; when its check passes, `label`
// marks the copy as a test and it is sent at once.
void RunPageTest(HWND page, AlertProfile* profile, AlertKind kind, void (*save)(HWND, AlertConfig*),
                 bool (*validate)(HWND, AlertConfig*, uint32_t), void (*label)(AlertConfig* copy));

// The e-mail and SNMP tests' message, with the local time of `when`.
std::string TestAlertMessage(time_t when);

}  // namespace vxalrt::editor
