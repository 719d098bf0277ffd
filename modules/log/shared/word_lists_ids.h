// The File Types and Domains pages of the log modules' options sheets and
// their word-list editor: templates, controls and texts.
#pragma once

#define IDD_LOGOPT_FILE_TYPES 9000
#define IDD_LOGOPT_DOMAINS 9050
#define IDC_LOGOPT_LISTS 9052
#define IDB_LOGOPT_EDIT 9051
#define IDB_LIST_EDITOR_HELP 9408
#define IDD_DOMAIN_LIST_EDITOR 9400
#define IDE_DOMAIN_WORD 9401
#define IDB_DOMAIN_ADD 9402
#define IDB_DOMAIN_REMOVE 9403
#define IDB_LIST_SELECT_ALL 9404    // in the templates that offer them
#define IDB_LIST_UNSELECT_ALL 9406
#define IDC_DOMAIN_LIST 9407
#define IDS_LOGOPT_DOWNLOAD_TYPES 10000
#define IDS_LOGOPT_DOCUMENT_TYPES 10001
#define IDS_LIST_TOO_MANY_WORDS 10012
#define IDS_LIST_TOO_MANY_ITEMS 10013
