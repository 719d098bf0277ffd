// Report hand-off to applications and the report tables for Excel.
#pragma once

// Document type names (their texts are the Create Report dialog's).
#define IDS_DOCTYPE_HTML 32017
#define IDS_DOCTYPE_WORD 32018
#define IDS_DOCTYPE_EXCEL 32019
#define IDS_DOCTYPE_COMMA 32020
#define IDS_DOCTYPE_TEXT 32021

// Word and Excel.
#define IDS_COPY_DOCUMENT_FAILED 10034
#define IDS_COPY_TEMPLATE_FAILED 10035
#define IDS_WORD_NOT_FOUND 10163
#define IDS_TABLE_STATUS 10165
#define IDS_NOTEPAD_FAILED 10166
#define IDS_CREATE_FAILED 10167
#define IDS_EXCEL_NOT_FOUND 10168
#define IDS_LAUNCHING_EXCEL 10170
#define IDS_EXCEL_REPORT 10171
#define IDS_COMMA_REPORT 10173
#define IDS_TEXT_REPORT 10174

// Mail and FTP.
#define IDS_FTP_FAILED_CAPTION 9381
#define IDS_FTP_FAILED 9382
#define IDS_MAIL_FAILED_CAPTION 9394
#define IDS_MAIL_FAILED 9395
#define IDS_REPORT_KEPT 10178
#define IDS_NO_MAIL_SYSTEM 10179

// "Report Style": how to view a report that is not opened in Excel.
#define IDD_REPORT_STYLE 30000
#define IDT_REPORT_STYLE_TEXT 30010
#define IDB_REPORT_STYLE_HTML 30011
#define IDB_REPORT_STYLE_ASCII 30012
#define IDB_REPORT_STYLE_NONE 30013
