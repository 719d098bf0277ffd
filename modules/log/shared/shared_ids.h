// Resource ids of the code the log modules share: the dialog templates of
// shared_dialogs.rc with their controls, and the strings the shared code
// loads from a module's language library.
#pragma once

#include "handoff_ids.h"

// ---- Progress dialog "Building Report..." -----------------------------------
#define IDD_PROGRESS 330
#define IDC_PROGRESS_FRAME 8250
#define IDC_PROGRESS_PICTURE 1148
#define IDC_PROGRESS_BAR_FRAME 8251
#define IDC_PROGRESS_STATUS_FRAME 8252
#define IDT_PROGRESS_STATUS 8253
#define IDB_PROGRESS_CANCEL 8254
#define IDB_PROGRESS_STOP_HERE 8255
#define IDB_HELP 16200

// ---- Range page
#define IDD_RANGE_PAGE 9950
#define IDC_RANGE_COMBO 9956
#define IDE_RANGE_START_TIME 9957
#define IDE_RANGE_START_DATE 9958
#define IDE_RANGE_END_TIME 9959
#define IDE_RANGE_END_DATE 9960
#define IDT_RANGE_CUSTOM_HINT 19965

// ---- Format page
#define IDD_FORMAT_PAGE 9990
#define IDC_FORMAT_TYPE 9992

// ---- Save As / Mail To page
#define IDD_SAVE_TO_PAGE 9980
#define IDC_SAVE_TO_KIND 9982
#define IDE_SAVE_TO_NAME 9983
#define IDB_SAVE_TO_BROWSE 9984
#define IDT_SAVE_TO_EXAMPLE 9985
#define IDT_SAVE_TO_WRITTEN 9987
#define IDT_SAVE_TO_MAIL_LABEL 32002
#define IDE_SAVE_TO_MAIL 32003
#define IDT_SAVE_TO_MAIL_EXAMPLE 32004
#define WM_SAVE_TO_HINTS (WM_USER + 4024)

// ---- Memorize Report...
#define IDD_MEMORIZE_NAME 600
#define IDC_MEMORIZE_GROUP 8330
#define IDT_MEMORIZE_LABEL 8331
#define IDE_MEMORIZE_NAME 8332
#define IDB_MEMORIZE_SAVE 8333
#define IDB_MEMORIZE_DELETE 8334
#define IDB_MEMORIZE_CANCEL 8335
#define IDB_MEMORIZE_HELP 8336
#define IDC_MEMORIZE_PICTURE 1130

// ---- "Report Style": how to view a report that is not opened in Excel
#define IDD_REPORT_STYLE 30000
#define IDT_REPORT_STYLE_TEXT 30010
#define IDB_REPORT_STYLE_HTML 30011
#define IDB_REPORT_STYLE_ASCII 30012
#define IDB_REPORT_STYLE_NONE 30013

// ---- Strings
// Progress dialog
#define IDS_PERCENT_COMPLETE 9219
#define IDS_NOTICE_DISCONNECTING 5605
#define IDS_NOTICE_TRANSFER_COMPLETE 5606
#define IDS_NOTICE_SORTING 9671
#define IDS_NOTICE_SYNCHRONIZING 9672
#define IDS_NOTICE_CONNECTING 9677
#define IDS_NOTICE_SENDING 9678
#define IDS_NOTICE_SMTP 9679
#define IDS_NOTICE_BUILD_MAIL 9680
#define IDS_NOTICE_ATTACHMENTS 9681
#define IDS_NOTICE_SEND_MAIL 9682
#define IDS_NOTICE_BYTES 9683
#define IDS_NOTICE_DB_RECORD 5731
#define IDS_WORD_REPORT 10036
#define IDS_WORD_STEP_FIRST 10037  // 10037 to 10054
#define IDS_WORD_STEP_COUNT 18
// Report output names and destinations
#define IDS_SAVE_AS_MISSING 10145
#define IDS_MAIL_ADDRESS_MISSING 32005
// "Memorize Report..." and the memorized-report lists
#define IDS_NONE_SELECTED 9257
#define IDS_MEMORIZE_NAME_MISSING 9259
#define IDS_MEMORIZE_NAME_MISSING_CAPTION 9258
#define IDS_MEMORIZE_NAME_IN_USE 11072
#define IDS_MEMORIZED_MISSING 10931
#define IDS_MEMORIZE_NAME_RESERVED 10932
// Date checks
#define IDS_DATE_INVALID 9462
#define IDS_DATE_INVALID_CAPTION 9463
// File choosers
#define IDS_SUMMARIZE_FILTER 9260
#define IDS_SUMMARIZE_TO 9261
#define IDS_LOG_FILE_FILTER 9268
#define IDS_LOG_FILE_TITLE 9269
