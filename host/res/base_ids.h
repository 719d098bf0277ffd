// Ids of BASE.RSL, shared by its templates and the program's code.
#pragma once

#define IDD_MAIN_PANEL 100
#define IDS_PROGRESS_CLASS_FAILED 10061

// Main panel
#define IDC_PANEL_TAB_AREA 1101
#define IDC_PANEL_TABS 1097
#define IDC_PANEL_INFO 1132
#define IDC_PANEL_LIST 12301
#define IDC_PANEL_STATUS1 19200
#define IDC_PANEL_STATUS2 19210
#define IDC_PANEL_STATUS3 19220
#define IDC_PANEL_PROGRESS 19230
#define IDC_PANEL_GRIP 32001

// Count-down before a scheduled run
#define IDD_COUNT_DOWN 700
#define IDC_COUNT_DOWN_TIME 8355
#define IDC_COUNT_DOWN_RUN 8351
#define IDC_COUNT_DOWN_CANCEL 8350
#define IDC_COUNT_DOWN_PAUSE 8352
