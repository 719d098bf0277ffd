// The proxy profile sheet: its pages, the wizard it becomes while adding,
// and the conventions its pages share.
#include "profile_sheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "language.h"
#include "module_state.h"
#include "prox_ids.h"
#include "vx_resource_cache.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxprox {
namespace {

using vxlog::module;

// Posted by a page to itself once the sheet has finished showing it, so
// its title is set after the sheet's own.
constexpr UINT kMsgPageTitle = WM_APP + 7;

struct PageRow {
  DLGPROC procedure;
  WORD template_id;
  WORD help_new;
  WORD help_edit;
};

// The order of the rows is the order of the pages. Pages pass their own position as a number to
// ActivatePage (filters 2, database 3), so moving a row means changing those calls too.
constexpr PageRow kPages[] = {
    {TitleUrlPageProc, IDD_PAGE_TITLE_URL, 5004, 5023},
    {DnsPageProc, IDD_PAGE_DNS, 5006, 5024},
    {FiltersPageProc, IDD_PAGE_FILTERS, 5007, 5025},
    {DatabasePageProc, IDD_PAGE_DATABASE, 5008, 5026},
};
constexpr int kPageCount = static_cast<int>(sizeof kPages / sizeof kPages[0]);

// There is one state for the module, so only one sheet can be open at a time.
SheetState g_state;
int g_last_page = 0;  // the page an edit ended on, while the module stays loaded

HWND SheetOf(HWND page) { return GetParent(page); }

// The caller owns the new font. Null when the window has no font set or its description cannot be
// read.
HFONT BoldFontOf(HWND window) {
  LOGFONTA font = {};
  HFONT current = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (!current || !GetObjectA(current, sizeof font, &font)) return nullptr;
  font.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&font);
}

// With four pages, index 0 gets Next alone, 1 and 2 get Back and Next, and 3 gets Back and Finish.
void SetWizardButtons(HWND page, int index) {
  DWORD buttons = index + 1 < kPageCount ? PSWIZB_NEXT : PSWIZB_FINISH;
  if (index > 0) buttons |= PSWIZB_BACK;
  PropSheet_SetWizButtons(SheetOf(page), buttons);
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  // Sent once the sheet's window exists; clearing the style removes the question mark button from
  // its caption.
  if (message == PSCB_INITIALIZED) {
    SetWindowLongPtrA(sheet, GWL_EXSTYLE, GetWindowLongPtrA(sheet, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
    g_state.sheet = sheet;
  }
  return 0;
}

}  // namespace

SheetState& sheet_state() { return g_state; }

int PageIndex(HWND page) {
  const LRESULT index = PropSheet_HwndToIndex(SheetOf(page), page);
  return index < 0 ? 0 : static_cast<int>(index);
}

// The first page created makes the bold font and the later ones share it, so a page must not
// delete it; ProxEditProfileSheet does that after the sheet has closed.
void InitPage(HWND page) {
  if (!g_state.bold) g_state.bold = BoldFontOf(page);
  // The pages share this id range for the texts shown in bold; an id a page lacks is skipped.
  for (int id = 30001; id <= 30009; ++id)
    if (GetDlgItem(page, id) && g_state.bold) SendDlgItemMessageA(page, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_state.bold), FALSE);
  if (HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE))
    VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(11), VXUI_GetBitmapInstance());
  vxh::CenterDialog(SheetOf(page));
}

void ActivatePage(HWND page, int index) {
  if (g_state.mode == kSheetNew) {
    SetWizardButtons(page, index);
    // The wizard puts the page's title in the caption after this
    // notification: the prefix is added once it has.
    PostMessageA(page, kMsgPageTitle, 0, 0);
  } else {
    // Noted only while editing, so a run of the wizard does not change where the next edit opens.
    g_last_page = index;
  }
}

bool HandlePageMessage(HWND page, UINT message) {
  if (message != kMsgPageTitle) return false;
  // "Add Proxy Log Profile -- " and the page's own title.
  HWND sheet = SheetOf(page);
  char title[128] = "";
  GetWindowTextA(sheet, title, sizeof title);
  char prefix[vxlog::kLngStringSize];
  vxlog::LoadLngString(IDS_ADD_PROFILE_TITLE, prefix);
  // The message may find a caption that already bears the prefix; the test keeps it from being
  // added twice.
  if (strncmp(title, prefix, strlen(prefix)) != 0) {
    char caption[vxlog::kLngStringSize + 128];
    snprintf(caption, sizeof caption, "%s%s", prefix, title);
    SetWindowTextA(sheet, caption);
  }
  return true;
}

void DestroyPage(HWND page) {
  if (HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE)) VXUI_UnsubclassWindow(picture);
}

// Brings the refusing page to the front, then gives the answer that keeps the sheet open: -1 stops
// the wizard's Next or Finish, the other value stops OK.
LRESULT RefuseChange(HWND page, UINT code) {
  HWND sheet = SheetOf(page);
  const LRESULT index = PropSheet_HwndToIndex(sheet, page);
  if (index >= 0) PropSheet_SetCurSel(sheet, nullptr, index);
  return code == PSN_APPLY ? PSNRET_INVALID_NOCHANGEPAGE : -1;
}

// TRUE from a dialog procedure only says the message was handled; the sheet reads the real answer
// from DWLP_MSGRESULT.
INT_PTR AnswerNotify(HWND page, LRESULT answer) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Turns Cancel into Close, since what has been saved cannot be cancelled. The wizard keeps its
// Cancel button.
void NoteSaved(HWND page) {
  if (g_state.mode == kSheetEdit) PropSheet_CancelToClose(SheetOf(page));
}

int ProxEditProfileSheet(HWND owner, int mode, ProxyProfile* profile, int start_page) {
  if (!profile) return 0;
  // Clears what an earlier sheet left. g_last_page lies outside this struct and so survives.
  g_state = SheetState{};
  g_state.mode = mode;
  g_state.profile = profile;

  // Each page's pResource points into its template copy, so the copies must live until
  // PropertySheetA returns.
  std::vector<vxh::ResourceCopy> copies;
  std::vector<PROPSHEETPAGEA> pages;
  for (const PageRow& row : kPages) {
    copies.push_back(vxlog::GetPageTemplateCopy(row.template_id, nullptr));
    if (!copies.back()) return 0;
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
    page.hInstance = module().language;
    page.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(copies.back().get());
    page.pfnDlgProc = row.procedure;
    pages.push_back(page);
  }
  // A negative start page means the one last shown while editing; the wizard begins at the first
  // page regardless. A number outside the table falls back to 0.
  int start = start_page;
  if (mode == kSheetNew) start = 0;
  else if (start < 0) start = g_last_page;
  if (start < 0 || start >= kPageCount) start = 0;

  char caption[vxlog::kLngStringSize];
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | (mode == kSheetNew ? PSH_WIZARD : 0);
  header.hwndParent = owner;
  header.hInstance = module().language;
  header.pszCaption = vxlog::LoadLngString(IDS_SHEET_CAPTION, caption);
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = static_cast<UINT>(start);
  header.ppsp = pages.data();
  header.pfnCallback = SheetCallback;
  const INT_PTR ran = PropertySheetA(&header);
  // PropertySheetA is modal here, so no page is left that could still draw with the font.
  if (g_state.bold) DeleteObject(g_state.bold);
  g_state.bold = nullptr;
  g_state.sheet = nullptr;
  // Cancel gives 0 and a failure -1; both are answered with 0.
  return ran > 0 ? 1 : 0;
}

}  // namespace vxprox
