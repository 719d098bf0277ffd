// The module's options sheet (functions 22 and 23) and its General Options
// and Netiquette pages.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link_module.h"
#include "link_module_res.h"
#include "link_options.h"
#include "link_profile.h"
#include "link_profiles.h"
#include "link_report.h"
#include "link_sheet.h"
#include "vx_report_language_ids.h"
#include "vx_report_language_page.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {

// Runs the options sheet from its creation to its close over one heap-allocated state, g_options.
// OnCreateOptionDialog fills the settings from the module's INI, hands each page a pointer to the
// shared context and returns while the modeless sheet is still open. The pages copy their fields
// into the settings when they are left or applied, with StoreRanges and ReadRangeField checking
// the numbers. OnCloseOptionDialog applies the page in view, writes the INI if asked, destroys the
// window and only then frees the state. The agent names here are suggestions, since the Netiquette
// page also takes typed text.
const char* const kUserAgents[50] = {
    "Vexlanes Devu Veredari", "Mozilla/2.0", "Mozilla/2.x (Mac68k)", "Mozilla/2.x (Macintosh; I PPC)",
    "Mozilla/2.x (MacPPC)", "Mozilla/2.x (OS/2)", "Mozilla/2.x (OS/2)/4.2", "Mozilla/2.x (Win16)",
    "Mozilla/2.x (Win95)", "Mozilla/2.x (WinNT)", "Mozilla/2.x (X11)", "Mozilla/3.0", "Mozilla/3.x",
    "Mozilla/3.x (Mac68k)", "Mozilla/3.x (Macintosh; I PPC)", "Mozilla/3.x (MacPPC)", "Mozilla/3.x (NeXTOS; PPC)",
    "Mozilla/3.x (OS/2)", "Mozilla/3.x (OS/2)/4.2", "Mozilla/3.x (Win16)", "Mozilla/3.x (Win95)",
    "Mozilla/3.x (Win95)", "Mozilla/3.x (WinNT)", "Mozilla/3.x (WinNT)", "Mozilla/3.x (X11)", "Mozilla/4.0",
    "Mozilla/4.0 (OS/2)", "Mozilla/4.0 (Win32: I)", "Mozilla/4.0 (Win95)", "Mozilla/4.0 (WinNT)",
    "MSIE 4.01 ( Windows 97)", "MSIE 4.70.1169 (Win95)", "MSIE/2.x ( Mac_68K)", "MSIE/2.x ( Mac_PPC)",
    "MSIE/2.x (Mac68k)", "MSIE/2.x (MacPPC)", "MSIE/2.x (WebTV)", "MSIE/2.x (Win31)", "MSIE/2.x (Win95)",
    "MSIE/2.x (WinNT)", "MSIE/3.01 MSIE/3.01", "MSIE/3.x ( 1024,768)", "MSIE/3.x (1024,768)", "MSIE/3.x (800,600",
    "MSIE/3.x (Mac68k)", "MSIE/3.x (MacPPC)", "MSIE/3.x (Win31)", "MSIE/3.x (Win32)", "MSIE/3.x (Win95)",
    "MSIE/3.x (WinNT)",
};

namespace {

// From function 22 to function 23.
struct OptionsState {
  // Owns the settings; ctx.data is a plain pointer into them, so it is valid only as long as this
  // state.
  LinkData data;
  SheetContext ctx;
  // Null until the sheet has been created, which is why the close function tests it before use.
  HWND sheet = nullptr;
};
OptionsState* g_options = nullptr;
// The page the next options sheet opens on.
WORD g_start_page = IDD_LINK_GENERAL;

// Describes one numeric field: its controls, its inclusive limits, the default shown after bad
// input, and the step of the arrows. The member pointer lets one loop load and store fields of
// different names.
struct RangeRow {
  int edit, updown, label, low, high, fallback, step;
  int32_t LinkAnalysisDataStruct::*field;
};
// The limits and defaults are the same as those LinkSettings_ReadModuleIni applies. Change both
// together, or a number accepted here would be replaced by the default at the next read.
constexpr RangeRow kGeneralRanges[] = {
    {IDE_GEN_THREADS, IDU_GEN_THREADS, IDT_GEN_THREADS_RANGE, 1, LINK_MAX_THREADS, 20, 1,
     &LinkAnalysisDataStruct::numThreads},
    {IDE_GEN_CONNECT, IDU_GEN_CONNECT, IDT_GEN_CONNECT_RANGE, 1, 600, 60, 1, &LinkAnalysisDataStruct::dialupTimeout},
    {IDE_GEN_XMIT, IDU_GEN_XMIT, IDT_GEN_XMIT_RANGE, 1, 300, 30, 1, &LinkAnalysisDataStruct::generalPurposeTimeout},
};
// The arrows move in tens, but a typed value such as 15 is accepted too, since ReadRangeField
// checks only the limits.
constexpr RangeRow kDelayRange = {IDE_NET_DELAY, IDU_NET_DELAY, IDT_NET_DELAY_RANGE, 0, 60, 0, 10,
                                  &LinkAnalysisDataStruct::inBetweenDelay};

// Stops at the first field that fails. Rows before it are already stored, while the failing row
// keeps its old setting; its edit field now shows a valid number, so a second attempt can pass.
bool StoreRanges(HWND page, LinkAnalysisDataStruct* d, const RangeRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int32_t value = d->*rows[i].field;
    if (!ReadRangeField(page, rows[i].edit, rows[i].low, rows[i].high, rows[i].fallback, &value)) return false;
    d->*rows[i].field = value;
  }
  return true;
}

// Shared by the General and Netiquette pages, which differ only in id, help topic and store
// function. The store function's false blocks both leaving the page and applying the sheet.
INT_PTR OptionsNotify(HWND page, SheetContext* ctx, LPARAM lparam, WORD id, DWORD help, bool (*store)(HWND, SheetContext*)) {
  switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
    case PSN_SETACTIVE:
      ctx->active = id;
      return PageResult(page, 0);
    case PSN_KILLACTIVE: return PageResult(page, store(page, ctx) ? FALSE : TRUE);
    case PSN_APPLY: return PageResult(page, store(page, ctx) ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
    // OnCloseOptionDialog returns this result to the host, so a cancelled sheet reports 0.
    case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
    case PSN_HELP: ShowLinkHelp(page, help); return TRUE;
  }
  return FALSE;
}

bool StoreGeneral(HWND page, SheetContext* ctx) {
  return StoreRanges(page, ctx->data, kGeneralRanges, sizeof kGeneralRanges / sizeof kGeneralRanges[0]);
}

bool StoreNetiquette(HWND page, SheetContext* ctx) {
  // Room for the 63 characters that CB_LIMITTEXT allows on this page, plus the terminator.
  char agent[64];
  GetDlgItemTextA(page, IDC_NET_AGENT, agent, sizeof agent);
  if (!agent[0]) {
    MessageBoxA(page, "Please enter a user agent name.", kCaption, MB_OK | MB_ICONINFORMATION);
    SetFocus(GetDlgItem(page, IDC_NET_AGENT));
    return false;
  }
  // The delay is checked before the agent is copied, so a bad delay leaves the old agent in the
  // settings.
  if (!StoreRanges(page, ctx->data, &kDelayRange, 1)) return false;
  vxw::CopyBounded(ctx->data->userAgent, agent);
  return true;
}

INT_PTR CALLBACK GeneralProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      for (const RangeRow& r : kGeneralRanges)
        InitRangeField(page, r.updown, r.edit, r.label, r.low, r.high, r.step, ctx->data->*r.field);
      return TRUE;
    case WM_NOTIFY:
      return OptionsNotify(page, ctx, lparam, IDD_LINK_GENERAL, 3010, StoreGeneral);
  }
  (void)wparam;
  return FALSE;
}

INT_PTR CALLBACK NetiquetteProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      HWND agents = GetDlgItem(page, IDC_NET_AGENT);
      for (const char* name : kUserAgents) SendMessageA(agents, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      SendMessageA(agents, CB_LIMITTEXT, 63, 0);
      // Sets the text rather than a selection, so an agent that is not in the list is still shown
      // as stored.
      SetWindowTextA(agents, ctx->data->userAgent);
      InitRangeField(page, kDelayRange.updown, kDelayRange.edit, kDelayRange.label, kDelayRange.low, kDelayRange.high,
                     kDelayRange.step, ctx->data->inBetweenDelay);
      return TRUE;
    }
    case WM_NOTIFY:
      return OptionsNotify(page, ctx, lparam, IDD_LINK_NETIQUETTE, 3011, StoreNetiquette);
  }
  return FALSE;
}

void OpenLanguageHelp(HWND owner, DWORD topic) { ShowLinkHelp(owner, topic); }

// Only notes the activation; the message still goes on to RptLang_PageProc like the others.
INT_PTR CALLBACK LanguageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // The options open on General Options again, not on this page.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_SETACTIVE && g_options)
    g_options->ctx.active = IDD_LINK_GENERAL;
  return vxh::RptLang_PageProc(page, message, wparam, lparam);
}

}  // namespace

void InitRangeField(HWND page, int updown, int edit, int label, int low, int high, int step, int value) {
  // An out-of-range setting is shown at the nearest limit: a connect timeout of 900 appears as
  // 600.
  if (value < low) value = low;
  if (value > high) value = high;
  SendDlgItemMessageA(page, updown, UDM_SETRANGE32, low, high);
  SendDlgItemMessageA(page, updown, UDM_SETBASE, 10, 0);
  // A single entry with 0 seconds makes the step apply from the first click and stay the same
  // while the arrow is held.
  UDACCEL accel = {0, static_cast<UINT>(step)};
  SendDlgItemMessageA(page, updown, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  SetDlgItemInt(page, edit, static_cast<UINT>(value), FALSE);
  char text[64];
  snprintf(text, sizeof text, "%d(min) - %d(max)", low, high);
  SetDlgItemTextA(page, label, text);
}

bool ReadRangeField(HWND page, int edit, int low, int high, int fallback, int32_t* out) {
  char text[32];
  GetDlgItemTextA(page, edit, text, sizeof text);
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  // The whole text must be a number: 12x stops at the x and is refused, and so is an empty field.
  // A number too large for long comes back from strtol as LONG_MAX, which is above the upper
  // limit.
  if (text[0] && end && !*end && value >= low && value <= high) {
    *out = static_cast<int32_t>(value);
    return true;
  }
  // Guards against a default above the upper limit, as would happen with 20 threads if
  // LINK_MAX_THREADS were smaller.
  const int put = fallback < high ? fallback : high;
  SetDlgItemInt(page, edit, static_cast<UINT>(put), FALSE);
  char message[300];
  snprintf(message, sizeof message,
           "Changing one of the numerical values you've entered so that it's within program limits.\r\n"
           "The minimum value is %d.\r\nThe maximum value is %d.\r\nThe default value is %d.",
           low, high, fallback);
  MessageBoxA(page, message, kCaption, MB_OK | MB_ICONINFORMATION);
  SendDlgItemMessageA(page, edit, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(page, edit));
  *out = put;
  return false;
}

INT_PTR CALLBACK GeneralOptionsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return GeneralProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)
INT_PTR CALLBACK NetiquettePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return NetiquetteProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)

}  // namespace vxlink

using namespace vxlink;

// Returns the sheet's window handle, or 0 when the settings cannot be allocated. Each output
// pointer may be null and is then skipped.
extern "C" INT_PTR WINAPI OnCreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* rect, char* label,
                                               char* title) try {
  // The host's buffers hold 64 and 128 bytes.
  if (label) lstrcpynA(label, "Link\r\nAnalysis", 64);
  if (title) lstrcpynA(title, "Link Analysis Options", 128);
  HBITMAP picture = VXUI_GetBitmapHandleFromCache(parent, IDB_LINK_OPTIONS, ModuleInstance());
  if (bitmap) *bitmap = picture;
  // Without a picture the button rectangle stays 0 by 0.
  int width = 0, height = 0;
  if (picture) VXUI_GetBitmapSize(picture, &width, &height);
  if (rect) *rect = {0, 0, width, height};

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  delete g_options;
  g_options = new OptionsState;
  g_options->data = NewLinkData();
  // The state stays behind with empty data; OnCloseOptionDialog tests data before writing and then
  // frees it.
  if (!g_options->data) return 0;
  LinkAnalysisDataStruct* d = g_options->data.get();
  // Must run before the language page is set up below, which uses the moduleFolder and iniPath
  // that this call fills in when the path is still empty.
  LinkSettings_ReadModuleIni(d);
  SheetContext& ctx = g_options->ctx;
  ctx.data = d;
  ctx.instance = ModuleInstance();
  ctx.parent = parent;

  vxh::ReportLanguagePageSetup setup;
  setup.cartridges.push_back({"Link Analysis", std::string(d->moduleFolder) + "TEMPLATE\\", d->iniPath});
  setup.resources = ModuleInstance();
  setup.help_context = 3030;
  setup.open_help = OpenLanguageHelp;
  vxh::SetReportLanguagePage(setup);

  const struct {
    WORD id;
    DLGPROC procedure;
  } rows[] = {{IDD_LINK_GENERAL, GeneralOptionsPageProc},
              {IDD_LINK_NETIQUETTE, NetiquettePageProc},
              {IDD_RPL_EDITOR, LanguageProc},
              {IDD_LINK_FILE_TYPES, LinkFileTypesPage_DialogProc}};
  std::vector<PROPSHEETPAGEA> pages;
  // Stays at the first page if g_start_page matches none of the rows.
  UINT start = 0;
  for (const auto& row : rows) {
    PROPSHEETPAGEA p = {};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = ctx.instance;
    p.pszTemplate = MAKEINTRESOURCEA(row.id);
    p.pfnDlgProc = row.procedure;
    // The context sits in g_options and not on this stack frame, because the pages go on using it
    // after the function returns.
    p.lParam = reinterpret_cast<LPARAM>(&ctx);
    // The size before push_back is this page's index: General gives 0, Netiquette 1.
    if (row.id == g_start_page) start = static_cast<UINT>(pages.size());
    pages.push_back(p);
  }
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS;
  header.hwndParent = parent;
  header.hInstance = ctx.instance;
  header.pszCaption = "Link Analysis Options";
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  g_options->sheet = reinterpret_cast<HWND>(VXUI_PropertySheet(&header));
  return reinterpret_cast<INT_PTR>(g_options->sheet);
} VXW_BARRIER(0)

extern "C" INT_PTR WINAPI OnCloseOptionDialog(INT32 code) try {
  if (!g_options) return 0;
  // The page in view has not been left: its fields are stored first.
  if (code == 1 && g_options->sheet && IsWindow(g_options->sheet)) SendMessageA(g_options->sheet, PSM_APPLY, 0, 0);
  // SendMessage has returned by now, so the page's apply handler has run; the value is copied out
  // before the state is deleted.
  INT_PTR result = g_options->ctx.result;
  if (g_options->ctx.active) g_start_page = g_options->ctx.active;
  // Only the module's own settings: the options have no profile to write.
  if (code == 1 && g_options->data && !LinkSettings_WriteModuleIni(g_options->data.get())) result = 0;
  // The window goes before the state, since its pages hold pointers to the context. IsWindow
  // covers a sheet that has already been destroyed.
  if (g_options->sheet && IsWindow(g_options->sheet)) DestroyWindow(g_options->sheet);
  delete g_options;
  g_options = nullptr;
  return result;
} VXW_BARRIER(0)
