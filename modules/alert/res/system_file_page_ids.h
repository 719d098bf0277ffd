// Resource numbers of the monitor pages for NT services and event logs,
// SNMP traps, Windows and NetWare systems, files and log files, and of
// their dialogs. Ids that editor_res.h already names are not repeated.
#pragma once

// Pages and dialogs.
#define IDD_EVENT_FILTERS 155
#define IDD_SELECT_TRAP_TYPE 31026
#define IDD_ENTER_IP_ADDRESS 271
#define IDD_LOG_FILE_FILTERS 31020

// NT service page.
#define IDC_SERVICE_LABEL 1187
#define IDC_SYSTEM_LABEL 1194

// NT event page.
#define IDC_EVENT_FILTERS 1171
#define IDC_EVENT_SOURCES 1250
#define IDC_EVENT_TYPES 1251

// Event filters dialog.
#define IDC_FILTER_ENABLE 1017
#define IDC_FILTER_LABEL1 1199
#define IDC_FILTER_FIELD1 1053
#define IDC_FILTER_OP1 1120
#define IDC_FILTER_TEXT1 1025
#define IDC_FILTER_JOIN 1118
#define IDC_FILTER_LABEL2 1198
#define IDC_FILTER_FIELD2 1054
#define IDC_FILTER_OP2 1119
#define IDC_FILTER_TEXT2 1026

// SNMP trap page and its dialogs.
#define IDC_TRAP_ALL_TYPES 1019
#define IDC_TRAP_SOME_TYPES 1020
#define IDC_TRAP_TYPES 1270
#define IDC_TRAP_TYPE_ADD 1173
#define IDC_TRAP_TYPE_REMOVE 1174
#define IDC_TRAP_ALL_ADDRESSES 1023
#define IDC_TRAP_SOME_ADDRESSES 1024
#define IDC_TRAP_ADDRESSES 1260
#define IDC_TRAP_ADDRESS_ADD 1171
#define IDC_TRAP_ADDRESS_REMOVE 1172
#define IDC_TRAP_TYPE_LIST 1118
#define IDC_TRAP_SPECIFIC_LABEL 1269
#define IDC_TRAP_SPECIFIC 1219
#define IDC_IP_ADDRESS 1267

// Windows System and Netware Server pages.
#define IDC_SYSTEM_SELECT 1029
#define IDC_LOGIN_CHECK 1243
#define IDC_LOGIN_USER_LABEL 1149
#define IDC_LOGIN_USER 1025
#define IDC_LOGIN_PASSWORD_LABEL 1073
#define IDC_LOGIN_PASSWORD 1008

// File and Log File pages.
#define IDC_FILE_SCHEME 1244
#define IDC_FILE_PATH 1097
#define IDC_FILE_LOGIN 1268
#define IDC_FILE_BROWSE 1029
#define IDC_FILE_CHANGED 1220
#define IDC_FILE_UNREACHABLE 1224
#define IDC_LOG_FILTERS 1171

// Log file filters dialog.
#define IDC_LOG_FILTER_ENABLE 1017
#define IDC_LOG_WHOLE_RECORD 1020
#define IDC_LOG_ONE_FIELD 1019
#define IDC_LOG_RECORD_OP 1119
#define IDC_LOG_RECORD_TEXT 1026
#define IDC_LOG_DELIM_LABEL 1233
#define IDC_LOG_DELIMITER 1053
#define IDC_LOG_FIELD_LABEL 1234
#define IDC_LOG_FIELD 1229
#define IDC_LOG_FIELD_SPIN 1235
#define IDC_LOG_FIELD_OP 1118
#define IDC_LOG_FIELD_TEXT 1025
