// Ids of "Brisklane(tm) Database Maintenance", the dialog the log modules
// share (template in db_maintenance_dialogs.rc).
#pragma once

#define IDD_DB_MAINTENANCE 106
#define IDC_DB_PROFILES 1083
#define IDC_DB_DAYS 1084
#define IDB_DB_DELETE_ALL 1085
#define IDB_DB_DELETE_DAY 1086
#define IDB_DB_DELETE_BEFORE 1087
#define IDB_DB_DELETE_AFTER 1088
#define IDB_DB_DELETE_BETWEEN 1089
#define IDB_DB_CLOSE 1090
#define IDE_DB_BEFORE 1091
#define IDE_DB_AFTER 1092
#define IDE_DB_FROM 1093
#define IDE_DB_TO 1094
