// "Brisklane(tm) Database Maintenance": the days a profile's file database
// holds, and deleting all of it, one day, or the days before, after or
// between dates. The engine reads and frees the days; dates typed here
// stand for UTC days, as the database keeps them.
#include "database_maintenance.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "db_maintenance_ids.h"
#include "language.h"
#include "module_state.h"
#include "report_excel_tables.h"
#include "vx_dates.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Posted by WM_INITDIALOG to the dialog itself, so the lists are filled only after initialisation
// has returned.
constexpr UINT kMsgRefresh = 5024;
// Holds what PrepWindowFonts returned, but only when that differs from the dialog's own font; null
// means WM_DESTROY has nothing to delete.
HFONT g_bold = nullptr;

// The pointer is the one WM_INITDIALOG stored from its lparam, so this must not be called before
// then. It refers to the caller's own struct, which stays alive because the dialog is modal.
const DatabaseMaintenanceHooks& HooksOf(HWND dialog) {
  return *reinterpret_cast<const DatabaseMaintenanceHooks*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

const char* DescriptionOf(const ReportProfile* p) { return identity().report_dialog->description(p); }

// The first profile with a database whose description is the chosen line.
ReportProfile* SelectedProfile(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_DB_PROFILES, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return nullptr;
  char name[256] = "";
  // LB_GETTEXT takes no buffer size, so the length is checked first. It excludes the terminator:
  // 255 characters just fit, 256 are refused.
  if (SendDlgItemMessageA(dialog, IDC_DB_PROFILES, LB_GETTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof name))
    return nullptr;
  SendDlgItemMessageA(dialog, IDC_DB_PROFILES, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
  const DatabaseMaintenanceHooks& hooks = HooksOf(dialog);
  for (size_t i = 0; i < hooks.profile_count(); ++i) {
    ReportProfile* p = hooks.profile_at(i);
    // The list holds only text, so the profile is looked up again by its description, ignoring
    // case, with the same database test that FillProfiles uses.
    if (p && hooks.has_database(p) && lstrcmpiA(DescriptionOf(p), name) == 0) return p;
  }
  return nullptr;
}

void FillProfiles(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DB_PROFILES);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const DatabaseMaintenanceHooks& hooks = HooksOf(dialog);
  for (size_t i = 0; i < hooks.profile_count(); ++i) {
    const ReportProfile* p = hooks.profile_at(i);
    if (p && hooks.has_database(p)) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DescriptionOf(p)));
  }
  // Setting the selection by message sends no LBN_SELCHANGE, so the caller has to run FillDays
  // itself. With an empty list nothing gets selected and SelectedProfile answers null.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// One line per day held, its start kept as the line's data.
void FillDays(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DB_DAYS);
  // Cleared before the profile is looked up, so that having no profile leaves an empty list
  // instead of another profile's days.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  ReportProfile* p = SelectedProfile(dialog);
  if (!p) return;
  const DatabaseMaintenanceHooks& hooks = HooksOf(dialog);
  std::vector<uint32_t> days(64);
  int count = hooks.days(p, days.data(), static_cast<int>(days.size()));
  // A count above the room given is taken as the number of days held: with 100 days the first call
  // answers 100, the vector grows to 100 and the second call fills it. The loop below is bounded
  // by the vector too, in case the second answer is larger again.
  if (count > static_cast<int>(days.size())) {
    days.resize(static_cast<size_t>(count));
    count = hooks.days(p, days.data(), count);
  }
  for (int i = 0; i < count && i < static_cast<int>(days.size()); ++i) {
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    vxh::FormatDateTimeUTC(time_text, date_text, static_cast<time_t>(days[i]));
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(date_text));
    // The day goes to the index LB_ADDSTRING returned, not to i, as a sorted list may place the
    // line elsewhere. A negative index means the line was not added.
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
  // These starting values are 1 January 1970 as std::tm counts it, with months from 0 and years
  // from 1900; the parsed values go into the tm unchanged.
  int hour = 0, minute = 0, second = 0, month = 0, mday = 1, year = 70;
  vxh::ParseDateTimeText(nullptr, text, &hour, &minute, &second, &month, &mday, &year);
  std::tm when{};
  // The hour, minute and second are not carried over, so the result is the first second of the
  // day: 2 January 1970 gives 86400.
  when.tm_year = year;
  when.tm_mon = month;
  when.tm_mday = mday;
  // Reads the fields as UTC, where mktime would shift the day by the local time zone.
  const time_t t = _mkgmtime(&when);
  // Catches the -1 of a failed conversion, dates before 1970 and dates too late for the 32 bits in
  // which days are held.
  if (t < 0 || t > 0xFFFFFFFFLL) {
    ShowInvalidDateMessage(dialog);
    return false;
  }
  *day = static_cast<uint32_t>(t);
  return true;
}

void DeleteDays(HWND dialog, uint32_t first, uint32_t second, int rule) {
  if (ReportProfile* p = SelectedProfile(dialog)) HooksOf(dialog).delete_days(p, first, second, rule);
}

void OnCommand(HWND dialog, int id) {
  // Rules that need one date pass 0 as the second.
  uint32_t first = 0, second = 0;
  switch (id) {
    case IDB_DB_DELETE_ALL:
      if (ReportProfile* p = SelectedProfile(dialog)) HooksOf(dialog).delete_all(p);
      break;
    case IDB_DB_DELETE_DAY: {
      const LRESULT at = SendDlgItemMessageA(dialog, IDC_DB_DAYS, LB_GETCURSEL, 0, 0);
      // Returning instead of breaking skips the FillDays at the end, so the list keeps its
      // selection when nothing was deleted.
      if (at == LB_ERR) return;
      DeleteDays(dialog, static_cast<uint32_t>(SendDlgItemMessageA(dialog, IDC_DB_DAYS, LB_GETITEMDATA, at, 0)), 0,
                 kDaysEqual);
      break;
    }
    case IDB_DB_DELETE_BEFORE:
      if (!DayOfField(dialog, IDE_DB_BEFORE, &first)) return;
      DeleteDays(dialog, first, 0, kDaysBefore);
      break;
    case IDB_DB_DELETE_AFTER:
      if (!DayOfField(dialog, IDE_DB_AFTER, &first)) return;
      DeleteDays(dialog, first, 0, kDaysAfter);
      break;
    case IDB_DB_DELETE_BETWEEN:
      // The second field is read only when the first is valid, so two bad dates give one message.
      if (!DayOfField(dialog, IDE_DB_FROM, &first) || !DayOfField(dialog, IDE_DB_TO, &second)) return;
      DeleteDays(dialog, first, second, kDaysBetween);
      break;
    case IDB_DB_CLOSE:
    case IDCANCEL: EndDialog(dialog, 0); return;
    default: return;
  }
  // Reached only from the deletion commands. The days are read from the engine again, so the list
  // shows what is really left.
  FillDays(dialog);
}

INT_PTR CALLBACK DBMaintDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Has to come before anything that calls HooksOf.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      // Read before PrepWindowFonts runs, to tell a font made there from the one the dialog
      // already had.
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      g_bold = vxh::PrepWindowFonts(dialog);
      if (g_bold == own) g_bold = nullptr;
      vxh::CenterWindowOnScreen(dialog);
      PostMessageA(dialog, kMsgRefresh, 0, 0);
      return TRUE;
    }
    case kMsgRefresh:
      FillProfiles(dialog);
      FillDays(dialog);
      return TRUE;
    case WM_COMMAND:
      // BN_CLICKED is 0, so the IDCANCEL that the Esc key sends passes this test too and closes
      // the dialog.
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

// Returns once the dialog is closed, so hooks only has to live for the length of this call.
// Without a template no dialog opens.
void RunDatabaseMaintenance(HWND owner, const DatabaseMaintenanceHooks& hooks) {
  if (LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_DB_MAINTENANCE))
    DialogBoxIndirectParamA(module().instance, t, owner, DBMaintDlg, reinterpret_cast<LPARAM>(&hooks));
}

}  // namespace vxlog
