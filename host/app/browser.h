// Handing documents to the user's web browser: finding an installed browser,
// opening a URL or a local file in a running browser through DDE (the
// browsers' WWW_Activate and WWW_OpenURL topics), and the ordinary "show
// this document" request, which goes to vx_ui. No operation shows a
// message; callers learn only 0 or 1.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <string>

namespace vxh {

// The browser's program path and display name; false when none was found.
bool FindDefaultBrowser(std::string* path, std::string* display_name);

// Opens the target (a URL, or a local path made a file URL) in a running
// browser; 1 when one accepted it.
int OpenURLInBrowser(const char* target);
int OpenURLInIE(const char* url);
int OpenURLInNetscape(const char* url);
int ActivateNetscape();
int ActivateMosaic();

// Shows a document or URL through vx_ui's handler; its result. The show
// command is not passed on.
BOOL OpenHTMDocument(HWND owner, const char* document, int show);

// The parts of the algorithms that need no system, for tests.
// The program a registry command names: quotes and arguments dropped, in
// upper case, a folder completed with browser_file; "" when it names none.
std::string BrowserPathFromCommand(const std::string& value, const char* browser_file);
// "file:///C|/Reports/index.htm" for "C:\Reports\index.htm"; URLs that start
// with "http" or "ftp:" stay as they are.
std::string BrowserTarget(const char* target);

}  // namespace vxh

// The DDE callback of our client conversations; answers 0 to everything.
extern "C" __declspec(dllexport) HDDEDATA CALLBACK DdeCallBack(UINT type, UINT format, HCONV conversation,
                                                              HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR data1,
                                                              ULONG_PTR data2);
