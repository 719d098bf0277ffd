// A module for the options tests that offers an option page (function 22)
// and wants to hear how the options frame ended (function 23). Its page is a
// plain child dialog of the frame; it writes what it was asked into
// "<file name>.log" beside itself:
//   create <title>     function 22 made the page
//   close <ok>         function 23 with the frame's end (1 OK, 0 otherwise)
// Its kind is the digit before ".dll" in its file name (1 when none).
// "<file name>.width" beside it holds the page's width in pixels (else 400);
// with "<file name>.refuse" the page claims every OK and Cancel the frame
// hands it, keeping the frame open.
// With "<file name>.rpl" beside it, whose first line names a template
// folder, it offers that folder as its report-language cartridge (function
// 33), with "<file name>.ini" as its module INI.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "vx_protocol.h"

namespace {
HINSTANCE g_self = nullptr;
std::string g_base;  // our own path
INT32 g_kind = MK_WebLog;

void record(const std::string& line) {
  std::ofstream out(g_base + ".log", std::ios::app | std::ios::binary);
  out << line << "\r\n";
}

bool beside(const char* suffix, std::string* content = nullptr) {
  std::ifstream in(g_base + suffix, std::ios::binary);
  if (!in) return false;
  if (content) std::getline(in, *content);
  return true;
}

INT_PTR CALLBACK page_proc(HWND page, UINT message, WPARAM wp, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) && beside(".refuse")) {
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  return FALSE;
}

// An empty child dialog template: style, ex-style, no items, position and
// size in dialog units, then empty menu, class and title.
HWND make_page(HWND frame) {
  alignas(4) WORD words[32] = {};
  auto* t = reinterpret_cast<DLGTEMPLATE*>(words);
  t->style = WS_CHILD | DS_CONTROL | WS_BORDER;
  t->cdit = 0;
  t->cx = 200;
  t->cy = 150;
  HWND page = CreateDialogIndirectParamA(g_self, t, frame, page_proc, 0);
  if (!page) return nullptr;
  std::string width_text;
  int width = beside(".width", &width_text) ? atoi(width_text.c_str()) : 400;
  SetWindowPos(page, nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return page;
}

INT_PTR VX_PROTOCOL_CALL create_option_dialog(HWND frame, HBITMAP* bitmap, RECT* part, char* title, char* heading) {
  std::snprintf(title, 64, "Test %d", static_cast<int>(g_kind));
  std::snprintf(heading, 128, "Test Options %d", static_cast<int>(g_kind));
  *bitmap = nullptr;
  *part = {0, 0, 32, 32};
  record(std::string("create ") + title);
  return reinterpret_cast<INT_PTR>(make_page(frame));
}

INT_PTR VX_PROTOCOL_CALL close_option_dialog(INT32 ok) {
  record("close " + std::to_string(ok));
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL option_page_info(char* title, char* template_folder, char* module_ini) {
  std::string folder;
  if (!beside(".rpl", &folder)) return 0;
  std::snprintf(title, MAX_PATH, "Test Analyzer %d", static_cast<int>(g_kind));
  std::snprintf(template_folder, MAX_PATH, "%s", folder.c_str());
  std::snprintf(module_ini, MAX_PATH, "%s.ini", g_base.c_str());
  return 1;
}

INT_PTR VX_PROTOCOL_CALL find_profile(HWND, PROFILE*, PROFILE*, PROFILE** out) {
  *out = nullptr;
  return MR_EndOfList;
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE, INT32* a, INT32* b, INT32* kind,
                                                                char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_self, path, MAX_PATH);
  g_base = path;
  const char* dot = strrchr(path, '.');
  *kind = dot && dot > path && isdigit(static_cast<unsigned char>(dot[-1])) ? dot[-1] - '0' : MK_WebLog;
  g_kind = *kind;
  *a = 1;
  *b = 1;
  std::snprintf(name, VX_MODULE_DISPLAY_NAME_LEN, "Options test %d", static_cast<int>(*kind));
  return TRUE;
}

VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc) {
  return number >= 1 && number <= VX_CALLBACK_COUNT ? 1 : 0;
}

VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  switch (number) {
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(find_profile);
    case FN_VXM_CreateOptionDialog: return to_module_proc<FN_VXM_CreateOptionDialog>(create_option_dialog);
    case FN_VXM_CloseOptionDialog: return to_module_proc<FN_VXM_CloseOptionDialog>(close_option_dialog);
    case FN_VXM_GetOptionPageInfo:
      return beside(".rpl") ? to_module_proc<FN_VXM_GetOptionPageInfo>(option_page_info) : nullptr;
    default: return nullptr;
  }
}
