// The texts of the link schedule dialog: start dates and times in the
// Windows regional settings, and the report destination with its checks.
#pragma once

#include <windows.h>

#include <ctime>

// Buffers of 16 bytes. A time of 0 means five minutes from now. Years are
// shown with two digits.
void LinkSched_FormatDateTime(BOOL use_local_time, char* time_text, char* date_text, time_t t);
// 1 with the day, the month (0-11) and the year (since 1900) of a real date:
// 00-35 are 2000-2035, 36-79 are refused, 80-99 are 1980-1999.
int LinkSched_ParseDate(const char* text, int* day, int* month, int* year);
// 1 when hour < 24, minute < 60 and second < 60 are all given.
int LinkSched_CheckTime(const char* text);
// Reads and checks the save-as and e-mail items for the kind (0 file, 1 FTP,
// 3 e-mail) into out (260 bytes): a relative file is placed under the
// report folder, a mail destination becomes "mailto:" address "/" file.
// Refusals tell the user, turn tab (when given) to the page and answer 0.
int LinkSched_CheckDestination(HWND dialog, HWND tab, int page, int save_as_id, int mail_id, char* out, int kind);
// The kind's prefix before the text (out: 260 bytes); 0 when refused.
int MakeDestinationURL(int kind, const char* text, char* out);
