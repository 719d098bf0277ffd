// The "Schedule Report" dialog: a scheduled summary report's memorized
// report, profile, times and destination, on a copy of its fields.
#include "schedule_dialog.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "create_report.h"
#include "fixed_field.h"
#include "language.h"
#include "memorized_reports.h"
#include "module_state.h"
#include "output_names.h"
#include "quillan_time.h"
#include "schedule_ids.h"
#include "vx_dates.h"
#include "vx_login_dialog.h"
#include "vx_ui.h"
#include "vx_url_text.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// This private message lies in the WM_USER range. on_init posts it as its last step, so the
// memorized reports are filled in after WM_INITDIALOG has been handled.
constexpr UINT kFillMemorized = 5024;  // posted after opening
constexpr char kDefaultDestination[] = ".\\REPORT.HTM";
// The order is that of the combo's entries, and kExamples runs parallel to it. Both are indexed by
// entry, not by kind: e-mail is kind 3 but entry 2, so a kind goes through entry_of_kind first.
const char* const kKinds[] = {"file:///", "ftp://", "mailto:"};
const char* const kExamples[] = {"c:\\websrvr\\report.htm", "ftp.example.com/reports/report.htm", "report.htm"};

constexpr uint16_t kEventVersion = 256;

// The state of one open dialog, created in WM_INITDIALOG, reached through DWLP_USER and deleted in
// WM_DESTROY. `event` points at the caller's own edit record, and the handlers write to it as the
// user makes choices, not just on OK. Cancel undoes none of that, so the dialog's result is what
// tells the caller whether the record counts. The login stays here until on_save stores it.
struct Dialog {
  ScheduleDialogParam* param = nullptr;
  ScheduleEdit* event = nullptr;
  WORD kind = 0;  // 0 file, 1 FTP, 3 e-mail
  char user[41] = "";
  char password[41] = "";
};

// A combo without a selection reports a negative entry, which counts as a file. Entry 2 becomes
// kind 3; 0 and 1 stay as they are.
WORD kind_of_entry(LRESULT entry) { return entry == 2 ? 3 : static_cast<WORD>(entry < 0 ? 0 : entry); }
int entry_of_kind(WORD kind) { return kind == 3 ? 2 : kind; }

const ScheduleDialogHooks& hooks(const Dialog* d) { return *d->param->hooks; }
const char* description_of(const ReportProfile* p) { return identity().report_dialog->description(p); }

// The index returned is also the profile's entry in the combo, as on_init adds the profiles in
// this same order. The comparison is exact, the first of several equal descriptions wins, and -1
// means that none matches.
int find_profile(const Dialog* d, const char* description) {
  for (size_t i = 0; i < hooks(d).profile_count(); ++i)
    if (strcmp(description_of(hooks(d).profile_at(i)), description) == 0) return static_cast<int>(i);
  return -1;
}

// The chosen profile of the combo, or null.
ReportProfile* chosen_profile(HWND dialog, const Dialog* d) {
  // The entry number is used directly as a profile index, so the combo must keep the order in
  // which on_init filled it. No selection gives a negative number and so null.
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_SCHEDULE_PROFILE, CB_GETCURSEL, 0, 0);
  if (at < 0 || static_cast<size_t>(at) >= hooks(d).profile_count()) return nullptr;
  return hooks(d).profile_at(static_cast<size_t>(at));
}

// Hints of a destination kind: the Browse button reads Browse or Login (and
// is gone for e-mail), the example matches the kind, and the e-mail fields
// show only for e-mail.
void show_kind_hints(HWND dialog, WORD kind) {
  HWND browse = GetDlgItem(dialog, IDB_SCHEDULE_BROWSE);
  if (kind == 3) {
    SetWindowTextA(browse, "");
    ShowWindow(browse, SW_HIDE);
  } else {
    SetWindowTextA(browse, LoadLngString(kind == 1 ? IDS_LOGIN : IDS_BROWSE, 2));
    ShowWindow(browse, SW_SHOW);
  }
  SetDlgItemTextA(dialog, IDT_SCHEDULE_EXAMPLE, kExamples[entry_of_kind(kind)]);
  for (int id : {IDT_SCHEDULE_MAIL_LABEL, IDE_SCHEDULE_MAIL, IDT_SCHEDULE_MAIL_EXAMPLE})
    ShowWindow(GetDlgItem(dialog, id), kind == 3 ? SW_SHOW : SW_HIDE);
}

// The name and e-mail fields of a destination: e-mail destinations are split
// at the first '\' or '/' into the address and the file.
void set_destination_fields(HWND dialog, const std::string& text, WORD kind) {
  std::string name = text, address;
  if (kind == 3) {
    // For "sales/out.htm" the address is "sales" and the name "out.htm". Without a separator the
    // whole text is the address and the name is left empty.
    const size_t cut = text.find_first_of("\\/");
    address = text.substr(0, cut);
    name = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  }
  SetDlgItemTextA(dialog, IDE_SCHEDULE_NAME, name.c_str());
  SetDlgItemTextA(dialog, IDE_SCHEDULE_MAIL, address.c_str());
}

// Splits a stored destination into its kind and the text behind the prefix, then brings the combo,
// hints and fields into line. CB_SETCURSEL sends no CBN_SELCHANGE, so the hints have to be updated
// here as well as in the combo's handler.
void show_destination(HWND dialog, Dialog* d, const char* destination) {
  std::string text;
  d->kind = static_cast<WORD>(vxh::SplitUrl(&text, destination));
  SendDlgItemMessageA(dialog, IDC_SCHEDULE_KIND, CB_SETCURSEL, entry_of_kind(d->kind), 0);
  show_kind_hints(dialog, d->kind);
  set_destination_fields(dialog, text, d->kind);
}

// Fills the combo for an event that already names a report and leaves its fields alone. An event
// without one is set up from the first report in the list.
void fill_memorized(HWND dialog, Dialog* d) {
  HWND combo = GetDlgItem(dialog, IDC_SCHEDULE_MEMORIZED);
  ScheduleEdit* e = d->event;
  FillMemorizedReportList(combo, kMemorizedListCombo, kMemorizedSummary, e->Memorized);
  if (e->Memorized[0]) return;
  // A new event takes the first memorized report.
  e->Version = kEventVersion;
  e->Active = 1;
  // Just a starting value: a successful on_save replaces it with the time typed in the fields.
  e->Time = static_cast<int32_t>(time(nullptr));
  char first[256] = "";
  // CB_GETLBTEXT takes no buffer size, so the length is tested first: 255 characters and the
  // terminator just fit. An empty list gives a negative length, and `first` stays empty.
  if (SendMessageA(combo, CB_GETLBTEXTLEN, 0, 0) < static_cast<LRESULT>(sizeof first))
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  CopyField(e->Memorized, first);
  // The lookup below is given this field, so it is cleared before that call.
  e->Server[0] = '\0';
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // A destination the event already has is kept, and with an empty list there is no report to take
  // one from.
  if (e->SaveAs[0] || !first[0]) return;
  char name[41];
  CopyField(name, first);
  MemorizedReportSettings settings = {};
  if (FindMemorizedReport(kMemorizedSummary, e->Server, name, &settings, nullptr, false)) {
    CopyField(e->SaveAs, settings.SaveReportAs);
    show_destination(dialog, d, e->SaveAs);
  }
}

// Looks up the selected report and takes its settings into the event. If nothing is selected, the
// name is too long or the lookup fails, the event stays as it was.
void on_memorized_change(HWND dialog, Dialog* d) {
  HWND combo = GetDlgItem(dialog, IDC_SCHEDULE_MEMORIZED);
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char name[256] = "";
  if (at < 0 || SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof name)) return;
  SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
  ScheduleEdit* e = d->event;
  char found[41];
  CopyField(found, name);
  MemorizedReportSettings settings = {};
  if (!FindMemorizedReport(kMemorizedSummary, e->Server, found, &settings, nullptr, false)) return;
  e->Version = kEventVersion;
  e->Active = 1;
  e->Time = static_cast<int32_t>(time(nullptr));
  // The description and server come from the settings found, not from the combo's text.
  CopyField(e->Memorized, settings.Description);
  CopyField(e->Server, settings.Server);
  CopyField(e->SaveAs, settings.SaveReportAs);
  show_destination(dialog, d, e->SaveAs);
  // show_destination has just set the kind from the new destination, so this test must come after
  // it. The login goes to the dialog's state and reaches the event in on_save.
  if (d->kind != 0) {
    CopyField(d->user, settings.SaveToUserName);
    CopyField(d->password, settings.SaveToPassword);
  }
}

void on_profile_change(HWND dialog, Dialog* d) {
  ReportProfile* p = chosen_profile(dialog, d);
  if (!p) return;
  TakeScheduleProfile(d->event, p);
  // The previous owner stays when no host profile is found for the choice.
  if (PROFILE* owner = FindHostProfile(p)) d->param->owner = owner;
}

// FTP opens the login dialog and a file destination the file chooser, both starting from the name
// now in the field. E-mail has nothing to browse.
void on_browse(HWND dialog, Dialog* d) {
  char name[300] = "";
  GetDlgItemTextA(dialog, IDE_SCHEDULE_NAME, name, sizeof name);
  if (d->kind == 1) {
    vxh::LoginRecord login = {};
    login.mode = 1;
    CopyField(login.user, d->user);
    CopyField(login.password, d->password);
    // The login record holds a pointer to this buffer, which must therefore outlive the dialog
    // call; the path is read back from it afterwards.
    char path[VXUI_PATH_LEN];
    VXUI_BufCopy(path, name, sizeof path);
    login.remote_path = path;
    const INT_PTR result = vxh::RunLoginDialog(
        dialog, module().language, VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_FTP_LOGIN, module().language), &login);
    if (result == 1) {
      CopyField(d->user, login.user);
      CopyField(d->password, login.password);
    }
    // Wiped before the result is tested, so that a cancelled login passes through here too.
    SecureZeroMemory(login.password, sizeof login.password);
    if (result != 1) return;
    std::string shown;
    // The field shows the name without its prefix, since the kind combo already stands for that.
    vxh::SplitUrl(&shown, path);
    SetDlgItemTextA(dialog, IDE_SCHEDULE_NAME, shown.c_str());
    return;
  }
  if (d->kind != 0) return;
  std::string chosen;
  if (!ChooseReportFileName(dialog, name, false, false, &chosen)) return;
  chosen = ResolveRelativeReportPath(chosen, identity().reports_folder);
  CopyField(d->event->SaveAs, chosen.c_str());
  SetDlgItemTextA(dialog, IDE_SCHEDULE_NAME, chosen.c_str());
}

// New: Create Report memorizes a report for the chosen profile without
// running it; the event then takes that report.
void on_new(HWND dialog, Dialog* d) {
  const ReportProfile* p = chosen_profile(dialog, d);
  if (!p) return;
  const std::string name = hooks(d).memorize_report(dialog, p);
  if (name.empty()) return;
  // The order matters: with the name set, fill_memorized rebuilds the list and returns before its
  // set-up of a new event, and on_memorized_change then reads the rebuilt combo's selection to
  // load the settings.
  CopyField(d->event->Memorized, name.c_str());
  d->event->Server[0] = '\0';
  fill_memorized(dialog, d);
  on_memorized_change(dialog, d);
}

// The result is false in every case, so on_save can show the message, move the focus and refuse in
// a single return statement.
bool warn(HWND dialog, WORD text, WORD caption, int focus) {
  MessageBoxById(dialog, text, caption, MB_OK | MB_ICONWARNING);
  if (focus) SetFocus(GetDlgItem(dialog, focus));
  return false;
}

// Checks and stores the fields; false (having told the user) when one is
// wrong, the dialog then staying open with what was typed.
bool on_save(HWND dialog, Dialog* d) {
  // Nothing is written to the event until every check has passed, so a refused save leaves the
  // record unchanged.
  ScheduleEdit* e = d->event;
  char count[16] = "";
  GetDlgItemTextA(dialog, IDE_SCHEDULE_COUNT, count, sizeof count);
  // A blank field or one without digits reads as 0, which SavedActiveFlag takes as an event that
  // does not repeat.
  const unsigned long repeat = strtoul(count, nullptr, 10);
  const LRESULT unit = SendDlgItemMessageA(dialog, IDC_SCHEDULE_UNIT, CB_GETCURSEL, 0, 0);

  char time_text[12] = "", date_text[12] = "";
  GetDlgItemTextA(dialog, IDE_SCHEDULE_TIME, time_text, sizeof time_text);
  GetDlgItemTextA(dialog, IDE_SCHEDULE_DATE, date_text, sizeof date_text);
  // The focus goes to the blank field, or to the time when both are blank.
  if (!time_text[0] || !date_text[0])
    return warn(dialog, IDS_TIME_DATE_BLANK, IDS_TIME_DATE_BLANK_CAPTION, time_text[0] ? IDE_SCHEDULE_DATE : IDE_SCHEDULE_TIME);
  if (!vxh::IsValidDateText(date_text)) return warn(dialog, IDS_DATE_INVALID, IDS_DATE_INVALID_CAPTION, IDE_SCHEDULE_DATE);
  if (!vxh::IsValidTimeText(time_text)) return warn(dialog, IDS_TIME_INVALID, IDS_TIME_INVALID_CAPTION, IDE_SCHEDULE_TIME);
  struct tm when = {};
  vxh::ParseDateTimeText(time_text, date_text, &when.tm_hour, &when.tm_min, &when.tm_sec, &when.tm_mon, &when.tm_mday,
                         &when.tm_year);
  // In the C library's convention a negative value means that daylight saving is not known. A 0
  // would claim standard time and could move a summer time by an hour.
  when.tm_isdst = -1;

  char name[261] = "", address[129] = "";
  GetDlgItemTextA(dialog, IDE_SCHEDULE_NAME, name, sizeof name);
  GetDlgItemTextA(dialog, IDE_SCHEDULE_MAIL, address, sizeof address);
  std::string destination;
  // The result is 0 when the destination could be made, otherwise the id of the message to show,
  // which also decides the field that gets the focus.
  if (UINT missing = MakeReportDestination(d->kind, name, address, &destination))
    return warn(dialog, static_cast<WORD>(missing), 0,
                missing == IDS_MAIL_ADDRESS_MISSING ? IDE_SCHEDULE_MAIL : IDE_SCHEDULE_NAME);
  // The URL check sees the text behind the prefix the destination got.
  std::string bare, url;
  vxh::SplitUrl(&bare, destination);
  if (!vxh::MakeUrl(d->kind, bare, &url)) return warn(dialog, IDS_INVALID_URL, 0, IDE_SCHEDULE_NAME);

  // The field has 16 bits, so the count is capped rather than cut: 70000 is stored as 65535, where
  // a plain cast would give 4464.
  e->RepeatIncrement = static_cast<uint16_t>(repeat > 0xFFFF ? 0xFFFF : repeat);
  e->RepeatType = static_cast<uint16_t>(unit < 0 ? 0 : unit);
  e->Time = static_cast<int32_t>(Y2K_mktime(&when));
  CopyField(e->SaveAs, url.c_str());
  // The login is stored for FTP alone; other kinds leave the event's login fields untouched.
  if (d->kind == 1) {
    CopyField(e->SaveAsUsername, d->user);
    CopyField(e->SaveAsPassword, d->password);
  }
  return true;
}

// Fills the controls from the event. The combos get their entries before a selection is set, and
// the memorized reports follow with the posted message.
void on_init(HWND dialog, Dialog* d) {
  ScheduleEdit* e = d->event;
  SendDlgItemMessageA(dialog, IDT_SCHEDULE_MAIL_LABEL, WM_SETFONT,
                      reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(dialog)), FALSE);
  vxh::CenterWindowOnScreen(dialog);
  for (const char* kind : kKinds)
    SendDlgItemMessageA(dialog, IDC_SCHEDULE_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
  for (size_t i = 0; i < hooks(d).profile_count(); ++i)
    SendDlgItemMessageA(dialog, IDC_SCHEDULE_PROFILE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(description_of(hooks(d).profile_at(i))));
  // An event whose profile is not found keeps its stored names, and the combo stays without a
  // selection. A match refreshes the names from the profile.
  const int at = find_profile(d, e->SetDescription);
  if (at >= 0) {
    TakeScheduleProfile(e, hooks(d).profile_at(static_cast<size_t>(at)));
    SendDlgItemMessageA(dialog, IDC_SCHEDULE_PROFILE, CB_SETCURSEL, at, 0);
  }
  char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeLocal(time_text, date_text, e->Time);
  SetDlgItemTextA(dialog, IDE_SCHEDULE_TIME, time_text);
  SetDlgItemTextA(dialog, IDE_SCHEDULE_DATE, date_text);
  SetDlgItemInt(dialog, IDE_SCHEDULE_COUNT, e->RepeatIncrement, FALSE);
  // The entry number is the stored RepeatType, from 0 for minutes to 4 for months, so reordering
  // this list would change the meaning of saved events.
  for (WORD unit : {IDS_UNIT_MINUTES, IDS_UNIT_HOURS, IDS_UNIT_DAYS, IDS_UNIT_WEEKS, IDS_UNIT_MONTHS})
    SendDlgItemMessageA(dialog, IDC_SCHEDULE_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(unit, 2)));
  SendDlgItemMessageA(dialog, IDC_SCHEDULE_UNIT, CB_SETCURSEL, e->RepeatType, 0);
  // The default is only displayed; the event's own field remains empty until something is stored
  // in it.
  show_destination(dialog, d, e->SaveAs[0] ? e->SaveAs : kDefaultDestination);
  if (d->kind != 0) {
    CopyField(d->user, e->SaveAsUsername);
    CopyField(d->password, e->SaveAsPassword);
  }
  if (HWND picture = GetDlgItem(dialog, IDC_SCHEDULE_PICTURE))
    VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(16), VXUI_GetBitmapInstance());
  PostMessageA(dialog, kFillMemorized, 0, 0);
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

// Some messages, WM_MEASUREITEM among them, can arrive before WM_INITDIALOG, when DWLP_USER is
// still 0. That is why the state is tested for null and the measuring code does without it.
extern "C" INT_PTR CALLBACK SchedulerEditSummaryDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = new Dialog;
      d->param = reinterpret_cast<ScheduleDialogParam*>(lp);
      d->event = d->param->edit;
      // Stored before on_init runs, because filling the controls can send notifications back to
      // this procedure.
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
      on_init(dialog, d);
      return TRUE;
    }
    case WM_DESTROY:
      if (!d) break;
      if (HWND picture = GetDlgItem(dialog, IDC_SCHEDULE_PICTURE)) VXUI_UnsubclassWindow(picture);
      SecureZeroMemory(d->password, sizeof d->password);
      delete d;
      // Messages still arrive after WM_DESTROY; with the pointer cleared they find no state
      // instead of a deleted one.
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      break;
    case WM_MEASUREITEM:
      // A dialog procedure returns a message's result through DWLP_MSGRESULT, with TRUE to say
      // that it is set.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                        VXUI_MeasureCustomComboBox(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lp)));
      return TRUE;
    case WM_DRAWITEM:
      VXUI_DrawCustomComboBox(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_SYSCOMMAND:
      break;
    case WM_COMMAND:
      if (!d) break;
      switch (LOWORD(wp)) {
        case IDC_SCHEDULE_MEMORIZED:
          if (HIWORD(wp) == CBN_SELCHANGE) on_memorized_change(dialog, d);
          return TRUE;
        case IDC_SCHEDULE_PROFILE:
          if (HIWORD(wp) == CBN_SELCHANGE) on_profile_change(dialog, d);
          return TRUE;
        case IDC_SCHEDULE_KIND:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            // Only the kind and its hints change; the name and address typed so far stay in their
            // fields.
            d->kind = kind_of_entry(SendDlgItemMessageA(dialog, IDC_SCHEDULE_KIND, CB_GETCURSEL, 0, 0));
            show_kind_hints(dialog, d->kind);
          }
          return TRUE;
        case IDB_SCHEDULE_BROWSE:
          on_browse(dialog, d);
          return TRUE;
        case IDB_SCHEDULE_NEW:
          on_new(dialog, d);
          return TRUE;
        case IDOK:
          if (on_save(dialog, d)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, hooks(d).help_context);
          return TRUE;
      }
      break;
    default:
      if (message == kFillMemorized && d) {
        fill_memorized(dialog, d);
        return TRUE;
      }
      break;
  }
  return FALSE;
}


namespace vxlog {

// An event that does not repeat and whose time has come is stored as inactive, as it has no run
// ahead. With a repeat of 5 the same past time still gives 1.
uint16_t SavedActiveFlag(const ScheduleEdit& e) {
  return e.RepeatIncrement == 0 && e.Time <= static_cast<int32_t>(time(nullptr)) ? 0 : 1;
}

void TakeScheduleProfile(ScheduleEdit* e, const ReportProfile* p) {
  const ReportDialogHooks& h = *identity().report_dialog;
  CopyField(e->SetName, h.file_name(p));
  CopyField(e->SetExtension, h.file_extension(p));
  CopyField(e->SetDescription, h.description(p));
}

// Runs the dialog modally, so `param` and the record it points to must stay valid until it
// returns: 1 after a successful save, 2 after Cancel, and -1 when the form cannot be loaded, the
// value Windows uses for a dialog that fails to open.
INT_PTR RunScheduleDialog(HWND owner, ScheduleDialogParam* param) {
  HINSTANCE language = module().language;
  LPCDLGTEMPLATEA form = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_SCHEDULE_REPORT, language);
  if (!form) return -1;
  return DialogBoxIndirectParamA(language, form, owner, SchedulerEditSummaryDlg, reinterpret_cast<LPARAM>(param));
}

}  // namespace vxlog
