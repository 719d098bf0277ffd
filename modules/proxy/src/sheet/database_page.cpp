// The "Database and Real-Time" page: whether the profile keeps a database,
// analyses its log in real time and writes reports in the background, how
// often, and where.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "language.h"
#include "module_state.h"
#include "profile_sheet.h"
#include "prox_ids.h"

namespace vxprox {
namespace {

// Moves the database and real-time settings between the profile and one dialog page. Init loads
// the controls, Enable keeps the three check boxes dependent on one another, and Apply checks the
// fields and copies them back when the sheet closes. The index chosen in the unit combo picks a
// row of kRanges, which the spin control, its step handler and Apply all go by. Apply answers with
// a code that the page procedure turns into the result the property sheet expects.
ProxyProfile& Profile() { return *sheet_state().profile; }

struct IntervalRange {
  // Both bounds are themselves allowed: with minutes, 5 and 59 pass while 4 and 60 are refused.
  int low, high;
};
// By RealtimeReportFrequency: minutes, hours, days.
constexpr IntervalRange kRanges[] = {{5, 59}, {1, 23}, {1, 7}};
constexpr char kDefaultSaveAs[] = ".\\REALTIME.HTM";

// The combo index is also the value stored in RealtimeReportFrequency. With nothing selected the
// control answers -1, which becomes 0, so the result can always index kRanges.
int Frequency(HWND page) {
  const LRESULT at = SendDlgItemMessageA(page, IDC_FREQUENCY, CB_GETCURSEL, 0, 0);
  return at < 0 || at > 2 ? 0 : static_cast<int>(at);
}

// Run after the combo has its selection and again on each change of unit. The number already in
// the edit field is not rewritten here; 30 left over from minutes is caught by Apply once the unit
// is hours.
void SetSpinRange(HWND page) {
  const IntervalRange r = kRanges[Frequency(page)];
  HWND spin = GetDlgItem(page, IDC_INTERVAL_SPIN);
  SendMessageA(spin, UDM_SETRANGE32, r.low, r.high);
  SendMessageA(spin, UDM_SETBASE, 10, 0);
  // One entry, from second 0 with step 1, keeps the step at 1 however long the arrow is held.
  UDACCEL accel = {0, 1};
  SendMessageA(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

// Works down the chain database, real time, background: a cleared box clears those that depend on
// it before they are read. Clearing the database box therefore ends with all three clear and the
// interval and save-as controls disabled.
void Enable(HWND page) {
  const bool database = IsDlgButtonChecked(page, IDX_DATABASE) == BST_CHECKED;
  if (!database) {
    CheckDlgButton(page, IDX_REALTIME, BST_UNCHECKED);
    CheckDlgButton(page, IDX_BACKGROUND, BST_UNCHECKED);
  }
  const bool realtime = database && IsDlgButtonChecked(page, IDX_REALTIME) == BST_CHECKED;
  if (!realtime) CheckDlgButton(page, IDX_BACKGROUND, BST_UNCHECKED);
  const bool background = realtime && IsDlgButtonChecked(page, IDX_BACKGROUND) == BST_CHECKED;
  EnableWindow(GetDlgItem(page, IDG_REALTIME), database);
  EnableWindow(GetDlgItem(page, IDX_REALTIME), database);
  EnableWindow(GetDlgItem(page, IDX_BACKGROUND), realtime);
  EnableWindow(GetDlgItem(page, IDG_REPORTING), realtime);
  // Relies on the control ids from IDE_INTERVAL to IDB_SAVE_AS_BROWSE being consecutive; a control
  // given an id in between follows the background box too. The two group ids are skipped because
  // they were set above by other conditions.
  for (int id = IDE_INTERVAL; id <= IDB_SAVE_AS_BROWSE; ++id)
    if (id != IDG_REALTIME && id != IDG_REPORTING) EnableWindow(GetDlgItem(page, id), background);
}

// The order matters: the combo is filled before it is selected, SetSpinRange reads that selection,
// and Enable comes last because it reads the check boxes.
void Init(HWND page) {
  InitPage(page);
  sheet_state().database_page = true;
  ProxyProfile& p = Profile();
  // A new profile starts with both flags on, but the boxes below also need a nonzero Brisklane, so
  // they show clear while it is 0.
  if (sheet_state().mode == kSheetNew) {
    p.RealtimeAnalysis = 1;
    p.RealtimeReports = 1;
  }
  const bool database = p.Brisklane != 0;
  CheckDlgButton(page, IDX_DATABASE, database ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDX_REALTIME, database && p.RealtimeAnalysis ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDX_BACKGROUND, database && p.RealtimeReports ? BST_CHECKED : BST_UNCHECKED);
  for (WORD id : {IDS_MINUTES, IDS_HOURS, IDS_DAYS})
    SendDlgItemMessageA(page, IDC_FREQUENCY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(vxlog::LoadLngString(id, 0)));
  // A stored unit above 2 has no row in the combo and is shown as minutes.
  SendDlgItemMessageA(page, IDC_FREQUENCY, CB_SETCURSEL, p.RealtimeReportFrequency <= 2 ? p.RealtimeReportFrequency : 0,
                      0);
  SetSpinRange(page);
  SetDlgItemInt(page, IDE_INTERVAL, p.RealtimeReportInterval, FALSE);
  // One less than the buffer Apply reads into, which leaves room for the terminator.
  SendDlgItemMessageA(page, IDE_SAVE_AS, EM_LIMITTEXT, PROXY_SAVETO_LEN - 1, 0);
  SetDlgItemTextA(page, IDE_SAVE_AS,
                  sheet_state().mode == kSheetNew || !p.ReportSaveToPath[0] ? kDefaultSaveAs : p.ReportSaveToPath);
  Enable(page);
}

// The length is compared first, so a text shorter than the ending never gives an offset before its
// start.
bool EndsWithNoCase(const std::string& text, const char* end) {
  const size_t n = strlen(end);
  return text.size() >= n && _stricmp(text.c_str() + text.size() - n, end) == 0;
}

// The page's checks; on success its fields go to the profile. -1 to
// refuse the change, -2 to go back to the first page, 0 done.
int Apply(HWND page) {
  // Nothing is written to the profile until every check has passed, so a refused change leaves it
  // as it was.
  ProxyProfile& p = Profile();
  const bool database = IsDlgButtonChecked(page, IDX_DATABASE) == BST_CHECKED;
  const bool realtime = IsDlgButtonChecked(page, IDX_REALTIME) == BST_CHECKED;
  const bool background = IsDlgButtonChecked(page, IDX_BACKGROUND) == BST_CHECKED;
  // The log path does not belong to this page, so the answer is -2, which leads the user back to
  // the first page, and not -1, which stays here.
  if (database && realtime && !IsLocalLogPath(p.LogFilePath)) {
    MessageBoxA(page, vxlog::LoadLngString(IDS_REALTIME_LOCAL_ONLY, 0), vxlog::kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
    return -2;
  }
  const int frequency = Frequency(page);
  const IntervalRange r = kRanges[frequency];
  BOOL read = FALSE;
  // `read` becomes FALSE for an empty field or one that is no number. That only matters for the
  // range check when background reports are on.
  int interval = static_cast<int>(GetDlgItemInt(page, IDE_INTERVAL, &read, FALSE));
  if (background && (!read || interval < r.low || interval > r.high)) {
    char text[vxlog::kLngStringSize + 40];
    // The third number is the value the field is reset to just below.
    snprintf(text, sizeof text, vxlog::LoadLngString(IDS_FREQUENCY_RANGE, 0), r.low, r.high, r.low);
    MessageBoxA(page, text, vxlog::kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
    SetDlgItemInt(page, IDE_INTERVAL, static_cast<UINT>(r.low), FALSE);
    SetFocus(GetDlgItem(page, IDE_INTERVAL));
    return -1;
  }
  char save_as[PROXY_SAVETO_LEN] = "";
  GetDlgItemTextA(page, IDE_SAVE_AS, save_as, sizeof save_as);
  // Both endings are needed: "a.html" ends in "html", so the test for ".HTM" alone would refuse
  // it.
  if (background && (!save_as[0] || !(EndsWithNoCase(save_as, ".HTM") || EndsWithNoCase(save_as, ".HTML")))) {
    MessageBoxA(page, vxlog::LoadLngString(IDS_SAVE_AS_MISSING, 0), vxlog::kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(page, IDE_SAVE_AS));
    return -1;
  }
  p.Brisklane = database ? 1 : 0;
  memset(p.ODBCBrisklane, 0, sizeof p.ODBCBrisklane);
  p.RealtimeAnalysis = realtime ? 1 : 0;
  p.RealtimeReports = background ? 1 : 0;
  // A field that could not be read, possible here only with background off, keeps the stored
  // interval.
  if (read) p.RealtimeReportInterval = static_cast<UINT32>(interval);
  p.RealtimeReportFrequency = static_cast<WORD>(frequency);
  lstrcpynA(p.ReportSaveToPath, save_as, sizeof p.ReportSaveToPath);
  return 0;
}

// A spin step only when the value stays in range.
LRESULT Spin(HWND page, const NMUPDOWN* step) {
  // iPos is the position before the step. With minutes, 59 + 1 = 60 is above the range, and the
  // answer TRUE cancels the step.
  const IntervalRange r = kRanges[Frequency(page)];
  const int next = step->iPos + step->iDelta;
  return next < r.low || next > r.high ? TRUE : FALSE;
}

}  // namespace

bool IsLocalLogPath(const char* path) {
  return _strnicmp(path, "ftp://", 6) != 0 && _strnicmp(path, "http://", 7) != 0 && _strnicmp(path, "odbc:", 5) != 0;
}

INT_PTR CALLBACK DatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandlePageMessage(page, message)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: Init(page); return TRUE;
    case WM_DESTROY: DestroyPage(page); return FALSE;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED &&
          (LOWORD(wparam) == IDX_DATABASE || LOWORD(wparam) == IDX_REALTIME || LOWORD(wparam) == IDX_BACKGROUND))
        Enable(page);
      else if (LOWORD(wparam) == IDC_FREQUENCY && HIWORD(wparam) == CBN_SELCHANGE)
        SetSpinRange(page);
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<NMHDR*>(lparam);
      if (header->idFrom == IDC_INTERVAL_SPIN && header->code == UDN_DELTAPOS)
        return AnswerNotify(page, Spin(page, reinterpret_cast<const NMUPDOWN*>(lparam)));
      const UINT code = header->code;
      // 3 is this page's place in the sheet's page table.
      if (code == PSN_SETACTIVE) ActivatePage(page, 3);
      // Checked as the sheet closes with OK or Finish, whichever page shows.
      if (code == PSN_WIZFINISH || code == PSN_APPLY) {
        const int answer = Apply(page);
        // Page 0 is selected first, then the sheet is told not to close.
        // PSNRET_INVALID_NOCHANGEPAGE is used because the plain invalid answer would bring this
        // page back to the front.
        if (answer == -2) {
          PropSheet_SetCurSel(GetParent(page), nullptr, 0);
          return AnswerNotify(page, code == PSN_APPLY ? PSNRET_INVALID_NOCHANGEPAGE : TRUE);
        }
        if (answer < 0) return AnswerNotify(page, RefuseChange(page, code));
        if (sheet_state().mode == kSheetEdit && code == PSN_APPLY) NoteSaved(page);
        return AnswerNotify(page, code == PSN_APPLY ? PSNRET_NOERROR : FALSE);
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace vxprox
