// Find in the viewer's text: the next line holding the find field's text.
#include <string>

#include "ctlkit4_text_view.h"
#include "vx_text_viewer.h"

namespace vxh {
namespace {

std::string Lower(std::string text) {
  CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool LineHolds(HWND view, LRESULT line, const std::string& wanted) {
  char text[TEXTVIEW_LINE_MAX];
  SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(line), 0);
  const LRESULT n = SendMessageA(view, TVM_COPYLINE, 0xFFFF, reinterpret_cast<LPARAM>(text));
  return Lower(std::string(text, n > 0 ? static_cast<size_t>(n) : 0)).find(wanted) != std::string::npos;
}

}  // namespace

bool FindInViewer(HWND dialog) {
  char typed[256] = "";
  GetDlgItemTextA(dialog, kViewerFindTextId, typed, sizeof typed);
  if (!typed[0]) return false;
  const std::string wanted = Lower(typed);
  HWND view = GetDlgItem(dialog, kViewerTextId);
  const LRESULT count = SendMessageA(view, TVM_LINECOUNT, 0, 0);
  const LRESULT from = SendMessageA(view, TVM_GETCURRENT, 0, 0);
  for (LRESULT line = from + 1; line <= count; ++line)
    if (LineHolds(view, line, wanted)) return true;
  if (from > 1 && MessageBoxA(dialog, "Scan from beginning of file?", "Find", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    for (LRESULT line = 1; line <= from; ++line)
      if (LineHolds(view, line, wanted)) return true;
  }
  // Not found: the line that was current stays so.
  SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(from), 0);
  return false;
}

}  // namespace vxh
