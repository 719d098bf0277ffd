#include "program_panel.h"

namespace vxtest {

void keep_only_module(const TempFolder& folder, const std::string& module_dll) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(folder.file("vxm_*.dll").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do
    if (lstrcmpiA(found.cFileName, module_dll.c_str()) != 0) DeleteFileA(folder.file(found.cFileName).c_str());
  while (FindNextFileA(find, &found));
  FindClose(find);
}

HWND find_panel(DWORD pid) {
  std::pair<DWORD, HWND> search = {pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->first || !IsWindowVisible(w) || window_class(w) != "#32770") return TRUE;
        if (GetDlgItem(w, kPanelListId)) s->second = w;
        return s->second ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

std::string control_text(HWND control) {
  char text[300] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                      &ignored);
  return text;
}

}  // namespace vxtest
