/*
 * Builds property sheet pages from templates in memory and derives a bold label font from a
 * window's own font.
 */
#include "sheet_pages.h"

#include "module_state.h"

namespace vxlog {

PROPSHEETPAGEA MakeTemplatePage(const char* template_copy, DLGPROC procedure, LPARAM lparam) {
  PROPSHEETPAGEA page = {};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
  page.hInstance = module().language;
  // The page keeps this pointer and copies nothing, so the template must stay in memory until the
  // sheet has created the page.
  page.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(template_copy);
  page.pfnDlgProc = procedure;
  page.lParam = lparam;
  return page;
}

HFONT CreateBoldParentFont(HWND parent) {
  LOGFONTA font = {};
  HFONT parent_font = parent ? reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  if (!parent_font || !GetObjectA(parent_font, sizeof font, &font))
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&font);
}

}  // namespace vxlog
