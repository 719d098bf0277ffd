// "Brisklane(tm) Database Maintenance": the days a profile's file database
// holds, and deleting all of it, one day, or the days before, after or
// between dates. The engine reads and frees the days; dates typed here
// stand for UTC days, as the database keeps them.
#include <windows.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "profile_list.h"
#include "quillan.h"
#include "quillan_db.h"
#include "report_excel_tables.h"
#include "vx_dates.h"
#include "vx_windows.h"

// Runs a modal dialog that lists the profiles with a database and the days held by the selected
// one. Opening it posts a refresh that fills both lists, and choosing another profile refills the
// days. A delete button gathers its dates, passes them to the engine with a rule, and then reads
// the days again so the list shows what is left. The selected list entry is the only record of the
// current profile and is looked up afresh for each action.
extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner);

namespace vxlog {
namespace {

constexpr UINT kMsgRefresh = 5024;
// Set only when the dialog has a bold font of its own to delete; null otherwise.
HFONT g_bold = nullptr;

AnalysisProfile* SelectedProfile(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_DB_PROFILES, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return nullptr;
  char name[256] = "";
  // LB_GETTEXTLEN does not count the terminator, so 255 characters still fit the buffer and 256
  // are refused before LB_GETTEXT could overrun it.
  if (SendDlgItemMessageA(dialog, IDC_DB_PROFILES, LB_GETTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof name))
    return nullptr;
  SendDlgItemMessageA(dialog, IDC_DB_PROFILES, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
  for (AnalysisProfile* p : profiles())
    if (p && p->BrisklaneFlag != 0 && lstrcmpiA(p->Description, name) == 0) return p;
  return nullptr;
}

void FillProfiles(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DB_PROFILES);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (AnalysisProfile* p : profiles())
    if (p && p->BrisklaneFlag != 0) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->Description));
  // Setting the selection from code sends no LBN_SELCHANGE, so the caller has to run FillDays
  // afterwards.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// One line per day held, its start kept as the line's data.
void FillDays(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DB_DAYS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  AnalysisProfile* p = SelectedProfile(dialog);
  if (!p) return;
  std::vector<uint32_t> days(64);
  int count = RIR_GetDatabaseDays(p, days.data(), static_cast<int>(days.size()));
  // The count can exceed the room offered. With 100 days held, the first call has 64 slots and
  // answers 100, so the buffer grows to 100 and the days are read again.
  if (count > static_cast<int>(days.size())) {
    days.resize(static_cast<size_t>(count));
    count = RIR_GetDatabaseDays(p, days.data(), count);
  }
  // The second bound keeps the loop inside the buffer even if the repeated call answers a larger
  // count than the first.
  for (int i = 0; i < count && i < static_cast<int>(days.size()); ++i) {
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    vxh::FormatDateTimeUTC(time_text, date_text, static_cast<time_t>(days[i]));
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(date_text));
    // Uses the index LB_ADDSTRING returned, since a sorted list may not put the line at position
    // i.
    if (at >= 0) SendMessageA(list, LB_SETITEMDATA, at, static_cast<LPARAM>(days[i]));
  }
}

// The UTC day a date field names; false (after the message) when the
// field holds no valid date.
bool DayOfField(HWND dialog, int id, uint32_t* day) {
  char text[20] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  if (!text[0] || !vxh::IsValidDateText(text)) {
    ShowInvalidDateMessage(dialog);
    return false;
  }
  // These are tm conventions: month counts from 0 and year from 1900, so the starting values mean
  // 1 January 1970.
  int hour = 0, minute = 0, second = 0, month = 0, mday = 1, year = 70;
  vxh::ParseDateTimeText(nullptr, text, &hour, &minute, &second, &month, &mday, &year);
  std::tm when{};
  when.tm_year = year;
  when.tm_mon = month;
  when.tm_mday = mday;
  const time_t t = _mkgmtime(&when);
  // Days are kept as 32-bit seconds. A date before 1970 gives a negative value, as does a failed
  // conversion (-1), and both are refused here; 31 December 1969 would be -86400.
  if (t < 0 || t > 0xFFFFFFFFLL) {
    ShowInvalidDateMessage(dialog);
    return false;
  }
  *day = static_cast<uint32_t>(t);
  return true;
}

// Only RIR_DAYS_BETWEEN is given a meaningful second date; the other callers pass 0. Nothing
// happens when no profile is selected.
void DeleteDays(HWND dialog, uint32_t first, uint32_t second, int rule) {
  if (AnalysisProfile* p = SelectedProfile(dialog)) RIR_DeleteDatabaseDays(p, first, second, rule);
}

void OnCommand(HWND dialog, int id) {
  uint32_t first = 0, second = 0;
  switch (id) {
    case IDB_DB_DELETE_ALL:
      if (AnalysisProfile* p = SelectedProfile(dialog)) RIR_DeleteRealtimeDatabase(p);
      break;
    case IDB_DB_DELETE_DAY: {
      const LRESULT at = SendDlgItemMessageA(dialog, IDC_DB_DAYS, LB_GETCURSEL, 0, 0);
      if (at == LB_ERR) return;
      DeleteDays(dialog, static_cast<uint32_t>(SendDlgItemMessageA(dialog, IDC_DB_DAYS, LB_GETITEMDATA, at, 0)), 0,
                 RIR_DAYS_EQUAL);
      break;
    }
    case IDB_DB_DELETE_BEFORE:
      if (!DayOfField(dialog, IDE_DB_BEFORE, &first)) return;
      DeleteDays(dialog, first, 0, RIR_DAYS_BEFORE);
      break;
    case IDB_DB_DELETE_AFTER:
      if (!DayOfField(dialog, IDE_DB_AFTER, &first)) return;
      DeleteDays(dialog, first, 0, RIR_DAYS_AFTER);
      break;
    case IDB_DB_DELETE_BETWEEN:
      // The second field is read only if the first is valid, so the user sees one message at a
      // time.
      if (!DayOfField(dialog, IDE_DB_FROM, &first) || !DayOfField(dialog, IDE_DB_TO, &second)) return;
      DeleteDays(dialog, first, second, RIR_DAYS_BETWEEN);
      break;
    case IDB_DB_CLOSE:
    case IDCANCEL: EndDialog(dialog, 0); return;
    default: return;
  }
  // Reached after the delete cases; the early returns above skip it because the days have not
  // changed.
  FillDays(dialog);
}

INT_PTR CALLBACK DBMaintDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      g_bold = vxh::PrepWindowFonts(dialog);
      // PrepWindowFonts may answer the font the dialog already had. Dropping it here keeps
      // WM_DESTROY from deleting a font this code did not create.
      if (g_bold == own) g_bold = nullptr;
      vxh::CenterWindowOnScreen(dialog);
      // Posted, not called, so the lists are filled after WM_INITDIALOG has returned.
      PostMessageA(dialog, kMsgRefresh, 0, 0);
      return TRUE;
    }
    case kMsgRefresh:
      FillProfiles(dialog);
      FillDays(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_DB_PROFILES && HIWORD(wparam) == LBN_SELCHANGE) FillDays(dialog);
      else if (HIWORD(wparam) == BN_CLICKED) OnCommand(dialog, LOWORD(wparam));
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_DESTROY:
      if (g_bold) DeleteObject(g_bold);
      g_bold = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner) {
  if (LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_DB_MAINTENANCE))
    DialogBoxIndirectParamA(module().instance, t, owner, DBMaintDlg, 0);
  return 0;
}
