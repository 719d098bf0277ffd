// Ids of the alert report's progress dialog and notice window.
#pragma once

#define IDD_REPORT_PROGRESS 30000
#define IDC_REPORT_PICTURE 30001
#define IDC_REPORT_BAR 30003
#define IDC_REPORT_STATUS 30004
#define IDC_REPORT_STOP 30006

#define IDD_REPORT_NOTICE 31000
#define IDC_REPORT_NOTICE_TEXT 31005
