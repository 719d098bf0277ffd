// The Database and Real-Time page: whether the profile keeps a database
// (local files or an ODBC data source), real-time analysis and background
// reports with their interval and file.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db_page_common.h"
#include "db_pages.h"
#include "db_pages_ids.h"
#include "fixed_field.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "odbc_connection.h"
#include "output_names.h"
#include "settings.h"

namespace vxlog {

namespace {

// The enabling chain, each posted with the state of the level above.
constexpr UINT kMsgDatabaseOn = WM_USER + 3000;      // 4024
// Posted at the end of DatabaseOn and on a click on the analysis box; wparam says whether
// real-time analysis is possible at all.
constexpr UINT kMsgRealtimeOn = WM_USER + 3001;      // 4025
// Posted at the end of RealtimeOn and on a click on the reports box. It is the last link of the
// chain.
constexpr UINT kMsgReportsOn = WM_USER + 3002;       // 4026
// Stands apart from the chain: posted at start and whenever the unit changes, to fit the number
// and the spin control to the new limits.
constexpr UINT kMsgIntervalRange = WM_USER + 3003;   // 4027

constexpr char kDefaultSaveAs[] = ".\\REALTIME.HTM";

struct IntervalLimits {
  WORD minimum, maximum;
};
// The index is the unit combo's selection, which is also what RealtimeReportFrequency stores, so
// the order must match the strings added in Start.
constexpr IntervalLimits kLimits[] = {{5, 59}, {1, 23}, {1, 7}};  // minutes, hours, days

struct DatabasePage {
  char caption[256] = "";
  bool odbc_template = false;  // the template with the local or ODBC choice
  bool source_chosen = false;  // the data source was chosen on this page
};
DatabasePage g_page;

// The options sheet's switch for databases in ODBC data sources.
bool OdbcDatabasesAllowed() { return IsBrisklaneODBCAllowed(); }

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND page, int id, bool on) {
  // The page runs on two templates, and a control may exist in only one of them, so a missing one
  // is skipped.
  if (HWND control = GetDlgItem(page, id)) EnableWindow(control, on);
}

void Start(HWND page) {
  DbPagesSheet& sheet = db_pages_sheet();
  AnalysisProfile* p = sheet.profile;
  // The state is global, so it is reset for each new page; otherwise a source chosen earlier would
  // still count as chosen here.
  g_page = DatabasePage();
  // The template is recognised by its ODBC radio button, and later code relies on this flag
  // instead of testing again.
  g_page.odbc_template = GetDlgItem(page, IDR_DATABASE_ODBC) != nullptr;
  InitProfilePage(page, g_page.caption, IDC_PAGE_PICTURE, 11);
  if (!g_page.odbc_template && GetDlgItem(page, IDT_DATABASE_NOTE)) {
    // The note is drawn by the module's custom text control when that class exists.
    WNDCLASSA cls;
    if (GetClassInfoA(module().instance, kCustomTextClass, &cls)) {
      HWND note = GetDlgItem(page, IDT_DATABASE_NOTE);
      RECT r;
      GetWindowRect(note, &r);
      // GetWindowRect answers screen coordinates while a child window is placed in its parent's
      // client area. Mapping two points converts both corners of the rectangle.
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
      char text[512];
      // The text has to be fetched before the old control is destroyed; the replacement takes over
      // its text, place and id.
      GetWindowTextA(note, text, sizeof text);
      DestroyWindow(note);
      CreateWindowExA(0, kCustomTextClass, text, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, page, reinterpret_cast<HMENU>(IDT_DATABASE_NOTE), module().instance, nullptr);
    }
  }
  // A new profile starts with both options on, but they survive only if it has a database: with
  // BrisklaneFlag 0 the later test sets both back to 0 before the boxes are filled.
  if (sheet.adding) p->RealtimeAnalysis = p->RealtimeReports = 1;
  Check(page, IDX_DATABASE_ON, p->BrisklaneFlag != 0);
  if (g_page.odbc_template) {
    Check(page, IDR_DATABASE_LOCAL, p->BrisklaneFlag != 2);
    Check(page, IDR_DATABASE_ODBC, p->BrisklaneFlag == 2);
  }
  if (p->BrisklaneFlag == 0) p->RealtimeAnalysis = p->RealtimeReports = 0;
  Check(page, IDX_REALTIME_ANALYSIS, p->RealtimeAnalysis != 0);
  Check(page, IDX_REALTIME_REPORTS, p->RealtimeReports != 0);
  HWND unit = GetDlgItem(page, IDC_REALTIME_UNIT);
  for (WORD id : {IDS_INTERVAL_MINUTES, IDS_INTERVAL_HOURS, IDS_INTERVAL_DAYS})
    SendMessageA(unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(id, 2)));
  // A stored frequency outside 0 to 2 has no entry in the combo and falls back to minutes.
  SendMessageA(unit, CB_SETCURSEL, p->RealtimeReportFrequency < 3 ? p->RealtimeReportFrequency : 0, 0);
  SetDlgItemInt(page, IDE_REALTIME_INTERVAL, static_cast<UINT>(p->RealtimeReportInterval), FALSE);
  SendDlgItemMessageA(page, IDE_REALTIME_SAVE_AS, EM_LIMITTEXT, PROFILE_SAVETO_LEN - 1, 0);
  SetDlgItemTextA(page, IDE_REALTIME_SAVE_AS,
                  sheet.adding || !p->ReportSaveToPath[0] ? kDefaultSaveAs : p->ReportSaveToPath);
  // Starts the enabling chain, which runs from the database box to the analysis box to the reports
  // box, each step posting the next.
  PostMessageA(page, kMsgDatabaseOn, Checked(page, IDX_DATABASE_ON), 0);
  PostMessageA(page, kMsgIntervalRange, 0, 0);
}

void DatabaseOn(HWND page, bool on) {
  const AnalysisProfile* p = db_pages_sheet().profile;
  // Turning the database off also unticks what depends on it, so Store cannot read back a leftover
  // tick from a disabled box.
  if (!on) {
    Check(page, IDX_REALTIME_ANALYSIS, false);
    Check(page, IDX_REALTIME_REPORTS, false);
  }
  if (g_page.odbc_template)
    for (int id : {IDR_DATABASE_LOCAL, IDR_DATABASE_ODBC, IDB_DATABASE_ODBC_SOURCE}) Enable(page, id, on);
  Enable(page, IDG_REALTIME_ANALYSIS, on);
  Enable(page, IDX_REALTIME_ANALYSIS, on);
  if (on && g_page.odbc_template) {
    // Takes the kind from the profile, not the radio buttons, so ReadDatabaseKind must have run
    // before this message was posted.
    const bool odbc = p->BrisklaneFlag == 2;
    Check(page, IDR_DATABASE_ODBC, odbc);
    Check(page, IDR_DATABASE_LOCAL, !odbc);
    Enable(page, IDB_DATABASE_ODBC_SOURCE, odbc);
    // With ODBC selected but no data source yet, the source button's click is posted as if the
    // user had pressed it, which opens the chooser at once.
    if (odbc && !p->ODBCBrisklane[0])
      PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_DATABASE_ODBC_SOURCE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(page, IDB_DATABASE_ODBC_SOURCE)));
  }
  PostMessageA(page, kMsgRealtimeOn, on, 0);
}

// The reports box is cleared only when analysis is impossible. Unticking analysis just disables
// it, and its tick is still there when analysis is ticked again.
void RealtimeOn(HWND page, bool possible) {
  const bool on = possible && Checked(page, IDX_REALTIME_ANALYSIS);
  if (!possible) Check(page, IDX_REALTIME_REPORTS, false);
  Enable(page, IDG_REALTIME_REPORTS, on);
  Enable(page, IDX_REALTIME_REPORTS, on);
  PostMessageA(page, kMsgReportsOn, on, 0);
}

void ReportsOn(HWND page, bool possible) {
  const bool on = possible && Checked(page, IDX_REALTIME_REPORTS);
  // Depends on the control ids from IDE_REALTIME_INTERVAL to IDB_REALTIME_SAVE_AS being
  // consecutive; a control numbered inside that range is switched with the rest.
  for (int id = IDE_REALTIME_INTERVAL; id <= IDB_REALTIME_SAVE_AS; ++id) Enable(page, id, on);
}

void IntervalRange(HWND page) {
  WORD minimum = 0, maximum = 0;
  DWORD value = 0;
  // The answer is ignored on purpose of display: an unfit number has already been replaced by the
  // unit's minimum, and value holds whichever number now stands in the edit.
  CheckRealtimeInterval(page, IDC_REALTIME_UNIT, IDE_REALTIME_INTERVAL, &minimum, &maximum, &value);
  HWND spin = GetDlgItem(page, IDC_REALTIME_INTERVAL_SPIN);
  SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, IDE_REALTIME_INTERVAL)), 0);
  SendMessageA(spin, UDM_SETBASE, 10, 0);
  SendMessageA(spin, UDM_SETRANGE32, minimum, maximum);
  // A single entry of one step from second 0 keeps the speed constant while the arrow is held
  // down.
  UDACCEL accel = {0, 1};
  SendMessageA(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  SendMessageA(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
}

void StepInterval(HWND page, int delta) {
  const LRESULT unit = SendDlgItemMessageA(page, IDC_REALTIME_UNIT, CB_GETCURSEL, 0, 0);
  if (unit < 0 || unit > 2) return;
  const long value = static_cast<long>(GetDlgItemInt(page, IDE_REALTIME_INTERVAL, nullptr, FALSE)) + delta;
  // A step that would leave the range is dropped, not wrapped: in minutes, 59 plus 1 gives 60,
  // above the maximum, so the edit stays at 59.
  if (value >= kLimits[unit].minimum && value <= kLimits[unit].maximum)
    SetDlgItemInt(page, IDE_REALTIME_INTERVAL, static_cast<UINT>(value), FALSE);
}

void ChooseSource(HWND page) {
  AnalysisProfile* p = db_pages_sheet().profile;
  char connect[kOdbcConnectLen] = "";
  // A refused or cancelled choice leaves both the stored source and source_chosen as they were.
  if (ChooseOdbcSource(page, connect, FALSE)) {
    CopyField(p->ODBCBrisklane, connect);
    g_page.source_chosen = true;
  }
}

void ChooseSaveAs(HWND page) {
  char text[MAX_PATH] = "";
  GetDlgItemTextA(page, IDE_REALTIME_SAVE_AS, text, PROFILE_SAVETO_LEN);
  // An empty field still gives the save dialog a name to propose; the next line turns it into a
  // path under the reports folder with an .HTM extension.
  std::string name = text[0] ? text : "REALTIME";
  name = ResolveReportOutputPath(ResolveRelativeReportPath(name, identity().reports_folder), ".HTM", identity().reports_folder);
  char file[MAX_PATH];
  lstrcpynA(file, name.c_str(), sizeof file);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = page;
  ofn.lpstrFilter = "HTML Files (*.htm;*.html)\0*.htm;*.html\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "htm";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameA(&ofn)) SetDlgItemTextA(page, IDE_REALTIME_SAVE_AS, file);
}

bool EndsWithHtml(const char* text) {
  const size_t n = strlen(text);
  // Each length test comes before its subtraction, so a short text such as "a" never yields a
  // pointer before its start. The comparison ignores case, so "x.htm" and "X.HTML" both pass.
  return (n >= 4 && lstrcmpiA(text + n - 4, ".HTM") == 0) || (n >= 5 && lstrcmpiA(text + n - 5, ".HTML") == 0);
}

void SelectField(HWND page, int id) {
  // The page must be showing before its field can usefully take the focus, as Store may run while
  // another page is in front.
  MakePageCurrent(page);
  SendDlgItemMessageA(page, id, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(page, id));
}

// Checks and stores the page; false after telling the user what is wrong.
bool Store(HWND page) {
  DbPagesSheet& sheet = db_pages_sheet();
  AnalysisProfile* p = sheet.profile;
  // Updates the profile first, since the checks below and CheckOdbcSourceInUse read its fields.
  // Values are stored step by step, so a later refusal does not undo earlier ones.
  ReadDatabaseKind(page, p);
  if (p->BrisklaneFlag == 2) {
    if (!p->ODBCBrisklane[0]) {
      PageMessage(page, IDS_ODBC_SOURCE_MISSING, MB_OK | MB_ICONINFORMATION);
      return false;
    }
    if (CheckOdbcSourceInUse(page, p)) return false;
  }
  p->RealtimeAnalysis = Checked(page, IDX_REALTIME_ANALYSIS);
  p->RealtimeReports = Checked(page, IDX_REALTIME_REPORTS);
  if (p->BrisklaneFlag != 0 && p->RealtimeAnalysis && sheet.protocol != 0) {
    MakePageCurrent(page);
    PageMessage(page, IDS_REALTIME_LOCAL_ONLY, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (p->BrisklaneFlag == 2 && OdbcDatabasesAllowed()) {
    // Existing tables matter only in a source picked on this page: the user must agree before they
    // are deleted. A source the profile already had keeps its tables without a question.
    if (g_page.source_chosen && RIR_DoODBCTablesExist(p) == 1) {
      if (PageMessage(page, IDS_ODBC_TABLES_EXIST, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return false;
      RIR_DeleteODBCDatabase(p);
    }
    // Answers 0 when the tables are there already, which is no failure here.
    RIR_CreateODBCTables(p);
  }
  WORD minimum = 0, maximum = 0;
  DWORD value = 0;
  // The check runs first whether or not reports are on, so value is always set. With reports off a
  // bad number raises no message: "abc" with minutes selected is stored as 5.
  if (!CheckRealtimeInterval(page, IDC_REALTIME_UNIT, IDE_REALTIME_INTERVAL, &minimum, &maximum, &value) &&
      p->RealtimeReports) {
    SelectField(page, IDE_REALTIME_INTERVAL);
    char text[kLngStringSize + 64];
    // The language string serves as the format and receives the minimum, the maximum and the
    // minimum again, so a translation must keep matching placeholders in that order.
    snprintf(text, sizeof text, LoadLngString(IDS_INTERVAL_INVALID, 0), minimum, maximum, minimum);
    MessageBoxA(page, text, kMessageCaption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  p->RealtimeReportInterval = static_cast<INT32>(value);
  const LRESULT unit = SendDlgItemMessageA(page, IDC_REALTIME_UNIT, CB_GETCURSEL, 0, 0);
  p->RealtimeReportFrequency = static_cast<WORD>(unit < 0 ? 0 : unit);
  if (p->RealtimeReports) {
    char save_as[MAX_PATH] = "";
    GetDlgItemTextA(page, IDE_REALTIME_SAVE_AS, save_as, 260);
    if (!save_as[0] || !EndsWithHtml(save_as)) {
      SelectField(page, IDE_REALTIME_SAVE_AS);
      PageMessage(page, IDS_SAVE_AS_MISSING, MB_OK | MB_ICONINFORMATION);
      return false;
    }
    CopyField(p->ReportSaveToPath, save_as);
  }
  if (!sheet.adding) PropSheet_CancelToClose(GetParent(page));
  return true;
}

DWORD WizardButtons() {
  const DbPagesSheet& sheet = db_pages_sheet();
  // Finish is offered only when none of the pages that could follow is available.
  const bool more = sheet.remote_reports_shown || sheet.advanced_shown || sheet.zazidiro_allowed;
  return PSWIZB_BACK | (more ? PSWIZB_NEXT : PSWIZB_FINISH);
}

INT_PTR Notify(HWND page, NMHDR* header) {
  switch (header->code) {
    case PSN_SETACTIVE:
      ActivateProfilePage(page, g_page.odbc_template ? IDD_DATABASE_ODBC_PAGE : IDD_DATABASE_PAGE, WizardButtons());
      if (db_pages_sheet().adding) SetFocus(GetDlgItem(page, IDE_REALTIME_SAVE_AS));
      SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSN_WIZNEXT:
    case PSN_WIZFINISH:
    case PSN_APPLY:
      return AnswerStore(page, header->code, Store(page));
    case UDN_DELTAPOS:
      if (header->idFrom == IDC_REALTIME_INTERVAL_SPIN) {
        StepInterval(page, reinterpret_cast<NMUPDOWN*>(header)->iDelta);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);  // the edit holds the value, not the control
        return TRUE;
      }
      break;
  }
  return FALSE;
}

void Command(HWND page, WORD id, WORD code) {
  AnalysisProfile* p = db_pages_sheet().profile;
  switch (id) {
    case IDX_DATABASE_ON:
    case IDR_DATABASE_LOCAL:
    case IDR_DATABASE_ODBC:
      if (code != BN_CLICKED) return;
      // Must come before the post, because DatabaseOn reads the kind from the profile. Leaving
      // ODBC here also clears the stored connection string.
      ReadDatabaseKind(page, p);
      PostMessageA(page, kMsgDatabaseOn, Checked(page, IDX_DATABASE_ON), 0);
      break;
    case IDX_REALTIME_ANALYSIS:
      if (code == BN_CLICKED) PostMessageA(page, kMsgRealtimeOn, Checked(page, IDX_REALTIME_ANALYSIS), 0);
      break;
    case IDX_REALTIME_REPORTS:
      if (code == BN_CLICKED) PostMessageA(page, kMsgReportsOn, Checked(page, IDX_REALTIME_REPORTS), 0);
      break;
    case IDC_REALTIME_UNIT:
      if (code == CBN_SELCHANGE) PostMessageA(page, kMsgIntervalRange, 0, 0);
      break;
    case IDB_DATABASE_ODBC_SOURCE:
      if (code == BN_CLICKED) ChooseSource(page);
      break;
    case IDB_REALTIME_SAVE_AS:
      if (code == BN_CLICKED) ChooseSaveAs(page);
      break;
  }
}

}  // namespace

// Returns 1 with the number, or 0 after putting the unit's minimum into both value and the edit.
// Without a selected unit the limits stay as passed in, so callers must initialise them. With
// hours selected, 24 exceeds 23, so the edit is reset to 1.
int CheckRealtimeInterval(HWND page, int unit_combo, int value_edit, WORD* minimum, WORD* maximum, DWORD* value) {
  const LRESULT unit = SendDlgItemMessageA(page, unit_combo, CB_GETCURSEL, 0, 0);
  if (unit >= 0 && unit <= 2) {
    *minimum = kLimits[unit].minimum;
    *maximum = kLimits[unit].maximum;
  }
  char text[32] = "";
  GetDlgItemTextA(page, value_edit, text, sizeof text);
  char* end = nullptr;
  const unsigned long number = strtoul(text, &end, 10);
  // strtoul would accept leading blanks, a sign or trailing text. Requiring a first digit and a
  // full parse rejects "", "-5" and "5x"; a number too big for it becomes ULONG_MAX and fails the
  // range test.
  const bool digits = text[0] >= '0' && text[0] <= '9' && *end == '\0';
  if (digits && number >= *minimum && number <= *maximum) {
    *value = static_cast<DWORD>(number);
    return 1;
  }
  *value = *minimum;
  SetDlgItemInt(page, value_edit, *minimum, FALSE);
  return 0;
}

void ReadDatabaseKind(HWND page, AnalysisProfile* profile) {
  if (!Checked(page, IDX_DATABASE_ON))
    profile->BrisklaneFlag = 0;
  else
    profile->BrisklaneFlag = GetDlgItem(page, IDR_DATABASE_ODBC) && Checked(page, IDR_DATABASE_ODBC) ? 2 : 1;
  // A connection string is kept only for kind 2, so switching to local files or to no database
  // forgets the source.
  if (profile->BrisklaneFlag != 2) profile->ODBCBrisklane[0] = '\0';
}

}  // namespace vxlog

INT_PTR CALLBACK DatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxlog;
  if (CommonProfilePageMessage(page, message, lparam, {g_page.caption, false, 4007})) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Start(page);
      return TRUE;
    case kMsgDatabaseOn:
      DatabaseOn(page, wparam != 0);
      return TRUE;
    case kMsgRealtimeOn:
      RealtimeOn(page, wparam != 0);
      return TRUE;
    case kMsgReportsOn:
      ReportsOn(page, wparam != 0);
      return TRUE;
    case kMsgIntervalRange:
      IntervalRange(page);
      return TRUE;
    case WM_COMMAND:
      Command(page, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_NOTIFY:
      return Notify(page, reinterpret_cast<NMHDR*>(lparam));
  }
  return FALSE;
}
