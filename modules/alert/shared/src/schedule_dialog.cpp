/*
 * Runs the modal dialog that edits one scheduled report event: when it runs, how often, from which
 * memorized report and profile, and where the result goes. Control ids, texts and module-specific
 * actions come from the setup, so the code serves different report modules. RunScheduleDialog
 * hands setup and event to OnInit, which builds a state owned by the window and fills the
 * controls. OnCommand then routes each button or selection to its handler. OnSave checks the
 * entries, copies them into the event and writes its file; the dialog ends with 1 just when that
 * succeeds.
 */
#include "schedule_dialog.h"

#include <memory>
#include <string>
#include <vector>

#include "dialog_helpers.h"
#include "report_dialogs.h"
#include "report_folders.h"
#include "schedule_dates.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxrep {
namespace {

// The position in this list is the value kept in the event's Unit, so the order must not change.
// OnInit checks Unit against the count of five.
const char* const kUnits[] = {"Minute(s)", "Hour(s)", "Day(s)", "Week(s)", "Month(s)"};

// Carries two pointers through the dialog's creation parameter. It lives on the stack of
// RunScheduleDialog, and OnInit copies the pointers out.
struct Launch {
  const ScheduleDialogSetup* setup;
  SCHEDULE_EVENT* event;
};

// Setup, ids and event are borrowed and must outlive the dialog; the two lists belong to it. The
// type follows the destination combo box and decides what browsing and saving do.
struct DialogState {
  const ScheduleDialogSetup* setup;
  const ScheduleDialogIds* ids;
  SCHEDULE_EVENT* event;
  std::vector<DescribedFile> memorized;
  std::vector<DescribedFile> profiles;
  int type = 0;
  bool opening = true;  // the first selection is the event's own
  const ReportModule& Module() const { return setup->module(); }
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

void Message(HWND dialog, const DialogState* s, const char* text) {
  ShowReportMessage(s->Module(), dialog, text, MB_OK | MB_ICONEXCLAMATION);
}

std::string Text(HWND dialog, int id, int limit) {
  char text[1024] = "";
  // The count passed to Windows includes the terminating zero, hence limit + 1: a limit of 259
  // asks for 260. Larger limits are cut to the buffer.
  GetDlgItemTextA(dialog, id, text, limit + 1 < static_cast<int>(sizeof text) ? limit + 1 : sizeof text);
  return text;
}

void Bold(HWND dialog, int id) {
  SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, id))),
                      0);
}

// The combo box position is used as the index into profiles. This holds while the entries stand in
// the order OnInit added them, so the combo box must not sort. No selection gives an empty path.
std::string SelectedProfile(HWND dialog, const DialogState* s) {
  LRESULT at = SendDlgItemMessageA(dialog, s->ids->profile, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR || at >= static_cast<LRESULT>(s->profiles.size())) return {};
  return s->profiles[at].path;
}

BOOL OnInit(HWND dialog, const Launch* launch) {
  auto state = std::make_unique<DialogState>();
  DialogState* s = state.get();
  s->setup = launch->setup;
  s->ids = &launch->setup->ids;
  s->event = launch->event;
  // The window owns the state from here on, before the first early exit, so WM_NCDESTROY frees it
  // on that path too.
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  const ScheduleDialogIds& ids = *s->ids;
  const ReportModule& module = s->Module();
  ScheduleFields* f = FieldsOf(s->event);
  for (int id : ids.bold_labels) Bold(dialog, id);
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, ids.picture), VXUI_GetBitmapResource(16), VXUI_GetBitmapInstance());
  VXUI_CenterDialog(dialog);

  FillMemorizedReportChoices(module, dialog, ids.memorized, f->memorized_file, &s->memorized);
  s->profiles = s->setup->list_profiles();
  // Without a profile there is nothing to schedule. The dialog ends with 0, as on cancel, and the
  // remaining controls are left unfilled.
  if (s->profiles.empty()) {
    Message(dialog, s, s->setup->no_profiles_message);
    EndDialog(dialog, 0);
    return TRUE;
  }
  // The first profile stays selected when the event's own is not in the list. Paths are compared
  // without regard to case.
  size_t chosen = 0;
  bool found = false;
  for (size_t i = 0; i < s->profiles.size(); ++i) {
    SendDlgItemMessageA(dialog, ids.profile, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(s->profiles[i].description.c_str()));
    if (!found && lstrcmpiA(s->profiles[i].path.c_str(), f->profile_file) == 0) {
      chosen = i;
      found = true;
    }
  }
  SendDlgItemMessageA(dialog, ids.profile, CB_SETCURSEL, chosen, 0);

  char time_text[16] = "", date_text[16] = "";
  // The time is shown as local time, matching MakeLocalStartTime on saving. An event whose NextRun
  // is 0 is offered five minutes from now.
  FormatScheduleDateTime(module.year_rule, true, time_text, date_text, s->event->NextRun);
  SetDlgItemTextA(dialog, ids.time, time_text);
  SetDlgItemTextA(dialog, ids.date, date_text);
  // The same limit of 11 is used when OnSave reads both fields back.
  SendDlgItemMessageA(dialog, ids.time, EM_LIMITTEXT, 11, 0);
  SendDlgItemMessageA(dialog, ids.date, EM_LIMITTEXT, 11, 0);
  SetDlgItemInt(dialog, ids.count, static_cast<UINT>(s->event->Count), FALSE);
  for (const char* unit : kUnits)
    SendDlgItemMessageA(dialog, ids.unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
  // A unit outside 0 to 4 falls back to the first entry, minutes.
  int unit = s->event->Unit >= 0 && s->event->Unit < 5 ? s->event->Unit : 0;
  SendDlgItemMessageA(dialog, ids.unit, CB_SETCURSEL, unit, 0);
  InitReportDestination(module, dialog, ids.destination, f->save_as, &s->type);
  s->opening = false;
  return TRUE;
}

// A memorized report chosen: its destination and login become the event's.
void OnMemorizedChosen(HWND dialog, DialogState* s) {
  // While the lists are being filled, a selection must not replace the event's own destination and
  // login.
  if (s->opening) return;
  std::string path = FindFileByDescription(s->memorized, SelectedComboText(dialog, s->ids->memorized).c_str());
  if (path.empty()) return;
  ScheduleFields* f = FieldsOf(s->event);
  // The setup's function puts the report's values into the event's fields; the controls are then
  // set again from save_as, which also updates the type.
  if (!s->setup->take_memorized(path.c_str(), f)) return;
  InitReportDestination(s->Module(), dialog, s->ids->destination, f->save_as, &s->type);
}

// A new memorized report for the chosen profile, made in the module's
// report dialog.
void OnNew(HWND dialog, DialogState* s) {
  std::string made;
  if (!s->setup->new_memorized(dialog, SelectedProfile(dialog, s).c_str(), &made)) return;
  // Holds back the selection handler while the list is rebuilt around the new report. The call
  // below then takes over its destination once, with the list complete.
  s->opening = true;
  FillMemorizedReportChoices(s->Module(), dialog, s->ids->memorized, made.c_str(), &s->memorized);
  s->opening = false;
  OnMemorizedChosen(dialog, s);
}

void OnBrowse(HWND dialog, DialogState* s) {
  ScheduleFields* f = FieldsOf(s->event);
  const int destination = s->ids->destination.destination;
  if (s->type == kUrlFile) {
    std::string path = Text(dialog, destination, 259);
    if (BrowseReportFileName(s->Module(), dialog, &path)) SetDlgItemTextA(dialog, destination, path.c_str());
    return;
  }
  // Types other than file and FTP have nothing to browse for.
  if (s->type != kUrlFtp) return;
  LoginInfo login{};
  vxw::CopyBounded(login.user, f->username);
  vxw::CopyBounded(login.password, f->password);
  vxw::CopyBounded(login.url, Text(dialog, destination, 259).c_str());
  if (RunServerLoginDialog(s->Module(), dialog, &login) == 1) {
    // The login goes into the event right away because no control on this dialog holds it. The url
    // goes to the control and reaches the event in OnSave.
    vxw::CopyBounded(f->username, login.user);
    vxw::CopyBounded(f->password, login.password);
    SetDlgItemTextA(dialog, destination, login.url);
  }
  SecureZeroMemory(login.password, sizeof login.password);
}

void OnSave(HWND dialog, DialogState* s) {
  SCHEDULE_EVENT* e = s->event;
  ScheduleFields* f = FieldsOf(e);
  const ScheduleDialogIds& ids = *s->ids;
  const ReportModule& module = s->Module();
  std::string time_text = Text(dialog, ids.time, 11);
  std::string date_text = Text(dialog, ids.date, 11);
  // Each failed check returns here with the dialog still open and the entries as typed.
  if (time_text.empty() || date_text.empty()) return Message(dialog, s, "Blank date or time entered.");
  int day, month, year;
  if (!ParseScheduleDate(module.year_rule, date_text.c_str(), &day, &month, &year))
    return Message(dialog, s, "Invalid date.");
  if (!CheckScheduleTime(time_text.c_str())) return Message(dialog, s, "Invalid time.");
  int hours, minutes, seconds;
  // Relies on the check above, as the parser itself reports no errors.
  ParseScheduleTime(time_text.c_str(), &hours, &minutes, &seconds);
  time_t start = MakeLocalStartTime(day, month, year, hours, minutes, seconds);
  if (start == static_cast<time_t>(-1)) return Message(dialog, s, "Invalid date.");
  std::string url;
  // The last check comes before the first change to the event below, so a refused entry alters
  // nothing in it. This dialog has no tabs, hence the null tab and page 0.
  if (!ValidateReportDestination(module, dialog, nullptr, 0, ids.destination, s->type, &url)) return;

  // Blank or non-numeric text gives 0, since the success flag is not asked for.
  e->Count = static_cast<INT32>(GetDlgItemInt(dialog, ids.count, nullptr, FALSE));
  LRESULT unit = SendDlgItemMessageA(dialog, ids.unit, CB_GETCURSEL, 0, 0);
  e->Unit = unit == CB_ERR ? 0 : static_cast<INT32>(unit);
  e->NextRun = start;
  vxw::CopyBounded(f->save_as, url.c_str());
  std::string memorized = FindFileByDescription(s->memorized, SelectedComboText(dialog, ids.memorized).c_str());
  // With no matching report selected, the event keeps the file it had.
  if (!memorized.empty()) vxw::CopyBounded(f->memorized_file, memorized.c_str());
  vxw::CopyBounded(f->profile_file, SelectedProfile(dialog, s).c_str());
  // The event already holds the new values here. If writing fails, the dialog stays open, so the
  // user can save again or cancel.
  if (!WriteScheduleEvent(*e, f->event_file)) {
    std::string text = "The schedule data file\r\n" + std::string(f->event_file) + "\r\ncould not be written.";
    ShowReportMessage(module, dialog, text.c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  EndDialog(dialog, 1);
}

bool OnCommand(HWND dialog, DialogState* s, int id, int notification) {
  // The ids are run-time values from the setup and cannot be case labels, hence the chain of
  // comparisons. A known control counts as handled even when its notification is ignored.
  const ScheduleDialogIds& ids = *s->ids;
  if (id == ids.memorized) {
    if (notification == CBN_SELCHANGE) OnMemorizedChosen(dialog, s);
  } else if (id == ids.new_report) {
    OnNew(dialog, s);
  } else if (id == ids.destination.type_combo) {
    if (notification == CBN_SELCHANGE) OnReportDestinationType(s->Module(), dialog, ids.destination, &s->type);
  } else if (id == ids.destination.browse) {
    OnBrowse(dialog, s);
  } else if (id == IDOK) {
    OnSave(dialog, s);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, 0);
  } else if (id == ids.help) {
    s->setup->show_help(dialog, s->setup->help_topic);
  } else {
    return false;
  }
  return true;
}

INT_PTR CALLBACK ScheduleDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog, reinterpret_cast<const Launch*>(lparam));
    case WM_COMMAND:
      if (!s) return FALSE;
      return OnCommand(dialog, s, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
    case WM_DESTROY:
      // Done in WM_DESTROY because the child windows still exist then; by WM_NCDESTROY the picture
      // control is gone.
      if (s) VXUI_UnsubclassWindow(GetDlgItem(dialog, s->ids->picture));
      return FALSE;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Returns 1 when the event was saved and 0 otherwise. A chosen memorized report or an accepted
// login changes the event before saving, so after 0 the caller cannot assume it is unchanged.
INT_PTR RunScheduleDialog(HWND owner, const ScheduleDialogSetup& setup, SCHEDULE_EVENT* event) {
  HINSTANCE instance = setup.module().instance;
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(setup.template_id, instance);
  if (!tpl) return 0;
  // A local is enough, as the modal call below does not return before the dialog has ended.
  Launch launch{&setup, event};
  INT_PTR result =
      DialogBoxIndirectParamA(instance, tpl, owner, ScheduleDialogProc, reinterpret_cast<LPARAM>(&launch));
  // Windows returns -1 when the dialog cannot be created; the caller sees that as 0, like a
  // cancel.
  return result == 1 ? 1 : 0;
}

}  // namespace vxrep
