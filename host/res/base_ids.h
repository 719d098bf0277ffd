// Ids of BASE.RSL, shared by its templates and the program's code.
#pragma once

#define IDD_MAIN_PANEL 100
#define IDS_PROGRESS_CLASS_FAILED 10061

// ---- Module chooser, about box, status strings ----------------------------
#define IDD_MODULE_CHOOSER 31002
#define IDC_CHOOSER_HELP_TEXT 1123
#define IDC_CHOOSER_PROMPT 1127
#define IDC_CHOOSER_HELP_TITLE 1128
#define IDC_CHOOSER_FIRST_MODULE 10000
#define IDD_ABOUT_BOX 2232
#define IDC_ABOUT_TEXT 35010
#define IDC_ABOUT_BITMAP 35015
