// Resource ids of PRODUCT.RSL, shared by its script and its code.
#pragma once

#define IDS_SPLASH_TEXT 1
#define IDS_ABOUT_TEXT 3
#define IDS_VERSION 6
#define IDS_SHORT_NAME 7
#define IDS_TITLE 8

#define IDM_MAIN 100
#define IDM_POPUPS 102

#define IDB_ABOUT 118
#define IDB_SPLASH 120
#define IDB_BUTTONS 122
#define IDB_BUTTONS16 123
#define IDB_BUTTONS_SMALL 125
