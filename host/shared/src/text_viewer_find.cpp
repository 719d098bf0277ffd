// Find in the viewer's text: the control searches; the dialog asks whether
// to go on from the start when the end is reached.
#include "vx_host_message.h"
#include "vx_text_viewer.h"

namespace vxh {
namespace {

LRESULT FindUnderWaitCursor(HWND view, WPARAM go_on, const char* text) {
  HCURSOR was = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const LRESULT answer = SendMessageA(view, TVM_FIND, go_on, reinterpret_cast<LPARAM>(text));
  SetCursor(was);
  return answer;
}

}  // namespace

bool FindInViewer(HWND dialog) {
  char typed[65] = "";
  GetDlgItemTextA(dialog, kViewerFindTextId, typed, sizeof typed);
  if (!typed[0]) return false;
  HWND view = GetDlgItem(dialog, kViewerTextId);
  LRESULT answer = FindUnderWaitCursor(view, 1, typed);
  if (answer == TEXTVIEW_END_REACHED) {
    if (ShowHostMessageId(dialog, 9199, 9198, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    answer = FindUnderWaitCursor(view, 0, typed);
  }
  if (answer == TEXTVIEW_FOUND) return true;
  ShowHostMessageId(dialog, 9197, 9196, MB_OK | MB_ICONINFORMATION);
  return false;
}

}  // namespace vxh
