// "View Log File...": a memorized view, the view type, the order of the
// lines and the range of a profile's log, memorized under a name and
// recalled, then handed to the log-view driver. A scheduled run opens it
// hidden with the event's memorized view and presses Start itself.
#include <memory>
#include <string>

#include "create_report.h"
#include "report_run.h"
#include "language.h"
#include "log_ids.h"
#include "log_view.h"
#include "memorized_reports.h"
#include "module_state.h"
#include "settings.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Longest view name taken from the combo, without the terminator.
constexpr int kNameLength = 39;
// The order texts have consecutive string ids from IDS_VIEW_ORDER_TIME, so this count must match
// that run of ids.
constexpr int kOrderCount = 7;

// The state of the one open dialog. It is a global, so a second dialog opened meanwhile would
// overwrite the first one's state.
struct SetReportState {
  ReportRunContext* context = nullptr;
  HWND dialog = nullptr;
  AnalysisProfile* profile = nullptr;  // the working copy
  CurrentReportSettings current;
  // Set once the dialog is running or ending. It stops a second Start and makes Cancel and Close
  // do nothing during a run.
  bool started = false;
  // True when a scheduled event opened the dialog, so there is nobody to answer it.
  bool self_run = false;
  // Why a self-run failed; RunSetReportDialog hands it to its caller.
  std::string refusal;
  // Owned here and deleted in WM_DESTROY; null when the dialog uses its own font.
  HFONT bold = nullptr;
};
SetReportState g_view;

std::string MemorizedChoice() {
  char text[kNameLength + 1] = "";
  GetDlgItemTextA(g_view.dialog, IDC_SET_REPORT_MEMORIZED, text, sizeof text);
  return text;
}

void FillMemorizedCombo(const char* select) {
  FillMemorizedReportList(GetDlgItem(g_view.dialog, IDC_SET_REPORT_MEMORIZED), kMemorizedListNoneFirst,
                          kMemorizedLogView, select);
}

// The pointer is cleared after the free, since both Finish and WM_DESTROY come through here.
void FreeProfile() {
  if (g_view.profile) AnalysisProfile_Free(g_view.profile);
  g_view.profile = nullptr;
}

// A memorized view chosen in the combo; "<< None Selected >>" loads nothing.
void OnMemorizedChosen() {
  char name[kNameLength + 2];
  lstrcpynA(name, MemorizedChoice().c_str(), sizeof name);
  auto record = std::make_unique<MemorizedReportSettings>();
  // A name with no stored view leaves the controls and settings as they are.
  if (!FindMemorizedReport(kMemorizedLogView, "", name, record.get(), nullptr, false)) return;
  ApplyMemorizedSettings(g_view.dialog, *record, &g_view.current, g_view.profile);
  // The list is filled again with the description as stored, which may differ from the chosen
  // text.
  FillMemorizedCombo(record->Description);
}

void DeleteMemorized(const char* name) {
  char found[kNameLength + 2];
  lstrcpynA(found, name, sizeof found);
  std::string path;
  if (FindMemorizedReport(kMemorizedLogView, "", found, nullptr, &path, false) && !path.empty()) {
    // Declining the question keeps the file. In each case the list is rebuilt below with nothing
    // selected.
    if (ConfirmMemorizedDelete(g_view.dialog, found, kActivityLogView)) DeleteFileA(path.c_str());
  } else {
    MessageBoxA(g_view.dialog, LoadLngString(IDS_VIEW_DELETE_NONE, 0), LoadLngString(IDS_VIEW_DELETE_NONE_CAPTION, 1),
                MB_OK | MB_ICONEXCLAMATION);
  }
  FillMemorizedCombo(nullptr);
}

// The name dialog has three outcomes: IDB_MEMORIZE_DELETE removes the named view, 1 saves the
// current settings under the name, and any other answer changes nothing.
void Memorize() {
  char chosen[kNameLength + 1];
  lstrcpynA(chosen, ProposedMemorizeName(GetDlgItem(g_view.dialog, IDC_SET_REPORT_MEMORIZED)).c_str(), sizeof chosen);
  MemorizeNameParam param = {g_view.dialog, IDC_SET_REPORT_MEMORIZED, chosen};
  const INT_PTR answer = DialogBoxIndirectParamA(module().instance, GetDialogTemplate(IDD_MEMORIZE_NAME), g_view.dialog,
                                                 GetMemorizeNameDlg, reinterpret_cast<LPARAM>(&param));
  if (answer == IDB_MEMORIZE_DELETE) {
    DeleteMemorized(chosen);
    return;
  }
  if (answer != 1) return;
  auto record = std::make_unique<MemorizedReportSettings>();
  // The settings are collected before a file is chosen, so a refusal here leaves the stored view
  // untouched.
  if (!CollectMemorizedSettings(g_view.dialog, record.get(), g_view.current, g_view.profile, chosen, false)) return;
  char found[kNameLength + 2];
  lstrcpynA(found, chosen, sizeof found);
  std::string path;
  // A known name writes over its own file; only a new name gets a new file, so one name does not
  // end up with two.
  if (!FindMemorizedReport(kMemorizedLogView, "", found, nullptr, &path, false) || path.empty())
    path = MakeNewMemorizedFileName(kMemorizedLogView);
  if (!WriteMemorizedReport(path.c_str(), *record)) {
    MessageBoxA(g_view.dialog, ("The memorized view could not be written to " + path + ".").c_str(), kMessageCaption,
                MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  FillMemorizedCombo(record->Description);
}

int RangeChoice() {
  const LRESULT at = SendDlgItemMessageA(g_view.dialog, IDC_RANGE_COMBO, CB_GETCURSEL, 0, 0);
  // With no selection CB_GETCURSEL gives -1, which counts as the first range, 0.
  return at < 0 ? 0 : static_cast<int>(at);
}

// The dialog's result is 1 for a cancel, 0 for a failed self-run, and otherwise what RunLogView
// returned.
void Finish(INT_PTR result) {
  FreeProfile();
  EndDialog(g_view.dialog, result);
}

// Checks the network first, then locks the controls and runs the view inside this call; the dialog
// closes when RunLogView returns. In an interactive run a failed check leaves the dialog open for
// another try.
void OnStart() {
  SetReportState& s = g_view;
  if (s.started) return;
  bool network = false;
  {
    // The inner block ends the message scope before a refusal is recorded and the dialog closed.
    // Only a self-run passes its context; an interactive one passes null.
    RunMessagesScope messages(s.self_run ? s.context : nullptr);
    network = CheckWinsockForProfile(s.dialog, s.profile) == 1;
  }
  if (!network) {
    // A hidden self-run has nobody to change the profile: it ends failed.
    if (s.self_run) {
      s.refusal = "The log source needs the network, which is not available.";
      s.started = true;
      Finish(0);
    }
    return;
  }
  s.started = true;
  // Only a view started by the user is remembered as the last one; a scheduled run must not change
  // that choice.
  if (!s.context->event) SetLastView(MemorizedChoice().c_str());
  // The controls are locked for the length of the run, so the profile and range cannot change
  // under it.
  for (int id : {IDC_SET_REPORT_MEMORIZED, IDC_SET_REPORT_VIEW_TYPE, IDC_SET_REPORT_ORDER, IDC_RANGE_COMBO,
                 IDE_RANGE_START_TIME, IDE_RANGE_START_DATE, IDE_RANGE_END_TIME, IDE_RANGE_END_DATE, IDOK, IDCANCEL,
                 IDB_SET_REPORT_MEMORIZE, IDB_HELP})
    EnableWindow(GetDlgItem(s.dialog, id), FALSE);
  const int result = RunLogView(s.dialog, s.profile, static_cast<WORD>(RangeChoice()), s.context);
  Finish(result);
}

// Fills the controls first, recalls the last used view next and applies the event's view last, so
// that a scheduled view has the final word. AnalysisProfile_New may fail, hence the null tests on
// the profile.
void OnInit(HWND dialog, ReportRunContext* context) {
  SetReportState& s = g_view;
  s.dialog = dialog;
  s.context = context;
  s.started = false;
  s.profile = AnalysisProfile_New();
  if (s.profile && context->profile) AnalysisProfile_CopyNonRuntime(s.profile, context->profile);
  if (s.profile) LogFastRefresh(s.profile, 0, 0, nullptr);
  HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  s.bold = vxh::PrepWindowFonts(dialog);
  // WM_DESTROY deletes s.bold, so a font that the dialog merely uses must not stay in it.
  if (s.bold == own) s.bold = nullptr;  // no bold copy was made
  if (s.bold) vxh::SwitchFontToBold(dialog, IDC_SET_REPORT_NAME_GROUP, s.bold);

  FillMemorizedCombo(nullptr);
  HWND type = GetDlgItem(dialog, IDC_SET_REPORT_VIEW_TYPE);
  for (WORD id : {IDS_VIEW_TYPE_STANDARD, IDS_VIEW_TYPE_DETAILED})
    SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(id, 4)));
  SendMessageA(type, CB_SETCURSEL, 0, 0);
  FillViewOrderCombo(dialog);
  RangePage_FillRangeCombo(dialog, context);
  RangePage_ClearCustomDates(dialog);
  if (s.profile) RangePage_Refresh(dialog, s.profile);
  vxh::CenterDialog(dialog);

  char last[40] = "";
  GetLastView(last);
  // The last view may have been deleted since, so it is recalled only if the list still holds it.
  // The start index of -1 searches the list from the top.
  if (last[0] && SendDlgItemMessageA(dialog, IDC_SET_REPORT_MEMORIZED, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(last)) != CB_ERR) {
    FillMemorizedCombo(last);
    OnMemorizedChosen();
  }
  if (LogScheduleEvent* event = context->event) {
    s.self_run = true;
    char name[kNameLength + 2];
    lstrcpynA(name, event->Memorized, sizeof name);
    auto record = std::make_unique<MemorizedReportSettings>();
    if (name[0]) {
      // A view that no longer exists fails the run: another view would
      // pass for the one asked.
      if (!FindMemorizedReport(kMemorizedLogView, event->Server, name, record.get(), nullptr, false)) {
        s.refusal = MissingMemorizedText(name);
        s.started = true;
        // The dialog ends during its own initialisation: Start is not posted, and the refusal text
        // tells the caller why.
        Finish(0);
        return;
      }
      ApplyMemorizedSettings(dialog, *record, &s.current, s.profile);
    }
    ShowWindow(dialog, SW_HIDE);
    // Posted rather than sent, so that WM_INITDIALOG is finished before OnStart runs and perhaps
    // closes the dialog.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_SET_REPORT_PICTURE), VXUI_GetBitmapResource(20),
                           VXUI_GetBitmapInstance());
}

}  // namespace

// Works on any window with an IDC_SET_REPORT_ORDER combo. The list is emptied first, so a second
// call does not double the entries.
void FillViewOrderCombo(HWND window) {
  HWND combo = GetDlgItem(window, IDC_SET_REPORT_ORDER);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int k = 0; k < kOrderCount; ++k)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(static_cast<WORD>(IDS_VIEW_ORDER_TIME + k), 4)));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

INT_PTR RunSetReportDialog(HWND owner, ReportRunContext* context, std::string* refusal) {
  g_view = SetReportState();
  LPCDLGTEMPLATEA dialog_template = GetDialogTemplate(IDD_SET_REPORT);
  INT_PTR result = 0;
  if (dialog_template)
    result = DialogBoxIndirectParamA(module().instance, dialog_template, owner, SetReportDlg,
                                     reinterpret_cast<LPARAM>(context));
  // DialogBoxIndirectParamA gives -1 when the dialog cannot be made; that becomes 0, the same
  // failure as a missing template.
  if (result < 0) result = 0;
  // The refusal must be copied out before the reset on the next line clears it.
  if (refusal) *refusal = g_view.refusal;
  g_view = SetReportState();
  return result;
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR CALLBACK SetReportDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<ReportRunContext*>(lparam));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == IDC_SET_REPORT_MEMORIZED && code == CBN_SELCHANGE) {
        OnMemorizedChosen();
      } else if (id == IDC_RANGE_COMBO && code == CBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessageA(dialog, IDC_RANGE_COMBO, CB_GETCURSEL, 0, 0);
        // The fields follow the chosen range; no selection counts as range 0, as in RangeChoice.
        if (g_view.profile) RefreshRangeFields(dialog, static_cast<WORD>(at < 0 ? 0 : at), g_view.profile);
      } else if (id == IDOK && code == BN_CLICKED) {
        OnStart();
      } else if (id == IDCANCEL && !g_view.started) {
        // The flag is set before closing, so a Start still waiting in the queue finds it and
        // returns.
        g_view.started = true;
        Finish(1);
      } else if (id == IDB_SET_REPORT_MEMORIZE && code == BN_CLICKED) {
        Memorize();
      } else if (id == IDB_HELP && code == BN_CLICKED) {
        WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4115);
      }
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command for itself, so they are masked off before
      // the comparison.
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        if (!g_view.started) {
          g_view.started = true;
          Finish(1);
        }
        // Close is swallowed even during a run, where it must not end the dialog under RunLogView.
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (g_view.bold) DeleteObject(g_view.bold);
      g_view.bold = nullptr;
      // Frees the working copy if the window goes away without passing through Finish; after
      // Finish it does nothing.
      FreeProfile();
      break;
  }
  return FALSE;
}
