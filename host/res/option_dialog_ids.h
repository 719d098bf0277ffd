// Ids of the option pages, the login dialog, the style wizard, the
// report-language editor and the text viewer in BASE.RSL, shared by their
// templates and the program's code.
#pragma once

// ---- Option pages: every page has a bold heading and a picture -----------
#define IDC_OPT_HEADING 8500
#define IDC_OPT_PICTURE 8509

#define IDD_OPT_LANGUAGES 850
#define IDC_LANG_REPORT 8511
#define IDC_LANG_PROGRAM 8512
#define IDC_LANG_COUNTRY 8513

#define IDD_OPT_BROWSER 730
#define IDC_BROWSER_PATH 7301
#define IDC_BROWSER_BROWSE 7302

#define IDD_OPT_SERVICE_LOGON 9600
#define IDC_LOGON_SERVICE 9601
#define IDC_LOGON_USER 9602
#define IDC_LOGON_PASSWORD 9603
#define IDC_LOGON_USER_LABEL 9604
#define IDC_LOGON_PASSWORD_LABEL 9605

#define IDD_OPT_PROXY 10701
#define IDC_PROXY_ENABLE 10702
#define IDC_PROXY_HTTP_ADDRESS 10703
#define IDC_PROXY_HTTP_PORT 10704
#define IDC_PROXY_AUTH 10705
#define IDC_PROXY_FTP_ADDRESS 10706
#define IDC_PROXY_FTP_PORT 10707
#define IDC_PROXY_ADDRESS_LABEL 10708
#define IDC_PROXY_PORT_LABEL 10709
#define IDC_PROXY_HTTP_LABEL 10710
#define IDC_PROXY_FTP_LABEL 10711

#define IDD_OPT_MAIL 10801
#define IDC_MAIL_SMTP 10802
#define IDC_MAIL_MAPI 10803
#define IDC_MAIL_SUBJECT 10804
#define IDC_MAIL_SERVER 10805
#define IDC_MAIL_FROM 10806
#define IDC_MAIL_REPLY_TO 10807
#define IDC_MAIL_MAPI_PROFILE 10808
#define IDC_MAIL_MAPI_PASSWORD 10809

#define IDD_OPT_WEB_SERVER 31001
#define IDC_WEB_ENABLE 31010
#define IDC_WEB_ADDRESS 31011
#define IDC_WEB_ALL_ADDRESSES 31012
#define IDC_WEB_PORT 31013
#define IDC_WEB_REMOVE_OLD 31014
#define IDC_WEB_DAYS 31015
#define IDC_WEB_LIMIT 31016
#define IDC_WEB_COUNT 31017
#define IDC_WEB_LOGGING 31018
#define IDC_WEB_ALLOW_REPORT 31019
#define IDC_WEB_ADMIN 31020
#define IDC_WEB_USERS 31021

#define IDD_OPT_SNMP 31009
#define IDC_SNMP_AGENT 31030
#define IDC_SNMP_TEXT 31031

// ---- Login (user name and password for a proxy or server) ----------------
#define IDD_LOGIN 820
#define IDC_LOGIN_USER 8391
#define IDC_LOGIN_PASSWORD 8393
#define IDC_LOGIN_BITMAP 1145
#define IDC_LOGIN_OK 8397
#define IDC_LOGIN_CANCEL 8398
#define IDC_LOGIN_HELP 8399

// ---- Style wizard ----------------------------------------------------------
#define IDD_STYLE_SELECT 20000
#define IDD_STYLE_COLORS 20001
#define IDD_STYLE_FONTS 20002
#define IDD_STYLE_TABLE 20003
#define IDD_STYLE_LAYOUT 20004
#define IDD_STYLE_SAVE 20005
#define IDD_STYLE_RENAME 20006
// On every page: the preview and the placeholders that place its parts.
#define IDC_STYLE_PREVIEW 20100
#define IDC_STYLE_PREVIEW_TITLE 20167
#define IDC_STYLE_PREVIEW_SECTION 20168
#define IDC_STYLE_PREVIEW_TEXT 20169
#define IDC_STYLE_PREVIEW_TABLE 20170
// Choose a style
#define IDC_STYLE_NAMES 20150
#define IDC_STYLE_MODIFY 20151
#define IDC_STYLE_NEW 20152
#define IDC_STYLE_DELETE 20153
#define IDC_STYLE_RENAME 20155
// Colours: buttons 20101-20113 and fields 20114-20126, one per colour slot
#define IDC_STYLE_COLOR_FIRST 20101
#define IDC_STYLE_COLOR_LAST 20113
#define IDC_STYLE_COLOR_TEXT_FIRST 20114
#define IDC_STYLE_COLOR_TEXT_LAST 20126
#define IDC_STYLE_BACK_IMAGE 1094
#define IDC_STYLE_BACK_COLOR 1095
#define IDC_STYLE_BACK_BROWSE 20171
// Fonts
#define IDC_STYLE_FONT_TITLE 20127
#define IDC_STYLE_FONT_STANDARD 20128
#define IDC_STYLE_FONT_SECTION 20129
#define IDC_STYLE_FONT_SUBTITLE 20130
#define IDC_STYLE_FONT_TABLE 20131
// Table
#define IDC_STYLE_COLUMN_FIRST 20132
#define IDC_STYLE_COLUMN_LIST 20136
#define IDC_STYLE_SORT_FIRST 20137
#define IDC_STYLE_FRAME_SPIN 20157
#define IDC_STYLE_FRAME_WIDTH 20158
#define IDC_STYLE_LONG_ON 1129
#define IDC_STYLE_LONG_OFF 1130
// Layout
#define IDC_STYLE_ALIGN_LEFT 20145
#define IDC_STYLE_ALIGN_RIGHT 20146
#define IDC_STYLE_ALIGN_CENTER 20147
#define IDC_STYLE_FRAME_PAGE 20148
#define IDC_STYLE_FILES_REPORT 1129
#define IDC_STYLE_FILES_SECTION 1130
#define IDC_STYLE_FILES_CHAPTER 1131
#define IDC_STYLE_TOC_WIDTH 1133
#define IDC_STYLE_TOC_SPIN 1134
#define IDC_STYLE_LOGO_BROWSE 20159
#define IDC_STYLE_LOGO 20160
#define IDC_STYLE_LOGO_NAME 20161
// Save, and the rename dialog
#define IDC_STYLE_SAVE_NAME 20162
#define IDC_STYLE_OLD_NAME 20163
#define IDC_STYLE_NEW_NAME 20164

// ---- Report-language editor: the ids its page code shares with the modules
#include "vx_report_language_ids.h"

// ---- Text viewer, and its choice of views to save or print ------------------
#include "vx_text_viewer_ids.h"
#define IDD_TEXT_VIEWER 320
#define IDD_SELECT_VIEWS 590
