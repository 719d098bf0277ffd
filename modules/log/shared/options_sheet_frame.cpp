// The options sheet frame both log modules build on (options_sheet_frame.h).
#include "options_sheet_frame.h"

#include <commctrl.h>

#include <vector>

#include "language.h"
#include "module_state.h"
#include "quillan_callbacks.h"
#include "sheet_pages.h"
#include "vx_protocol.h"
#include "vx_ui.h"

namespace vxlog {

INT_PTR OpenOptionsFrame(const OptionsFrame& frame, HWND parent, HBITMAP* bitmap, RECT* bitmap_rect,
                         char* button_text, char* title) {
  // The host's buffers hold 64 and 128 bytes.
  if (button_text) lstrcpynA(button_text, frame.button_text, 64);
  if (title) lstrcpynA(title, frame.title, 128);
  HBITMAP picture = VXUI_GetBitmapHandleFromCache(parent, frame.picture_id, module().language);
  if (bitmap) *bitmap = picture;
  int width = 0, height = 0;
  if (picture) VXUI_GetBitmapSize(picture, &width, &height);
  if (bitmap_rect) *bitmap_rect = {0, 0, width, height};

  if (frame.prepare) frame.prepare();
  std::vector<PROPSHEETPAGEA> pages;
  std::vector<WORD> shown;  // the row index of each page made
  for (size_t i = 0; i < frame.count; ++i) {
    OptionsPageRow& row = frame.rows[i];
    row.template_copy.reset();
    if (frame.offered && !frame.offered(row.index)) continue;
    row.template_copy = GetPageTemplateCopy(row.template_id, nullptr);
    if (!row.template_copy) continue;  // a template the language library lacks: no page
    pages.push_back(MakeTemplatePage(row.template_copy.get(), row.procedure, 0));
    shown.push_back(row.index);
  }
  if (pages.empty()) return 0;

  if (*frame.bold_font) DeleteObject(*frame.bold_font);
  *frame.bold_font = CreateBoldParentFont(parent);
  // The page last shown, wherever it now sits (a page left out moves the
  // ones after it); the first page when it is not in the sheet.
  UINT start = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == *frame.last_page) start = static_cast<UINT>(i);

  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = parent;
  header.hInstance = module().language;
  char caption[kLngStringSize];
  header.pszCaption = LoadLngString(frame.caption_id, caption);
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  const INT_PTR sheet = VXUI_PropertySheet(&header);
  return sheet > 0 ? sheet : 0;
}

INT_PTR CloseOptionsFrame(const OptionsFrame& frame, INT32 ok) {
  for (size_t i = 0; i < frame.count; ++i) frame.rows[i].template_copy.reset();
  if (*frame.bold_font) DeleteObject(*frame.bold_font);
  *frame.bold_font = nullptr;
  if (ok) RIR_NotifyIniFileChanged(0);
  return MR_Done;
}

bool HandleOptionsFrameNotify(const OptionsFrame& frame, HWND page, LPARAM note, WORD index,
                              LRESULT (*apply)(HWND page)) {
  LRESULT answer = 0;
  switch (reinterpret_cast<const NMHDR*>(note)->code) {
    case PSN_SETACTIVE: *frame.last_page = index; break;
    case PSN_APPLY:
      PropSheet_CancelToClose(GetParent(page));
      answer = apply ? apply(page) : PSNRET_NOERROR;
      break;
    case PSN_HELP: frame.help(page, index); break;
    case PSN_RESET: break;
    default: return false;
  }
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return true;
}

}  // namespace vxlog
