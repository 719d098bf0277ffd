// The property sheets of the link module: the profile wizard (a new
// profile), the profile sheet (an existing one) and the module options.
// Each sheet has one context; its pages store their controls into the
// context's structure when they are left.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "vxla.h"

namespace vxlink {

enum SheetKind { kProfileSheet = 1, kOptionsSheet = 2 };
enum SetupMode { kExpress = 1, kAdvanced = 2 };

struct SheetContext {
  LinkAnalysisDataStruct* data = nullptr;
  HINSTANCE instance = nullptr;
  bool wizard = false;
  int mode = kExpress;
  INT_PTR result = 1;  // 0 once the sheet was cancelled
  HWND parent = nullptr;
  bool upload_page = false;
  std::vector<WORD> pages;
  WORD active = 0;  // the page shown last
};

// The context a page was created with (its PROPSHEETPAGE's lParam), kept
// in the page's user data.
SheetContext* PageContext(HWND page, UINT message, LPARAM lparam);
// Answers a notification with result (DWLP_MSGRESULT) and TRUE.
INT_PTR PageResult(HWND page, LONG_PTR result);
// Opens the module's help file at topic.
void ShowLinkHelp(HWND owner, DWORD topic);

// Page procedures.
INT_PTR CALLBACK SetupKindPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK StartUrlPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK VerificationPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK UploadPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK GeneralOptionsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK NetiquettePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LinkFileTypesPage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The Web Server Login dialog (136) on user and password (LINK_USER_LEN
// each); ftp adds the folder browser over path (VXUI_PATH_LEN, may be
// null). True on OK.
bool LinkLoginDialog(HWND owner, char* user, char* password, bool ftp, char* path);

// The range fields of the numeric settings: the value clamped into the
// range is shown with its up-down control and its range text; Read answers
// true and stores the field's value when it lies in range, else puts the
// default back, tells the user and keeps the focus there.
void InitRangeField(HWND page, int updown, int edit, int label, int low, int high, int step, int value);
bool ReadRangeField(HWND page, int edit, int low, int high, int fallback, int32_t* out);

}  // namespace vxlink
