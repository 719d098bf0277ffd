// "Schedule Report": the alert profile the report is about, the memorized
// report whose settings the run uses, the start time with its repeat
// period, and the report's destination. Save writes the event to its file.
#include <memory>
#include <string>
#include <vector>

#include "alert_reports_res.h"
#include "described_files.h"
#include "dialog_helpers.h"
#include "report_dialog.h"
#include "report_dialogs.h"
#include "report_folders.h"
#include "schedule_dates.h"
#include "schedule_file.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

const vxrep::DestinationControls kControls = {IDC_ASCHED_TYPE,    IDE_ASCHED_DESTINATION, IDE_ASCHED_MAIL,
                                              IDT_ASCHED_EXAMPLE, IDB_ASCHED_BROWSE,      IDT_ASCHED_MAIL_LABEL,
                                              IDT_ASCHED_MAIL_NOTE};
constexpr DWORD kScheduleHelpTopic = 8065;
const char* const kUnits[] = {"Minute(s)", "Hour(s)", "Day(s)", "Week(s)", "Month(s)"};

struct DialogState {
  SCHEDULE_EVENT* event;
  std::vector<vxrep::DescribedFile> memorized;
  std::vector<vxrep::DescribedFile> profiles;
  int type = 0;
  bool opening = true;  // the first selection is the event's own
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

const vxrep::ReportModule& Module() { return AlertReportModule(); }

void Message(HWND dialog, const char* text) {
  vxrep::ShowReportMessage(Module(), dialog, text, MB_OK | MB_ICONEXCLAMATION);
}

std::string Text(HWND dialog, int id, int limit) {
  char text[1024] = "";
  GetDlgItemTextA(dialog, id, text, limit + 1 < static_cast<int>(sizeof text) ? limit + 1 : sizeof text);
  return text;
}

void Bold(HWND dialog, int id) {
  SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, id))),
                      0);
}

std::string SelectedProfile(HWND dialog, DialogState* s) {
  LRESULT at = SendDlgItemMessageA(dialog, IDC_ASCHED_PROFILE, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR || at >= static_cast<LRESULT>(s->profiles.size())) return {};
  return s->profiles[at].path;
}

BOOL OnInit(HWND dialog, SCHEDULE_EVENT* event) {
  auto state = std::make_unique<DialogState>();
  DialogState* s = state.get();
  s->event = event;
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  vxrep::ScheduleFields* f = vxrep::FieldsOf(event);
  for (int id : {IDT_ASCHED_MAIL_LABEL, IDT_ASCHED_PROFILE_LABEL, IDT_ASCHED_MEMORIZED_LABEL, IDT_ASCHED_START_LABEL,
                 IDT_ASCHED_REPEAT_LABEL})
    Bold(dialog, id);
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_ASCHED_PICTURE), VXUI_GetBitmapResource(16),
                           VXUI_GetBitmapInstance());
  VXUI_CenterDialog(dialog);

  vxrep::FillMemorizedReportChoices(Module(), dialog, IDC_ASCHED_MEMORIZED, f->memorized_file, &s->memorized);
  s->profiles = ListAlertProfileFiles();
  if (s->profiles.empty()) {
    Message(dialog, "No alert cartridge profile files found.");
    EndDialog(dialog, 0);
    return TRUE;
  }
  size_t chosen = 0;
  bool found = false;
  for (size_t i = 0; i < s->profiles.size(); ++i) {
    SendDlgItemMessageA(dialog, IDC_ASCHED_PROFILE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(s->profiles[i].description.c_str()));
    if (!found && lstrcmpiA(s->profiles[i].path.c_str(), f->profile_file) == 0) {
      chosen = i;
      found = true;
    }
  }
  SendDlgItemMessageA(dialog, IDC_ASCHED_PROFILE, CB_SETCURSEL, chosen, 0);

  char time_text[16] = "", date_text[16] = "";
  vxrep::FormatScheduleDateTime(Module().year_rule, true, time_text, date_text, event->NextRun);
  SetDlgItemTextA(dialog, IDE_ASCHED_TIME, time_text);
  SetDlgItemTextA(dialog, IDE_ASCHED_DATE, date_text);
  SendDlgItemMessageA(dialog, IDE_ASCHED_TIME, EM_LIMITTEXT, 11, 0);
  SendDlgItemMessageA(dialog, IDE_ASCHED_DATE, EM_LIMITTEXT, 11, 0);
  SetDlgItemInt(dialog, IDE_ASCHED_COUNT, static_cast<UINT>(event->Count), FALSE);
  for (const char* unit : kUnits)
    SendDlgItemMessageA(dialog, IDC_ASCHED_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
  int unit = event->Unit >= 0 && event->Unit < 5 ? event->Unit : 0;
  SendDlgItemMessageA(dialog, IDC_ASCHED_UNIT, CB_SETCURSEL, unit, 0);
  vxrep::InitReportDestination(Module(), dialog, kControls, f->save_as, &s->type);
  s->opening = false;
  return TRUE;
}

// A memorized report chosen: its destination and login become the event's.
void OnMemorizedChosen(HWND dialog, DialogState* s) {
  if (s->opening) return;
  std::string text = vxrep::SelectedComboText(dialog, IDC_ASCHED_MEMORIZED);
  std::string path = vxrep::FindFileByDescription(s->memorized, text.c_str());
  if (path.empty()) return;
  AlertReportSettings report;
  if (!ReadAlertMemorizedReport(&report, path.c_str())) return;
  vxrep::ScheduleFields* f = vxrep::FieldsOf(s->event);
  vxw::CopyBounded(f->save_as, report.destination);
  vxw::CopyBounded(f->username, report.user);
  vxw::CopyBounded(f->password, report.password);
  vxw::CopyBounded(f->memorized_file, report.file_path);
  vxrep::InitReportDestination(Module(), dialog, kControls, f->save_as, &s->type);
  SecureZeroMemory(report.password, sizeof report.password);
}

// A new memorized report for the event's profile, made in dialog 125.
void OnNew(HWND dialog, DialogState* s) {
  AlertReportSettings settings{};
  AlertReportRequest request;
  request.settings = &settings;
  request.quiet = true;
  if (RunAlertReportDialog(dialog, &request, true) != 1) return;
  s->opening = true;
  vxrep::FillMemorizedReportChoices(Module(), dialog, IDC_ASCHED_MEMORIZED, settings.file_path, &s->memorized);
  s->opening = false;
  OnMemorizedChosen(dialog, s);
  SecureZeroMemory(settings.password, sizeof settings.password);
}

void OnBrowse(HWND dialog, DialogState* s) {
  vxrep::ScheduleFields* f = vxrep::FieldsOf(s->event);
  if (s->type == vxrep::kUrlFile) {
    std::string path = Text(dialog, IDE_ASCHED_DESTINATION, 259);
    if (vxrep::BrowseReportFileName(Module(), dialog, &path))
      SetDlgItemTextA(dialog, IDE_ASCHED_DESTINATION, path.c_str());
    return;
  }
  if (s->type != vxrep::kUrlFtp) return;
  vxrep::LoginInfo login{};
  vxw::CopyBounded(login.user, f->username);
  vxw::CopyBounded(login.password, f->password);
  vxw::CopyBounded(login.url, Text(dialog, IDE_ASCHED_DESTINATION, 259).c_str());
  if (vxrep::RunServerLoginDialog(Module(), dialog, &login) == 1) {
    vxw::CopyBounded(f->username, login.user);
    vxw::CopyBounded(f->password, login.password);
    SetDlgItemTextA(dialog, IDE_ASCHED_DESTINATION, login.url);
  }
  SecureZeroMemory(login.password, sizeof login.password);
}

void OnSave(HWND dialog, DialogState* s) {
  SCHEDULE_EVENT* e = s->event;
  vxrep::ScheduleFields* f = vxrep::FieldsOf(e);
  const vxrep::YearRule rule = Module().year_rule;
  std::string time_text = Text(dialog, IDE_ASCHED_TIME, 11);
  std::string date_text = Text(dialog, IDE_ASCHED_DATE, 11);
  if (time_text.empty() || date_text.empty()) return Message(dialog, "Blank date or time entered.");
  int day, month, year;
  if (!vxrep::ParseScheduleDate(rule, date_text.c_str(), &day, &month, &year)) return Message(dialog, "Invalid date.");
  if (!vxrep::CheckScheduleTime(time_text.c_str())) return Message(dialog, "Invalid time.");
  int hours, minutes, seconds;
  vxrep::ParseScheduleTime(time_text.c_str(), &hours, &minutes, &seconds);
  time_t start = vxrep::MakeLocalStartTime(day, month, year, hours, minutes, seconds);
  if (start == static_cast<time_t>(-1)) return Message(dialog, "Invalid date.");
  std::string url;
  if (!vxrep::ValidateReportDestination(Module(), dialog, nullptr, 0, kControls, s->type, &url)) return;

  e->Count = static_cast<INT32>(GetDlgItemInt(dialog, IDE_ASCHED_COUNT, nullptr, FALSE));
  LRESULT unit = SendDlgItemMessageA(dialog, IDC_ASCHED_UNIT, CB_GETCURSEL, 0, 0);
  e->Unit = unit == CB_ERR ? 0 : static_cast<INT32>(unit);
  e->NextRun = start;
  vxw::CopyBounded(f->save_as, url.c_str());
  std::string memorized =
      vxrep::FindFileByDescription(s->memorized, vxrep::SelectedComboText(dialog, IDC_ASCHED_MEMORIZED).c_str());
  if (!memorized.empty()) vxw::CopyBounded(f->memorized_file, memorized.c_str());
  vxw::CopyBounded(f->profile_file, SelectedProfile(dialog, s).c_str());
  if (!vxrep::WriteScheduleEvent(*e, f->event_file)) {
    std::string text = "The schedule data file\r\n" + std::string(f->event_file) + "\r\ncould not be written.";
    vxrep::ShowReportMessage(Module(), dialog, text.c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  EndDialog(dialog, 1);
}

INT_PTR CALLBACK ScheduleEventDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog, reinterpret_cast<SCHEDULE_EVENT*>(lparam));
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_ASCHED_MEMORIZED:
          if (HIWORD(wparam) == CBN_SELCHANGE) OnMemorizedChosen(dialog, s);
          return TRUE;
        case IDB_ASCHED_NEW:
          OnNew(dialog, s);
          return TRUE;
        case IDC_ASCHED_TYPE:
          if (HIWORD(wparam) == CBN_SELCHANGE) vxrep::OnReportDestinationType(Module(), dialog, kControls, &s->type);
          return TRUE;
        case IDB_ASCHED_BROWSE:
          OnBrowse(dialog, s);
          return TRUE;
        case IDOK:
          OnSave(dialog, s);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDB_ASCHED_HELP:
          ShowReportHelp(dialog, kScheduleHelpTopic);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      VXUI_UnsubclassWindow(GetDlgItem(dialog, IDC_ASCHED_PICTURE));
      return FALSE;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

std::vector<vxrep::DescribedFile> ListAlertProfileFiles() {
  return vxrep::ListDescribedFiles(vxrep::DataFolder(Module()), "*.AMP", "Profile", "Description",
                                   "No profile description found");
}

INT_PTR RunAlertScheduleDialog(HWND owner, SCHEDULE_EVENT* event) {
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_ALERT_SCHEDULE, Module().instance);
  if (!tpl) return 0;
  INT_PTR result =
      DialogBoxIndirectParamA(Module().instance, tpl, owner, ScheduleEventDlg, reinterpret_cast<LPARAM>(event));
  return result == 1 ? 1 : 0;
}

}  // namespace vxalrt::report
