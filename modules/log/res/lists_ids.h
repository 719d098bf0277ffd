// The ad-views and intranet list editors: their templates, controls and
// texts, and the country and state lists the intranet editor offers.
#pragma once

// ---- "Ad Views and Clicks Configuration" ------------------------------------
#define IDD_AD_VIEWS 8070
#define IDC_AD_LIST 8271
#define IDB_AD_CLOSE 8273
#define IDB_AD_ADD 8274
#define IDB_AD_DELETE 8275
#define IDB_AD_EDIT 8276
#define IDB_AD_HELP 8277
#define IDC_AD_PICTURE 1142

// "Edit an Ad Definition"
#define IDD_AD_ENTRY 8073
// The intranet entry dialog uses 8110 for its description field too. Control ids need to be unique
// only inside one dialog, so the two never meet, but a handler shared by both dialogs could not
// tell them apart by id.
#define IDE_AD_DESCRIPTION 8110
#define IDE_AD_VIEW 8126
#define IDE_AD_CLICK 8127
#define IDT_AD_VIEW_LABEL 8124
#define IDT_AD_CLICK_LABEL 8125
#define IDT_AD_DESCRIPTION_LABEL 8101
// A string in log_ids.h also has the number 8017. Controls and strings are looked up separately,
// so the values may coincide.
#define IDB_ENTRY_OK 8017
#define IDB_ENTRY_CANCEL 12002
#define IDB_ENTRY_HELP 8011
#define IDC_AD_ENTRY_PICTURE 1143

// "Delete an Ad Definition"
#define IDD_AD_DELETE 8072
#define IDT_AD_DELETE_NAME 8292
#define IDB_AD_DELETE_OK 8293
#define IDB_AD_DELETE_CANCEL 8294
#define IDB_AD_DELETE_HELP 8295
#define IDC_DELETE_PICTURE 1144

// ---- "Intranet Configuration" -----------------------------------------------
#define IDD_INTRANET 8050
#define IDC_INTRANET_LIST 8220
#define IDB_INTRANET_CLOSE 8204
#define IDB_INTRANET_ADD 8205
#define IDB_INTRANET_DELETE 8206
#define IDB_INTRANET_EDIT 8207
#define IDB_INTRANET_HELP 8208
#define IDT_INTRANET_CITY_LABEL 8209
#define IDT_INTRANET_CITY 8210
#define IDT_INTRANET_STATE_LABEL 8211
#define IDT_INTRANET_STATE 8212
#define IDT_INTRANET_COUNTRY_LABEL 8213
#define IDT_INTRANET_COUNTRY 8214
#define IDT_INTRANET_PATTERN_LABEL 8215
#define IDT_INTRANET_PATTERN 8216
#define IDC_INTRANET_PICTURE 1141

// "Edit Intranet Domain Name"
#define IDD_INTRANET_ENTRY 8053
#define IDC_INTRANET_COUNTRY 8107
#define IDC_INTRANET_STATE 8108
#define IDE_INTRANET_NAME 8109
#define IDE_INTRANET_DESCRIPTION 8110
#define IDE_INTRANET_CITY 8111
#define IDE_INTRANET_PATTERN 8112
// A loop over the six bold labels cannot simply count up from here: it has to step over 8102 and
// stop at 8106, since 8107 is already the country control.
#define IDT_INTRANET_ENTRY_LABEL_FIRST 8100  // 8100, 8101 and 8103 to 8106, shown bold

// "Delete an Intranet Domain"
#define IDD_INTRANET_DELETE 8052
#define IDT_INTRANET_DELETE_NAME 8232
#define IDB_INTRANET_DELETE_OK 8233
#define IDB_INTRANET_DELETE_CANCEL 8234
#define IDB_INTRANET_DELETE_HELP 8235

// ---- Lists ---------------------------------------------------------------------
#define IDX_COUNTRY_LIST 5613
#define IDX_STATE_LIST 5671

// ---- Strings -------------------------------------------------------------------
#define IDS_AD_COLUMNS 10117
#define IDS_INTRANET_COLUMNS 10114
#define IDS_AD_EDIT_CAPTION 9383
#define IDS_AD_CREATE_CAPTION 9384
#define IDS_INTRANET_LIMIT 5733
#define IDS_INTRANET_LIMIT_CAPTION 5734
#define IDS_AD_LIMIT 5735
#define IDS_AD_LIMIT_CAPTION 5736
// The 43101 to 43104 block lies apart from the other texts of these editors, so new texts for them
// cannot be numbered on from 5736 or 10117 without checking the other headers.
#define IDS_AD_QUOTE_REFUSED 43101
#define IDS_LIST_NOT_READ_WHOLE 43102
#define IDS_LIST_DROP_UNREAD 43103
#define IDS_LIST_CAPTION 43104

#include "db_maintenance_ids.h"
