// Text and file helpers of the report code.
#include "report_text.h"

#include <cstring>

#include "dialog_helpers.h"
#include "vx_ui.h"
#include "vx_win_file.h"

namespace vxrep {

std::string StripHttpPrefix(const std::string& url) {
  for (const char* prefix : {"http://", "//", "https://"}) {
    size_t n = std::strlen(prefix);
    if (url.size() >= n && _strnicmp(url.c_str(), prefix, n) == 0) return url.substr(n);
  }
  return url;
}

std::string ChangeFileExtension(const std::string& name, const char* extension) {
  if (!extension || !extension[0]) return name;
  // A dot counts when it stands after the last path separator. With "htm", "C:\a.b\list" becomes
  // "C:\a.b\list.htm", not "C:\a.htm".
  size_t cut = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  std::string stem = (dot != std::string::npos && (cut == std::string::npos || dot > cut)) ? name.substr(0, dot) : name;
  return stem + "." + extension;
}

// strchr also finds the terminating zero of its string, so a zero character is refused first.
bool IsSeparatorChar(char c) { return c && std::strchr("\t\n\r ,:;=[]", c) != nullptr; }

const char* SkipWhitespace(const char* text, int* remaining) {
  while (*remaining > 0) {
    if (!IsSeparatorChar(*text)) return text;
    ++text;
    --*remaining;
  }
  return nullptr;
}

// Moves to the next '[' or ',' and reads the number behind it, keeping text and *remaining in
// step. From "x[ 12]" it stores 12 and returns a pointer to "]"; from "[12*" it stores 0. On null,
// *value is untouched.
const char* ReadBracketNumber(const char* text, int* value, int* remaining) {
  while (*remaining > 0 && *text != '[' && *text != ',') {
    ++text;
    --*remaining;
  }
  if (*remaining <= 0) return nullptr;
  // The '[' or ',' itself counts as a separator, so this call steps over it along with any blanks.
  text = SkipWhitespace(text, remaining);
  if (!text) return nullptr;
  int number = 0, digits = 0;
  while (*remaining > 0 && *text >= '0' && *text <= '9') {
    if (++digits > 4) return nullptr;
    number = number * 10 + (*text - '0');
    ++text;
    --*remaining;
  }
  if (digits == 0) return nullptr;
  *value = (*remaining > 0 && *text == '*') ? 0 : number;
  return text;
}

bool StripMarkedSections(const char* path) {
  HGLOBAL handle = nullptr;
  DWORD size = 0;
  const char* data = static_cast<const char*>(VXUI_ReadEntireFile(path, &handle, &size));
  if (!data) return false;
  // The copy is taken before the buffer is freed below; the rest works on the copy.
  std::string text(data, size);
  VXUI_UnlockAndFree(&handle);
  if (text.empty()) return false;
  static const char kOpen[] = "<!-- STRIP -->";
  static const char kClose[] = "<!-- END STRIP -->";
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t open = text.find(kOpen, at);
    if (open == std::string::npos) {
      out.append(text, at, std::string::npos);
      break;
    }
    out.append(text, at, open - at);
    // The first end mark closes the section, whatever start marks lie between. "a<!-- STRIP
    // -->b<!-- END STRIP -->c" becomes "ac".
    size_t close = text.find(kClose, open);
    if (close == std::string::npos) {
      out.append(text, open, std::string::npos);  // no end: the rest stays
      break;
    }
    // sizeof counts the terminating zero, which the file's text does not contain.
    at = close + sizeof kClose - 1;
  }
  return vxw::ReplaceFileWhole(path, out);
}

bool WriteFileChecked(const ReportModule& module, HWND owner, HANDLE file, const void* data, DWORD size) {
  if (vxw::WriteAll(file, data, size)) return true;
  ShowReportMessage(module, owner, "Disk write failure.  Disk space may be low...", MB_OK | MB_ICONSTOP);
  return false;
}

const int* FindRangeTableEntry(int id, const int (*table)[3]) {
  // The table must end with a row whose first column is 0. The id is matched against the second
  // column, and the returned row still belongs to the table.
  for (; (*table)[0] != 0; ++table)
    if ((*table)[1] == id) return *table;
  return nullptr;
}

void PlaceWindowOverControl(HWND dialog, int control_id, int item_id) {
  RECT rect;
  if (!VXUI_GetChildClientPosition(GetDlgItem(dialog, control_id), &rect)) return;
  SetWindowPos(GetDlgItem(dialog, item_id), nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vxrep
