// The web-log options sheet's pages and the file-type and domain list
// editors: templates, controls and texts.
#pragma once

#include "general_options_ids.h"
#include "word_lists_ids.h"
#include "office_cache_ids.h"
#include "realtime_options_ids.h"

// ---- Pages of "Web Log Analysis Options" -------------------------------------
#define IDD_LOGOPT_COOKIES 10901
#define IDD_LOGOPT_ODBC 31004
#define IDD_LOGOPT_LANGUAGE 21005
#define IDB_LOGOPT_PICTURE 119  // the frame's button picture

// File Types and Domains: the list of lists and its Edit button.

// MS-Word and Excel

// Cookies
#define IDX_LOGOPT_COOKIES 10902
#define IDX_LOGOPT_COOKIES_VALIDATE 10980

// Log File Cache

// ODBC
#define IDX_LOGOPT_ODBC_DATABASES 1093
#define IDX_LOGOPT_ZAZIDIRO 1094

// ---- "Edit File Types" and "Edit File Type" ------------------------------------
#define IDD_FILE_TYPES_EDITOR 31033
#define IDC_FILE_TYPES_LIST 1203
#define IDB_FILE_TYPES_ADD 1198
#define IDB_FILE_TYPES_EDIT 1143
#define IDB_FILE_TYPES_REMOVE 1197

#define IDD_FILE_TYPE_ENTRY 127
#define IDE_FILE_TYPE_EXTENSION 1193
#define IDR_FILE_TYPE_ALWAYS 1173
#define IDR_FILE_TYPE_NON_SCRIPTS 1174
#define IDR_FILE_TYPE_SCRIPTS 1191
#define IDT_FILE_TYPE_EXPLANATION 1202

// ---- The domain list editor ------------------------------------------------------

// ---- Texts -------------------------------------------------------------------------
#define IDS_LOGOPT_US_DOMAINS 10002  // 10002 to 10010: the nine domain lists
#define IDS_LOGOPT_CAPTION 10011
#define IDS_FILE_TYPE_ADD_BUTTON 32106
#define IDS_FILE_TYPE_EDIT_CAPTION 32107
#define IDS_FILE_TYPE_ADD_CAPTION 32108
#define IDS_FILE_TYPES_FULL 32109
#define IDS_FILE_TYPES_FULL_CAPTION 32110
#define IDS_FILE_TYPE_ALWAYS_TEXT 32111
#define IDS_FILE_TYPE_SCRIPTS_TEXT 32112
#define IDS_FILE_TYPE_NON_SCRIPTS_TEXT 32113
#define IDS_FILE_TYPES_EXTENSION 32114
#define IDS_FILE_TYPES_CONDITIONS 32115
#define IDS_FILE_TYPE_ALWAYS 32116
#define IDS_FILE_TYPE_NON_SCRIPTS 32117
#define IDS_FILE_TYPE_SCRIPTS 32118
#define IDS_FILE_TYPE_NO_EXTENSION 32119
#define IDS_FILE_TYPE_NO_EXTENSION_CAPTION 32120
