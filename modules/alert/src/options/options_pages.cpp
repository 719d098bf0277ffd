// The module's option pages and the sheet that holds them.
#include "options_pages.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "monitor_engine.h"
#include "monitor_state.h"
#include "options_res.h"
#include "report/alert_report.h"
#include "report_destination.h"
#include "spool_queue.h"
#include "vx_report_language_ids.h"
#include "vx_report_language_page.h"
#include "vx_ui.h"
#include "vx_url_text.h"
#include "vx_win_barrier.h"

namespace vxalrt {
namespace {

// Context numbers in the module's help file, one for each page; PSN_HELP and the language page's
// help callback hand them to WinHelp.
constexpr DWORD kGeneralHelp = 8049;
constexpr DWORD kAutoReportHelp = 8050;
constexpr DWORD kLanguageHelp = 8051;
constexpr unsigned kMaxRetries = 10;
constexpr unsigned kMaxReportCount = 14440;
// Indexed by unit, in step with kUnitNames and the rows of the unit combo box: 0 minutes, 1 hours,
// 2 days. A change of order must be made in both arrays.
constexpr unsigned kUnitMinutes[3] = {1, 60, 1440};
const char* const kUnitNames[3] = {"minutes", "hours", "days"};
// The Auto Report page has no type list and no e-mail field.
const vxrep::DestinationControls kAutoReportControls = {-2, IDE_OPT_AUTO_SAVE_AS, -2, -2, IDB_OPT_AUTO_BROWSE, -2, -2};

// Holds the INI path, folder and template instance that the pages use, so SetOptionsContext has to
// run before the sheet is created. The engine and queues are borrowed pointers and are tested
// before use.
OptionsContext g_context;

// State of one showing of the sheet. VXM_CreateOptionDialog allocates it and VXM_CloseOptionDialog
// deletes it; the pages only ever lower result to 0, and just a new showing brings it back to 1.
struct OptionsSheet {
  HWND sheet = nullptr;
  int result = 1;  // 0 once a page refused its entries
  std::string save_as;  // the Auto Report page's destination
  int save_as_type = vxrep::kUrlFile;
};
// Null while no sheet exists, which is why the page code tests it before it stores anything there.
OptionsSheet* g_sheet = nullptr;

void Bold(HWND page, int id) {
  SendDlgItemMessageA(page, id, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(page, id))), 0);
}

void Help(HWND window, DWORD context) {
  WinHelpA(window, g_context.help_file.c_str(), HELP_CONTEXT, context);
}

// Text without leading digits, or an empty field, reads as 0, so callers treat 0 as "no usable
// number"; "12x" reads as 12.
unsigned ReadUnsigned(HWND page, int id) {
  char text[32] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return static_cast<unsigned>(strtoul(text, nullptr, 10));
}

// Sixteen bytes hold the longest 32-bit value, ten digits, and its NUL.
void WriteUnsigned(const char* section, const char* key, unsigned value) {
  char text[16];
  snprintf(text, sizeof text, "%u", value);
  WritePrivateProfileStringA(section, key, text, g_context.ini.c_str());
}

// One step of an up-down on its edit: up adds one, down takes one, held in
// the range.
void Step(HWND page, int edit, const NMUPDOWN* change, unsigned low, unsigned high) {
  // Signed arithmetic lets 0 minus 1 become -1, which the low limit then catches; unsigned it
  // would wrap to a huge number and land on the high limit.
  long value = static_cast<long>(ReadUnsigned(page, edit));
  // An up-down whose range was never set runs from 100 down to 0, so its up arrow reports a
  // negative delta. With 100 threads as the limit, up from 100 gives 101 and is held at 100.
  value += change->iDelta <= 0 ? 1 : -1;
  if (value < static_cast<long>(low)) value = low;
  if (value > static_cast<long>(high)) value = high;
  SetDlgItemInt(page, edit, static_cast<UINT>(value), FALSE);
}

// A property sheet takes a page's reply from DWLP_MSGRESULT and only when the dialog procedure
// returns TRUE, so every caller must end its message that way.
void Answer(HWND page, LONG_PTR result) { SetWindowLongPtrA(page, DWLP_MSGRESULT, result); }

// ---- General -----------------------------------------------------------------

unsigned MaxThreads() {
  // The structure starts zeroed apart from its size, so if the version call fails the platform
  // does not match and the lower limit of 25 applies.
  OSVERSIONINFOA version = {sizeof version};
  GetVersionExA(&version);
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 100 : 25;
}

// Thread count and startup switch come from the INI, while the module switch and retry count come
// from the live variables, so these two show what is in force now.
void InitGeneral(HWND page) {
  for (int id : {IDT_OPT_GENERAL_GROUP, IDT_OPT_THREADS_GROUP, IDT_OPT_MAINTENANCE_GROUP, IDT_OPT_RETRIES_GROUP,
                 IDT_OPT_STARTUP_GROUP})
    Bold(page, id);
  SendDlgItemMessageA(page, IDE_OPT_THREADS, EM_LIMITTEXT, 80, 0);
  SendDlgItemMessageA(page, IDE_OPT_RETRIES, EM_LIMITTEXT, 80, 0);
  char threads[81] = "";
  GetPrivateProfileStringA("General", "Thread", "10", threads, sizeof threads, g_context.ini.c_str());
  SetDlgItemTextA(page, IDE_OPT_THREADS, threads);
  CheckDlgButton(page, IDC_OPT_DISABLE, MonitoringDisabled.load() ? BST_CHECKED : BST_UNCHECKED);
  bool startup = GetPrivateProfileIntA("General", "GenerateStartupAlerts", 1, g_context.ini.c_str()) != 0;
  CheckDlgButton(page, IDC_OPT_STARTUP_ALERTS, startup ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(page, IDE_OPT_RETRIES, AlertRetryCount.load(), FALSE);
}

// The thread count is checked before anything is written, so a refused page leaves the INI, the
// retry count and the engine as they were.
bool ApplyGeneral(HWND page) {
  const unsigned most = MaxThreads();
  unsigned threads = ReadUnsigned(page, IDE_OPT_THREADS);
  if (threads < 1 || threads > most) {
    char text[80];
    snprintf(text, sizeof text, "Number of threads must be between 1 and %u", most);
    MessageBoxA(page, text, "Bad Value", MB_OK);
    Answer(page, PSNRET_INVALID_NOCHANGEPAGE);
    return false;
  }
  WriteUnsigned("General", "Thread", threads);
  bool disable = IsDlgButtonChecked(page, IDC_OPT_DISABLE) == BST_CHECKED;
  WriteUnsigned("General", "DisableAlertModule", disable ? 1 : 0);
  unsigned retries = ReadUnsigned(page, IDE_OPT_RETRIES);
  // Changed in memory as well as in the INI, so the new count is in force at once and is what
  // InitGeneral shows next time.
  AlertRetryCount = retries;
  WriteUnsigned("General", "AlertRetryCount", retries);
  bool startup = IsDlgButtonChecked(page, IDC_OPT_STARTUP_ALERTS) == BST_CHECKED;
  WriteUnsigned("General", "GenerateStartupAlerts", startup ? 1 : 0);
  if (MonitorEngine* engine = g_context.engine) {
    engine->SetWorkerTarget(threads);
    // The engine's switch takes "monitoring on".
    engine->SetMonitoringDisabled(!disable);
    engine->SetGenerateStartupAlerts(startup);
  } else {
    // With no engine to tell, the flag is set directly; here 1 means disabled, the sense in which
    // InitGeneral reads it.
    MonitoringDisabled = disable ? 1 : 0;
  }
  if (g_context.refresh) g_context.refresh(1, 0, 0);
  Answer(page, PSNRET_NOERROR);
  return true;
}

void ClearPendingAlerts(HWND page) {
  if (MessageBoxA(page, "Are you sure you want to clear all pending Alerts?", "Clear Alerts", MB_YESNO) != IDYES)
    return;
  if (AlertQueues* q = g_context.queues) {
    // Spooled SNMP traps stay: they are not alerts a person waits for.
    q->GetPagerQueue().PurgeSpool();
    q->GetEmailQueue().PurgeSpool();
    q->GetAudioQueue().PurgeSpool();
  }
}

// The engine logs its hello entry after the delete; in the opposite order the delete could take
// the new entry away with the old file.
void FlushLogFiles(HWND page) {
  if (MessageBoxA(page, "Are you sure you want to clear all log files?", "Clear Log Files", MB_YESNO) != IDYES)
    return;
  DeleteFileA((g_context.base_folder + "vxm_alrt\\vxm_alrt.log").c_str());
  if (g_context.engine) g_context.engine->LogHelloEntry();
}

INT_PTR GeneralProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      InitGeneral(page);
      return TRUE;
    case WM_COMMAND:
      // Edit controls send WM_COMMAND too, for instance on each change of text; only button clicks
      // are of interest here.
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      if (LOWORD(wparam) == IDB_OPT_CLEAR_ALERTS) ClearPendingAlerts(page);
      else if (LOWORD(wparam) == IDB_OPT_FLUSH_LOGS) FlushLogFiles(page);
      else return FALSE;
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      // Handled ahead of the sheet's own notifications because the control's id decides which edit
      // moves. The nonzero answer below stops the up-down from changing its own position.
      if (hdr->code == UDN_DELTAPOS) {
        auto* change = reinterpret_cast<NMUPDOWN*>(lparam);
        if (hdr->idFrom == IDC_OPT_THREADS_SPIN) Step(page, IDE_OPT_THREADS, change, 1, MaxThreads());
        else if (hdr->idFrom == IDC_OPT_RETRIES_SPIN) Step(page, IDE_OPT_RETRIES, change, 1, kMaxRetries);
        else return FALSE;
        Answer(page, 1);  // the edit already holds the value
        return TRUE;
      }
      switch (hdr->code) {
        case PSN_SETACTIVE: Answer(page, 0); return TRUE;
        case PSN_HELP: Help(page, kGeneralHelp); return TRUE;
        case PSN_APPLY:
          // The refusal is remembered here because the host learns of it only later, as the return
          // value of VXM_CloseOptionDialog.
          if (!ApplyGeneral(page) && g_sheet) g_sheet->result = 0;
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- Auto Report --------------------------------------------------------------

const int kAutoReportFields[] = {IDT_OPT_AUTO_SAVE_LABEL, IDE_OPT_AUTO_EVERY, IDC_OPT_AUTO_UNIT,
                                 IDC_OPT_AUTO_EVERY_SPIN, IDT_OPT_AUTO_EVERY_LABEL, IDE_OPT_AUTO_SAVE_AS,
                                 IDB_OPT_AUTO_BROWSE};

void EnableAutoReportFields(HWND page) {
  BOOL on = IsDlgButtonChecked(page, IDC_OPT_AUTO_ENABLE) == BST_CHECKED;
  for (int id : kAutoReportFields) EnableWindow(GetDlgItem(page, id), on);
}

// Both opening and applying the Auto Report page write this path to the INI, so the entry follows
// the current program folder even if nothing is changed.
std::string SummaryMemorizedReport() { return g_context.base_folder + "vxm_alrt\\datfiles\\summary.amr"; }

void InitAutoReport(HWND page) {
  const char* ini = g_context.ini.c_str();
  Bold(page, IDT_OPT_AUTO_GROUP);
  SendDlgItemMessageA(page, IDE_OPT_AUTO_SAVE_AS, EM_LIMITTEXT, 80, 0);
  // Five digits are enough for kMaxReportCount, 14440.
  SendDlgItemMessageA(page, IDE_OPT_AUTO_EVERY, EM_LIMITTEXT, 5, 0);
  char on[8] = "";
  GetPrivateProfileStringA("AutoReport", "GenerateReport", "0", on, sizeof on, ini);
  // Only the first character counts: "1" ticks the box, while "0" or a word such as "yes" leaves
  // it clear.
  CheckDlgButton(page, IDC_OPT_AUTO_ENABLE, on[0] == '1' ? BST_CHECKED : BST_UNCHECKED);
  char every[16] = "";
  GetPrivateProfileStringA("AutoReport", "SaveEvery", "1", every, sizeof every, ini);
  unsigned count = 0;
  int unit = 0;
  // The INI keeps plain minutes; 2880 is shown as 2 days and 90 as 90 minutes.
  SplitReportPeriod(static_cast<unsigned>(strtoul(every, nullptr, 10)), &count, &unit);
  // The row number is used directly as the unit index, here and in ApplyAutoReport, so the combo
  // box must keep this order; a sorted list would pair names with the wrong factors.
  for (const char* name : kUnitNames)
    SendDlgItemMessageA(page, IDC_OPT_AUTO_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageA(page, IDC_OPT_AUTO_UNIT, CB_SETCURSEL, unit, 0);
  SetDlgItemInt(page, IDE_OPT_AUTO_EVERY, count, FALSE);
  char save_as[260] = "";
  GetPrivateProfileStringA("AutoReport", "SaveAs", "", save_as, sizeof save_as, ini);
  if (g_sheet) {
    g_sheet->save_as = save_as;
    std::string shown;
    // SplitUrl gives the text to show and the destination's type. With no type list on the page,
    // the type is kept in the sheet and handed back to the validation on Apply.
    g_sheet->save_as_type = save_as[0] ? vxh::SplitUrl(&shown, save_as) : vxrep::kUrlFile;
    SetDlgItemTextA(page, IDE_OPT_AUTO_SAVE_AS, save_as[0] ? shown.c_str() : "");
  }
  EnableAutoReportFields(page);
  WritePrivateProfileStringA("AutoReport", "MemRptFilename", SummaryMemorizedReport().c_str(), ini);
}

bool ApplyAutoReport(HWND page) {
  const char* ini = g_context.ini.c_str();
  bool on = IsDlgButtonChecked(page, IDC_OPT_AUTO_ENABLE) == BST_CHECKED;
  WriteUnsigned("AutoReport", "GenerateReport", on ? 1 : 0);
  unsigned value = ReadUnsigned(page, IDE_OPT_AUTO_EVERY);
  // Zero is refused only while the report is switched on; with the box clear, an empty field is
  // stored as 0 minutes.
  if (on && value == 0) {
    // Index 1 is this page's place in the rows of VXM_CreateOptionDialog. The page is brought to
    // the front first, since focus belongs on a visible field.
    PropSheet_SetCurSel(GetParent(page), nullptr, 1);
    SetFocus(GetDlgItem(page, IDE_OPT_AUTO_EVERY));
    MessageBoxA(page, "You must set a valid report frequency setting (1 - 14440).", "Invalid Profile Data", MB_OK);
    Answer(page, PSNRET_INVALID_NOCHANGEPAGE);
    return false;
  }
  LRESULT unit = SendDlgItemMessageA(page, IDC_OPT_AUTO_UNIT, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; that counts as minutes and keeps the index
  // inside kUnitMinutes.
  if (unit < 0 || unit > 2) unit = 0;
  // A count of 3 with days selected gives 3 * 1440 = 4320 minutes.
  unsigned minutes = value * kUnitMinutes[unit];
  WriteUnsigned("AutoReport", "SaveEvery", minutes);
  // Switching the report off gives the engine a period of 0, while the INI keeps the minutes, so
  // the old frequency is back when the box is ticked again.
  if (g_context.engine) g_context.engine->SetAutoReportPeriod(on ? minutes : 0);
  char save_as[261] = "";
  GetDlgItemTextA(page, IDE_OPT_AUTO_SAVE_AS, save_as, sizeof save_as);
  WritePrivateProfileStringA("AutoReport", "SaveAs", save_as, ini);
  std::string url;
  int type = g_sheet ? g_sheet->save_as_type : vxrep::kUrlFile;
  if (!vxrep::ValidateReportDestination(report::AlertReportModule(), page, nullptr, 0, kAutoReportControls, type,
                                        &url)) {
    Answer(page, PSNRET_INVALID_NOCHANGEPAGE);
    return false;
  }
  if (g_sheet) g_sheet->save_as = url;
  // The checked destination, with a bare file name placed in the report
  // folder: the monitor's worker has no current folder to resolve it by.
  WritePrivateProfileStringA("AutoReport", "SaveAs", url.c_str(), ini);
  WritePrivateProfileStringA("AutoReport", "MemRptFilename", SummaryMemorizedReport().c_str(), ini);
  Answer(page, PSNRET_NOERROR);
  return true;
}

INT_PTR AutoReportProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      InitAutoReport(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_OPT_AUTO_ENABLE && HIWORD(wparam) == BN_CLICKED) {
        EnableAutoReportFields(page);
        return TRUE;
      }
      if (LOWORD(wparam) == IDB_OPT_AUTO_BROWSE && HIWORD(wparam) == BN_CLICKED) {
        char text[261] = "";
        GetDlgItemTextA(page, IDE_OPT_AUTO_SAVE_AS, text, sizeof text);
        std::string path = text;
        // A chosen name goes only into the edit field; the INI is not touched until Apply, and a
        // false return leaves the field alone.
        if (vxrep::BrowseReportFileName(report::AlertReportModule(), page, &path))
          SetDlgItemTextA(page, IDE_OPT_AUTO_SAVE_AS, path.c_str());
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (hdr->code == UDN_DELTAPOS && hdr->idFrom == IDC_OPT_AUTO_EVERY_SPIN) {
        Step(page, IDE_OPT_AUTO_EVERY, reinterpret_cast<NMUPDOWN*>(lparam), 1, kMaxReportCount);
        Answer(page, 1);
        return TRUE;
      }
      switch (hdr->code) {
        case PSN_SETACTIVE: Answer(page, 0); return TRUE;
        case PSN_HELP: Help(page, kAutoReportHelp); return TRUE;
        case PSN_APPLY:
          if (!ApplyAutoReport(page) && g_sheet) g_sheet->result = 0;
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Gives Help the plain function form that the language page's open_help callback takes.
void OpenLanguageHelp(HWND owner, DWORD context) { Help(owner, context); }

// The try block spans the whole body, with VXW_BARRIER as its handler, because a C++ exception
// must not unwind through the Windows code that calls a dialog procedure.
INT_PTR CALLBACK GeneralPage(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return GeneralProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)

INT_PTR CALLBACK AutoReportPage(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return AutoReportProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)

}  // namespace

// The strings are copied, but engine and queues are only pointers: their owner must keep them
// alive while pages can use them, or set a new context first.
void SetOptionsContext(const OptionsContext& context) { g_context = context; }

// Tries days, then hours, and falls back to minutes: 1500 is no whole number of days but gives 25
// hours.
void SplitReportPeriod(unsigned minutes, unsigned* count, int* unit) {
  for (int u = 2; u > 0; --u) {
    // The first test is for 0, which every unit divides: without it 0 would come out as 0 days
    // instead of 0 minutes.
    if (minutes >= kUnitMinutes[u] && minutes % kUnitMinutes[u] == 0) {
      *count = minutes / kUnitMinutes[u];
      *unit = u;
      return;
    }
  }
  *count = minutes;
  *unit = 0;
}

}  // namespace vxalrt

using namespace vxalrt;

INT_PTR VX_PROTOCOL_CALL VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* rect, char* label,
                                                char* title) try {
  // The host's buffers hold 64 and 128 bytes.
  if (label) lstrcpynA(label, "Alerting &&\r\nMonitoring", 64);
  if (title) lstrcpynA(title, "Alerting and Monitoring Options", 128);
  if (bitmap) *bitmap = nullptr;
  if (rect) *rect = {0, 0, 0, 0};
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  // An earlier sheet is destroyed before its state is deleted, as its pages may still reach
  // g_sheet while they go. IsWindow covers a sheet that already went with its parent window.
  if (g_sheet && g_sheet->sheet && IsWindow(g_sheet->sheet)) DestroyWindow(g_sheet->sheet);
  delete g_sheet;
  // Must exist before the sheet is made: InitAutoReport fills in the destination only when it
  // finds g_sheet.
  g_sheet = new OptionsSheet;

  vxh::ReportLanguagePageSetup setup;
  setup.cartridges.push_back({"Alerting and Monitoring", g_context.base_folder + "vxm_alrt\\TEMPLATE\\", g_context.ini});
  setup.resources = g_context.instance;
  setup.help_context = kLanguageHelp;
  setup.open_help = OpenLanguageHelp;
  vxh::SetReportLanguagePage(setup);

  // The order here is the tab order, and ApplyAutoReport selects its own page by index 1.
  const struct {
    WORD id;
    DLGPROC procedure;
  } rows[] = {{IDD_OPT_GENERAL, GeneralPage}, {IDD_OPT_AUTO_REPORT, AutoReportPage}, {IDD_RPL_EDITOR, vxh::RptLang_PageProc}};
  std::vector<PROPSHEETPAGEA> pages;
  for (const auto& row : rows) {
    PROPSHEETPAGEA p = {};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = g_context.instance;
    p.pszTemplate = MAKEINTRESOURCEA(row.id);
    p.pfnDlgProc = row.procedure;
    pages.push_back(p);
  }
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE makes ppsp an array of page structures rather than handles; PSH_MODELESS
  // makes the call return the sheet's window at once, hence the cast below.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS;
  header.hwndParent = parent;
  header.hInstance = g_context.instance;
  header.pszCaption = "Alerting and Monitoring Options";
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = 0;  // the pages always open on General
  header.ppsp = pages.data();
  g_sheet->sheet = reinterpret_cast<HWND>(VXUI_PropertySheet(&header));
  return reinterpret_cast<INT_PTR>(g_sheet->sheet);
} VXW_BARRIER(0)

INT_PTR VX_PROTOCOL_CALL VXM_CloseOptionDialog(INT32 code) try {
  if (!g_sheet) return 0;
  // The page in view has not been left: its fields are stored first.
  if (code == 1 && g_sheet->sheet && IsWindow(g_sheet->sheet)) SendMessageA(g_sheet->sheet, PSM_APPLY, 0, 0);
  // Any code but 1 closes without storing and reports 1; after an apply, 0 means that a page
  // refused its entries.
  INT_PTR result = code == 1 ? g_sheet->result : 1;
  if (g_sheet->sheet && IsWindow(g_sheet->sheet)) DestroyWindow(g_sheet->sheet);
  delete g_sheet;
  g_sheet = nullptr;
  return result;
} VXW_BARRIER(0)
