// The program's option sheet: page table, sheet building, the behaviour all
// pages share, and the apply step at the frame's end.
#include "general_options.h"

#include <commctrl.h>

#include <cctype>
#include <cstring>

#include "host_state.h"
#include "modules.h"
#include "not_available.h"
#include "report_language_options.h"
#include "system_options.h"
#include "vx_language_resources.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {

namespace {

struct PageRow {
  UINT bit;
  UINT32 template_id;
  DLGPROC proc;
  UINT help;
};

// Row order is page order in the sheet. The report-language page is not listed because it needs a
// preparation step, and BuildOptionPageTable adds it last.
const PageRow kPageRows[] = {
    {kPageLanguages, 850, ConfigDefaultsDlg, 1181},   {kPageBrowser, 730, SelectBrowserDlg, 1110},
    {kPageServiceLogon, 9600, ServiceLogonPageProc, 1188}, {kPageProxy, 10701, ProxyPageProc, 1195},
    {kPageMail, 10801, EMailPageProc, 1138},          {kPageWebServer, 31001, RemoteServerPageProc, 1198},
    {kPageSnmp, 31009, SnmpPageProc, 1216},
};
constexpr UINT32 kReportLanguageTemplate = 21005;
constexpr UINT kReportLanguageHelp = 1179;

}  // namespace

// Created on first use and shared by the pages and the apply step; it lives until the program
// ends, so last_page carries over from one sheet to the next.
GeneralSheetState& general_sheet() {
  static GeneralSheetState state;
  return state;
}

UINT ReadOptionsMask() {
  const ProductLibrary& p = host().product;
  // 0x7F sets the seven bits from 0x01 to 0x40, which are the rows of kPageRows; the
  // report-language bit 0x80 stays off.
  return p.GetOptionsTabs ? static_cast<UINT>(p.GetOptionsTabs()) : 0x7F;
}

void BuildOptionPageTable(UINT mask) {
  auto& pages = general_sheet().pages;
  // Also drops any template copies still held from an earlier sheet.
  pages.clear();
  auto add = [&](DLGPROC proc, UINT32 id, UINT help) {
    HostPageDescriptor d;
    d.proc = proc;
    d.template_id = id;
    d.help = help;
    // Counts only the pages added: a mask of 0x09 gives Languages index 0 and Proxy index 1.
    d.index = static_cast<INT16>(pages.size());
    pages.push_back(std::move(d));
  };
  for (const PageRow& row : kPageRows)
    if (mask & row.bit) add(row.proc, row.template_id, row.help);
  // The preparation runs only when the mask asks for the page, and its failure leaves the page
  // out.
  if ((mask & kPageReportLanguages) && PrepareReportLanguagePage())
    add(reinterpret_cast<DLGPROC>(RptLang_PageProc), kReportLanguageTemplate, kReportLanguageHelp);
}

HWND ShowGeneralOptions(HWND parent, HBITMAP* bitmap, RECT* part, char* title, char* heading) {
  GeneralSheetState& s = general_sheet();
  lstrcpyA(title, "General");
  lstrcpyA(heading, "General Options");
  *bitmap = VXUI_GetBitmapHandleFromCache(parent, kGeneralBitmap, LanguageModule());
  *part = {0, 0, 32, 32};

  // The wishes start from the present state, so pages the user never opens leave them as they are.
  s.accepted = false;
  s.logon_changed = false;
  s.service_wanted = host().service_mode != 0;
  BuildOptionPageTable(ReadOptionsMask());
  s.agent_key_path = SnmpAgentKeyPath();
  s.snmp_agent_state = ReadSnmpAgentState(s.agent_key_path);
  s.agent_wanted = s.snmp_agent_state == 1;

  std::vector<PROPSHEETPAGEA> sheet_pages;
  for (HostPageDescriptor& d : s.pages) {
    // The sheet creates its dialogs from this memory when pages are first shown, so the copy must
    // outlive this function. The descriptor holds it until ApplyGeneralOptions.
    d.copy = LoadDialogTemplateCopy(static_cast<WORD>(d.template_id), nullptr);
    if (!d.copy) continue;  // a template missing from the language library: no page
    PROPSHEETPAGEA p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
    p.hInstance = LanguageModule();
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(d.copy.get());
    p.pfnDlgProc = d.proc;
    p.lParam = d.index;
    sheet_pages.push_back(p);
  }
  if (sheet_pages.empty()) return nullptr;
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  h.hwndParent = parent;
  h.hInstance = LanguageModule();
  char caption[kCallerTextSize];
  h.pszCaption = LoadTextString(10011, caption);
  h.nPages = static_cast<UINT>(sheet_pages.size());
  // The remembered page may lie beyond the end if the sheet now has fewer pages; then the first
  // one opens.
  h.nStartPage = s.last_page < static_cast<int>(sheet_pages.size()) ? s.last_page : 0;
  h.ppsp = sheet_pages.data();
  INT_PTR sheet = VXUI_PropertySheet(&h);
  // Zero and negative results both mean that no sheet was made.
  return sheet > 0 ? reinterpret_cast<HWND>(sheet) : nullptr;
}

// Must run after Cancel too, because it releases the templates and the bold font. The system
// options are applied first, while the shared state is still complete.
void ApplyGeneralOptions(int ok) {
  GeneralSheetState& s = general_sheet();
  s.accepted = ok != 0;
  if (s.accepted) ApplySystemOptions(s);
  for (HostPageDescriptor& d : s.pages) d.copy.reset();
  if (s.bold_font) DeleteObject(s.bold_font);
  // Cleared so that the next sheet's first page creates a new font instead of using the deleted
  // one.
  s.bold_font = nullptr;
}

// ---- shared page behaviour -------------------------------------------------

bool HandleOptionPageNotify(HWND page, const NMHDR* header, UINT help, void (*apply)(HWND), bool allow_reset) {
  GeneralSheetState& s = general_sheet();
  switch (header->code) {
    case PSN_HELP: OpenProgramHelp(page, HELP_CONTEXT, help); return true;
    case PSN_APPLY:
      s.accepted = true;
      // Applied changes cannot be taken back, so the sheet's Cancel button is disabled and OK
      // reads Close.
      PropSheet_CancelToClose(GetParent(page));
      if (apply) apply(page);
      SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return true;
    case PSN_SETACTIVE:
      // Remembered as the start page for the next time the sheet opens.
      s.last_page = PropSheet_HwndToIndex(GetParent(page), page);
      SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      return true;
    case PSN_RESET:
      // Left unhandled so that the page's own procedure can deal with the reset.
      if (!allow_reset) return false;
      SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
      return true;
  }
  return false;
}

void StartOptionPage(HWND page) {
  GeneralSheetState& s = general_sheet();
  // The first page to start makes the bold font from its own; later pages reuse it, so no page may
  // delete it.
  if (!s.bold_font) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    if (font && GetObjectA(font, sizeof lf, &lf) == sizeof lf) {
      lf.lfWeight = FW_BOLD;
      s.bold_font = CreateFontIndirectA(&lf);
    }
  }
  if (s.bold_font) SwitchFontToBold(page, 8500, s.bold_font);
  VXUI_SubclassFancyBitmap(GetDlgItem(page, 8509), kGeneralBitmap, LanguageModule());
}

void EndOptionPage(HWND page) { VXUI_UnsubclassWindow(GetDlgItem(page, 8509)); }

std::string DialogText(HWND page, int id, int limit) {
  // The limit includes the terminator and must be at least 1; with 260, up to 259 characters come
  // back.
  std::vector<char> text(static_cast<size_t>(limit), '\0');
  GetDlgItemTextA(page, id, text.data(), limit);
  return text.data();
}

void EnableControls(HWND page, const int* ids, int count, bool enable) {
  for (int i = 0; i < count; ++i) EnableWindow(GetDlgItem(page, ids[i]), enable);
}

void SplitAddressPort(const std::string& value, std::string* address, std::string* port) {
  size_t colon = value.rfind(':');
  bool digits = colon != std::string::npos;
  for (size_t i = digits ? colon + 1 : value.size(); i < value.size(); ++i) digits = digits && isdigit(static_cast<unsigned char>(value[i]));
  // Only a number after the last colon is a port ("http://host" has none).
  *address = digits ? value.substr(0, colon) : value;
  *port = digits ? value.substr(colon + 1) : "";
}

}  // namespace vxh
