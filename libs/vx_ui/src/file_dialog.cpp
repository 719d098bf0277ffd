// The open and save file dialogs.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
// "Text|*.txt|All|*.*" or a '\0'-separated list ending in "\0\0" become the
// dialog's '\0'-separated form.
std::string DialogFilter(const char* filter) {
  std::string out;
  if (!filter || !*filter) return out;
  if (strchr(filter, '|')) {
    out = filter;
    for (char& c : out)
      if (c == '|') c = '\0';
  } else {
    const char* p = filter;
    while (*p) {
      out.append(p).push_back('\0');
      p += strlen(p) + 1;
    }
  }
  // Each string needs its own '\0' and the list one more. "Text|*.txt" gets both here;
  // "Text|*.txt|" already ends in one after the replacement and gets only the list's.
  if (out.empty() || out.back() != '\0') out.push_back('\0');
  out.push_back('\0');
  return out;
}
}  // namespace

extern "C" BOOL WINAPI VXUI_GetFilename(HWND owner, HINSTANCE instance, char* path, const char* folder,
                                        const char* name, const char* filter, const char* title, BOOL open) try {
  if (!path) return FALSE;
  // The dialog works in this copy, so a cancelled or failed dialog leaves the caller's path as it
  // was.
  char file[VXUI_PATH_LEN] = "";
  VXUI_BufCopy(file, path[0] ? path : name, sizeof file);
  // The dialog structure only points into this string, so it must live until the dialog has
  // closed.
  std::string filters = DialogFilter(filter);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = instance;
  ofn.lpstrFilter = filters.empty() ? nullptr : filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder && *folder ? folder : nullptr;
  ofn.lpstrTitle = title && *title ? title : nullptr;
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // Opening accepts only a file that exists; saving asks before an existing one is replaced.
  if (open) ofn.Flags |= OFN_FILEMUSTEXIST;
  else ofn.Flags |= OFN_OVERWRITEPROMPT;
  BOOL chosen = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  // The caller's buffer must have room for VXUI_PATH_LEN characters, whatever the length of the
  // name it came with.
  if (chosen) VXUI_BufCopy(path, file, VXUI_PATH_LEN);
  return chosen;
} VXW_BARRIER(0)
