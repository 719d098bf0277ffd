// The module's options sheet, "Web Log Analysis Options", shown inside the
// program's Options frame from function 22 to function 23: its page table,
// what its pages share, and the page procedures.
#pragma once

#include <windows.h>

#include "office_cache_pages.h"

namespace vxlog {

// Rows of the page table; a page stores its row as the page last shown.
enum OptionsPage : WORD {
  kOptFileTypes = 0,
  kOptDomains = 1,
  kOptGeneral = 2,
  kOptOffice = 3,
  kOptCookies = 4,
  kOptLogCache = 5,
  kOptRealtime = 6,
  kOptOdbc = 7,
  kOptLanguage = 8,
  kOptPageCount = 9,
};

// What the pages share; lives as long as the module.
struct OptionsSheetState {
  WORD last_page = kOptFileTypes;
  HFONT bold_font = nullptr;  // from function 22 to function 23
  int file_types_selection = 0;
  int domains_selection = 0;
};
OptionsSheetState& options_sheet();

// The page-notification rules every page follows: PSN_SETACTIVE stores the
// row, PSN_APPLY turns Cancel into Close and calls `apply` (which answers
// PSNRET_NOERROR or a refusal), PSN_HELP opens `help`, PSN_RESET answers 0.
// True when the note was one of these (its answer then set).
using OptionsApply = LRESULT (*)(HWND page);
bool HandleOptionsNotify(HWND page, LPARAM note, WORD row, OptionsApply apply);

// Help of the options: the module's file, its second file (vxm_ent.hlp) or
// the domain editors' file (vxm_dom.hlp beside the module's).
enum OptionsHelpFile : int { kHelpModule = 0, kHelpEnt = 1, kHelpDomains = 2 };
void ShowOptionsHelp(HWND owner, DWORD topic, int file);

// Sets the bold font of the sheet on the controls listed.
void BoldOptionsLabels(HWND page, const int* ids, int count);

INT_PTR CALLBACK FileTypesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DomainsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK OfficePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK CookiesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LogCachePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK RealtimePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK OdbcPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);


}  // namespace vxlog

extern "C" {
INT_PTR WINAPI VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* bitmap_rect, char* button_text,
                                      char* title);
INT_PTR WINAPI VXM_CloseOptionDialog(INT32 ok);
}
