// Ids of the shared report dialogs: the Save As / Mail To page, the
// memorized report description dialog and the server login dialog.
#pragma once

// Save As / Mail To page
#define IDD_REPORT_SAVE_AS 11000
#define IDT_SAVE_AS_EXAMPLE 11001
#define IDC_SAVE_AS_TYPE 11004
#define IDE_SAVE_AS_DESTINATION 11005
#define IDB_SAVE_AS_BROWSE 11006
#define IDT_SAVE_AS_TYPE_LABEL 11007
#define IDT_SAVE_AS_DEST_LABEL 11008
#define IDE_MAIL_ADDRESS 9065
#define IDT_MAIL_LABEL 9050
#define IDT_MAIL_NOTE 9060

// Memorized Report Description
#define IDD_MEMORIZED_NAME 14000
#define IDC_MEMORIZED_NAME_PICTURE 14001
#define IDT_MEMORIZED_NAME_LABEL 14002
#define IDT_MEMORIZED_NAME_NOTE 14003
#define IDE_MEMORIZED_NAME 14004

// Web Server Login
#define IDD_SERVER_LOGIN 136
#define IDE_LOGIN_USER 9010
#define IDE_LOGIN_PASSWORD 9015
#define IDT_LOGIN_USER_LABEL 9020
#define IDT_LOGIN_PASSWORD_LABEL 9025
#define IDC_LOGIN_PICTURE 1101
#define IDT_LOGIN_NOTE 1102
#define IDB_LOGIN_BROWSE 1019
