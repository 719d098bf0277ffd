// Ids of the report-language editor's templates (21005 to 21008) and
// pictures (21000 to 21004), shared by the language libraries that carry
// them and the page code in host/shared that the program and the modules
// compile in.
#pragma once

#define IDD_RPL_EDITOR 21005
#define IDD_RPL_NEW_LANGUAGE 21006
#define IDD_RPL_FIND 21007
#define IDD_RPL_RESTORE 21008
#define IDC_RPL_CARTRIDGE 8102
#define IDC_RPL_RESTORE 21009
#define IDC_RPL_TEXT 21010
#define IDC_RPL_TREE 21011
#define IDC_RPL_ADD 21012
#define IDC_RPL_REMOVE 21013
#define IDC_RPL_LANGUAGES 21014
#define IDC_RPL_SET_DEFAULT 21015
#define IDC_RPL_COLLAPSE 21017
#define IDC_RPL_EXPAND 21018
#define IDC_RPL_FIND 21020
#define IDC_RPL_SAVE 21029
#define IDC_RPL_NEW_NAME 21015
#define IDC_RPL_BASE_LIST 21016
#define IDC_RPL_IN_TEXTS 21019
#define IDC_RPL_IN_LABELS 21021
#define IDC_RPL_FIND_WHAT 21022
#define IDC_RPL_MATCH_CASE 21023
#define IDC_RPL_REPLACE_WITH 21024
#define IDC_RPL_FIND_NEXT 21025
#define IDC_RPL_REPLACE 21026
#define IDC_RPL_REPLACE_ALL 21027
#define IDC_RPL_PROGRESS 21028
#define IDC_RPL_ENTRY_ONLY 21030
#define IDC_RPL_WHOLE_LANGUAGE 21031
#define IDB_RPL_FIRST 21000  // 21000 to 21004: hidden, open group, entry, changed entry, closed group
