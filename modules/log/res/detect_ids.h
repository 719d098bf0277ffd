// Log detection and the search for a site's logs: the status window's
// template and controls, and their texts.
#pragma once

// ---- "Searching For Log Files..." ----------------------------------------------
#define IDD_FIND_STATUS 331
#define IDT_FIND_STATUS 8260
#define IDC_FIND_FRAME 8261
#define IDC_FIND_PICTURE 1146

// ---- Strings -------------------------------------------------------------------
#define IDS_NOTHING_DETECTED 9400
#define IDS_NOTHING_DETECTED_CAPTION 9401
#define IDS_DETECTED 9420
#define IDS_DETECTED_CAPTION 9421
#define IDS_FOUND_ACCESS_LOG 8018
#define IDS_FOUND_REFERRER_LOG 8019
#define IDS_FOUND_AGENT_LOG 8020
#define IDS_VIEW_INSTRUCTIONS 32010
#define IDS_VIEW_INSTRUCTIONS_CAPTION 32011
#define IDS_DETECTED_HOME_PAGES 32141
