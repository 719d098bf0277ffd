// Finding log files without the user typing their paths: the detectors of
// the web servers configured on this machine (module function 19), and the
// search for a site's logs through FindLogs.dll that the new-profile flow
// offers first. GUI thread only.
#pragma once

#include <windows.h>

#include "findlogs.h"
#include "quillan.h"

namespace vxlog {

// Detector answers: the server's configuration was found, or not.
constexpr int kServerFound = 1;
constexpr int kServerNotFound = 2;

int DetectIISLogs(HWND owner);
int DetectWebSiteLogs(HWND owner);
int DetectCBuilderLogs(HWND owner);
int DetectNetscapeLogs(HWND owner);
// Makes a profile of every logging line of one Netscape server's obj.conf;
// the number made.
int ReadNetscapeObjConf(HWND owner, const char* config_path, const char* server_key);
int DetectDominoLogs(HWND owner);
// Makes and stores one profile over a local log path or pattern; counted
// for the result message. False when the profile could not be written.
bool AddDetectedLogProfile(HWND owner, const char* path, const char* description);

// FindRemoteLogs answers.
constexpr int kNoLogsFound = 0;       // the caller opens the ordinary sheet
constexpr int kLogsFound = 1;         // the caller makes profiles of the record's logs
constexpr int kLogSearchStopped = 2;  // the caller gives up the new profile

// The search for a site's logs, on a record the caller zero-filled and
// gave the program folder. Without FindLogs.dll, or with the search turned
// off, it answers kNoLogsFound without a word.
int FindRemoteLogs(HWND owner, FindLogsRecord* record);
// Fills a profile from found log `index` of the record.
void MakeProfileFromFoundLog(HWND owner, AnalysisProfile* profile, const FindLogsRecord* record, int index);

// The status window and the callback FindLogs.dll reports through.
int WINAPI RemoteLogFileCallback(HWND owner, const char* status);
bool OpenFindRemoteStatus(HWND owner);
void CloseFindRemoteStatus();

}  // namespace vxlog

extern "C" INT_PTR WINAPI VXM_AutoDetectProfiles(HWND owner);
