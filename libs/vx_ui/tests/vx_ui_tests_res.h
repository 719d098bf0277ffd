// Ids of the vx_ui tests' own resources.
#pragma once

// Ids need to be unique only within one resource type, so a new string must avoid the other IDS_
// values.
#define IDS_TEST_TEXT 101
#define IDS_TEST_FILTER 102
#define IDS_TEST_MISSING 199

#define IDB_TEST_PICTURE 110
#define IDB_TEST_STRIP 111
#define IDD_TEST_DIALOG 300
#define IDD_TEST_PAGE 301
#define IDC_TEST_PICTURE 1123
#define IDC_TEST_EDIT 1124
#define IDS_TEST_LABEL1 120
#define IDS_TEST_LABEL2 121
#define IDS_TEST_LABEL3 122
#define IDS_TEST_TIP 123
