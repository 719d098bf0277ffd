// Resource numbers of the alerting module.
#pragma once

#define IDD_REBOOT_WARNING 168
#define IDC_REBOOT_WARNING_TEXT 1214
#define IDC_REBOOT_SECONDS 1216
