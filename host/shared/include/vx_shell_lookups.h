// Look-ups of things outside the program: Excel's path, the product's web
// pages, the error callback for bad log files, and the date and time stamps
// written into files.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// Excel's program path into out (MAX_PATH bytes): 95 when found through
// Office 95's install root, 97 through the App Paths entry, else 0.
int FindExcelPath(char* out);

// URL of product web page `page` in the run-time language, from the product
// library `product` (its PRD_GetWebPage); the library's answer, 0 when it
// has no such entry.
int GetProductWebPage(HMODULE product, WORD page, std::string* url);

// Today's local date "MM/DD/YY" (or "DD/MM/YY" unless WIN.INI [intl]
// sCountry is "United States") and the time "HH:MM:SS" ("HHhMMmSS" in
// France); out holds 9 bytes.
void FormatTodayDate(char* out);
void FormatNowTime(char* out);
// The same for a given local time, for tests.
void FormatStampDate(const SYSTEMTIME& t, const char* country, char* out);
void FormatStampTime(const SYSTEMTIME& t, const char* country, char* out);

}  // namespace vxh

// Error callback handed to the log readers: code 11 (a bad log file) shows
// string 5738 with caption 5739 and answers the box's result; others 0.
extern "C" int WINAPI BadLogFileErrorProc(int code);
