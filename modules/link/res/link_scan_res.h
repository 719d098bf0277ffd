// Ids of the scan dialog and the Thread Status dialog.
#pragma once

#define IDD_LINK_SCAN 8000
#define IDD_LINK_THREADS 5000
#define IDD_LINK_WAIT 141
#define IDT_WAIT_TEXT 1111

// Scan dialog
#define IDB_SCAN_THREADS 1000
#define IDT_SCAN_STATUS 1002
#define IDT_SCAN_FOUND 1003
#define IDT_SCAN_PARSED 1004
#define IDT_SCAN_EXPLORED 1005
#define IDT_SCAN_BROKEN 1006
#define IDT_SCAN_KB 1007
#define IDT_SCAN_ELAPSED 1008
#define IDT_SCAN_OUTSIDE 1009
#define IDC_SCAN_LEDS 1052
#define IDT_SCAN_LABEL_EXPLORED 1063
#define IDT_SCAN_LABEL_BROKEN 1064
#define IDT_SCAN_LABEL_KB 1065
#define IDT_SCAN_LABEL_OUTSIDE 1107
#define IDC_SCAN_PICTURE 9045
#define IDT_SCAN_LABEL_FOUND 9070
#define IDT_SCAN_LABEL_PARSED 9071

// Thread Status dialog: one line per worker for the first 20
#define IDT_THREAD_FIRST 1030
#define THREAD_LINES 20
