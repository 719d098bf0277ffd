// Resource ids the web-log module's code and its language library share:
// dialog templates with their controls, then strings grouped by use.
#pragma once

#include "shared_ids.h"

#include "db_pages_ids.h"

// ---- Module's own resources (icons) -----------------------------------------
#define IDI_LOG_MODULE 116
// The last icon is FIRST + COUNT - 1, which is 906 + 4 - 1 = 909. The two defines have to change
// together when a state icon is added or removed.
#define IDI_LOG_STATE_FIRST 906  // 906 to 909
#define IDI_LOG_STATE_COUNT 4

// ---- Information panel -------------------------------------------------------
#define IDD_INFO_PANEL 119
#define IDT_INFO_SIZE 16520
#define IDT_INFO_FIRST 16530
#define IDT_INFO_LAST 16540
// Both ends belong to the range, so a loop over the labels must run with <= and touches six
// controls, 30003 to 30008. An id inserted between them for another purpose would be treated as a
// label too.
#define IDT_INFO_LABEL_FIRST 30003  // 30003 to 30008, shown bold
#define IDT_INFO_LABEL_LAST 30008

// ---- Login dialogs -----------------------------------------------------------
#define IDD_FTP_LOGIN 810
#define IDD_HTTP_LOGIN 820
// One set of control ids is defined for the two login templates, so the same code can read either
// dialog. A control renumbered in one template has to be renumbered in the other.
#define IDE_LOGIN_USER 8391
#define IDE_LOGIN_PASSWORD 8393
#define IDB_LOGIN_OK 8397
#define IDB_LOGIN_CANCEL 8398
#define IDB_LOGIN_HELP 8399
#define IDB_LOGIN_BROWSE 8400
#define IDC_LOGIN_PICTURE 1145

// ---- Strings -----------------------------------------------------------------
// Module start and profiles
#define IDS_PROGRESS_CLASS_FAILED 10061
#define IDS_CUSTOM_TEXT_CLASS_FAILED 11026
#define IDS_REGISTER_CAPTION 9180
#define IDS_REGISTER_FAILED 9181
#define IDS_KILOBYTES 5729
#define IDS_NOT_AVAILABLE 9100
#define IDS_PROFILE_HELP 5740
#define IDS_CREATE_ENTRY_CAPTION 9124
#define IDS_CREATE_ENTRY 9125
#define IDS_UPDATE_ENTRY_CAPTION 9126
#define IDS_UPDATE_ENTRY 9127
#define IDS_UPDATE_EDIT_CAPTION 9128
#define IDS_UPDATE_EDIT 9129
#define IDS_DELETE_DATABASE_TEXT 9430
#define IDS_DELETE_DATABASE_CAPTION 9431
#define IDS_LOGS_FOUND_TEXT 32014
#define IDS_LOGS_FOUND_CAPTION 32015
// Batch lines
#define IDS_BATCH_TITLE 5755
#define IDS_BATCH_SYNTAX_R 5726
#define IDS_BATCH_SYNTAX_RF 5752
#define IDS_BATCH_SYNTAX_NONE 5753
// Report run
#define IDS_DATE_RANGE_CAPTION 8024
#define IDS_DATE_RANGE_TEXT 8023
#define IDS_DISABLE_DB_CAPTION 32154
// The wordings for several servers and for one server are separate strings with unrelated numbers,
// 32155 and 32166 here and 32157 and 32165 below, so code has to choose between two names.
#define IDS_DISABLE_DB_SERVERS 32155
#define IDS_DISABLE_DB_ONE_SERVER 32166
#define IDS_RT_OVERLAP_SERVERS 32157
#define IDS_RT_OVERLAP_ONE_SERVER 32165
#define IDS_NO_DATA_CAPTION 32009
#define IDS_NO_DATA_TEXT 9256
#define IDS_TOO_MANY_SERVERS_TEXT 8035
#define IDS_TOO_MANY_SERVERS_CAPTION 8036
#define IDS_NEED_CLUSTER_TEXT 8037
#define IDS_NEED_CLUSTER_CAPTION 8038
#define IDS_OPEN_LOG_TEXT 8016
#define IDS_OPEN_LOG_CAPTION 8017
#define IDS_INVALID_LOG_TEXT 8021
#define IDS_INVALID_LOG_CAPTION 8022
#define IDS_RANGE_INVALID_CAPTION 9244
#define IDS_RANGE_INVALID_TEXT 9245
#define IDS_TRANSFER_CAPTION 9238
#define IDS_TRANSFER_FAILED 9239
#define IDS_TITLE_BUILDING 9480
#define IDS_TITLE_COLLECTING 9237
#define IDS_REALTIME_FAILED 9225
#define IDS_CANCELLED_BY_USER 9275
#define IDS_LINES_PROCESSED 9246
#define IDS_BUILDING_SUMMARY 9247
#define IDS_CREATING_OUTPUT 9248
#define IDS_REPORT_TERMINATED 9249
#define IDS_SUMMARY_FAILED 9250
#define IDS_DOCUMENT_IN_USE 32140
#define IDS_NO_WINSOCK_CAPTION 9262
#define IDS_NO_WINSOCK_HTTP 9263
#define IDS_NO_WINSOCK_FTP_CAPTION 9264
#define IDS_NO_WINSOCK_FTP 9265
#define IDS_NO_WINSOCK_DNS_CAPTION 9266
#define IDS_NO_WINSOCK_DNS 9267
#define IDS_RT_ZIP_LOGS 11132
#define IDS_RT_ODBC_SOURCE 11133
#define IDS_STATUS_BUILDING 9113
#define IDS_STATUS_SCHEDULED 9114
#define IDS_STATUS_COMPLETE 9115
#define IDS_SUCCESS 9119
#define IDS_FAILED 9120
#define IDS_REASON 9121
// Field checks
#define IDS_FIELD_TOO_LONG 11068
#define IDS_FIELD_BLANKS 11069
#define IDS_FIELD_COMMAS 11070
#define IDS_FIELD_REQUIRED 11071
// Schedules
#define IDS_SAVE_LOG_TITLE 9146
#define IDS_SAVE_LOG_FILTER 9147
#define IDS_SAVE_SUMMARY_TITLE 9148
#define IDS_SAVE_SUMMARY_FILTER 9149
#define IDS_INVALID_URL 9292
#define IDS_NO_ACTIVITY 9137
#define IDS_NO_ACTIVITY_CAPTION 9136
#include "create_ids.h"
#include "schedule_ids.h"
#include "handoff_ids.h"
#include "sheet_ids.h"
#include "logview_ids.h"
#include "overlap_ids.h"
#include "lists_ids.h"
#include "options_ids.h"
#include "detect_ids.h"
