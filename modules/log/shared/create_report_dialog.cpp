// The Create Report dialog: its pages in a tab control, the memorized
// reports (choose, memorize, delete), Start into the report driver, and
// the hidden self-run of scheduled, real-time and remote reports.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "content_page.h"
#include "create_ids.h"
#include "create_report_state.h"
#include "language.h"
#include "module_state.h"
#include "output_names.h"
#include "quillan.h"
#include "report_loop.h"
#include "settings.h"
#include "vx_keys_timers.h"
#include "vx_ui.h"
#include "vx_url_text.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Shared with the pages through create_state(). RunCreateReportDialog replaces it with a fresh one
// before and after each run, so nothing chosen in one run reaches the next.
CreateReportState g_state;

// The dialog of a run by itself: a hidden window without controls. It owns
// the progress dialog and keeps its owner disabled while the run lasts, as
// the shown dialog does; its controls would only be made to be destroyed.
alignas(4) const WORD kSelfRunDialog[] = {
    LOWORD(WS_POPUP), HIWORD(WS_POPUP),  // style
    0, 0,                                // extended style
    0,                                   // no controls
    0, 0, 0, 0,                          // x, y, cx, cy
    0, 0, 0};                            // no menu, the dialog class, no title

// A row's index is the page number used for g_state.pages, for the tab items' lParam and for the
// control table in ShowPage, so the rows have to stay in the order of the kPage constants.
struct PageRow {
  DLGPROC proc;
  WORD template_id;
  WORD label;
};
const PageRow kPages[kPageCount] = {
    {RangePageProc, IDD_RANGE_PAGE, IDS_TAB_RANGE},
    {DocTypePageProc, IDD_FORMAT_PAGE, IDS_TAB_FORMAT},
    {SaveToPageProc, IDD_SAVE_TO_PAGE, IDS_TAB_SAVE_TO},
    {StylePageProc, IDD_STYLE_PAGE, IDS_TAB_STYLE},
    {ContentPageProc, IDD_CONTENT_PAGE, IDS_TAB_CONTENT},
};

// Memorize shows this as a warning and goes on; the Start text below comes with a refusal of the
// run.
constexpr char kMailInvalidMemorize[] =
    "Your eMail settings are invalid.  Please use the Options dialog to set them before creating a report.\n"
    "Press OK to continue memorizing the report.";
constexpr char kMailInvalidStart[] =
    "The report can not complete due to invalid e-mail settings.\n"
    "Please use the Options dialog to set them before creating a report.";

// In this mode the Save As / Mail To page is never made, no destination is checked or stored, and
// Start writes a memorized report instead of running one.
bool MemorizeOnly() { return g_state.param && (g_state.param->flags & kCreateMemorizeOnly); }

// `size` counts the terminator: a size of 40 gives at most 39 characters. An empty or absent
// control gives an empty string.
std::string Text(HWND window, int id, int size = 261) {
  std::string text(static_cast<size_t>(size), '\0');
  const int n = GetDlgItemTextA(window, id, &text[0], size);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// A memorized report's name as stored, with its terminator.
constexpr int kMemorizedNameSize = sizeof(MemorizedReportSettings::Description);

std::string MemorizedChoice() { return Text(g_state.dialog, IDC_CREATE_MEMORIZED, 40); }

// Without the Save As / Mail To page the answer comes from the kept destination kind in a
// self-run, and is false in memorize-only mode, where there is no destination. With the page, the
// combo's text decides, whatever its case.
bool MailChosen() {
  HWND page = CreateReportPage(kPageSaveTo);
  if (!page) return KeptPages() && g_state.current.kind == kDestMail;
  return _strnicmp(Text(page, IDC_SAVE_TO_KIND).c_str(), "mailto", 6) == 0;
}

bool MailOptionsValid() { return VXUI_IsMailOptionsValid() != 0; }

// Hides the page shown before, shows page `index` and rebuilds the tab order for it. An index of
// -1, or a page that could not be created, leaves no page showing and the tab order as it was.
void ShowPage(int index) {
  if (g_state.shown >= 0 && g_state.pages[g_state.shown]) ShowWindow(g_state.pages[g_state.shown], SW_HIDE);
  g_state.shown = index;
  HWND page = index >= 0 ? g_state.pages[index] : nullptr;
  if (!page) return;
  ShowWindow(page, SW_SHOW);
  g_state.help_context = 4036;
  // Rows are padded with zeros, which the loop below skips. The range page has five fields and a
  // row holds four, so its end date is added after the loop. That page gives the longest order, 1
  // + 4 + 1 + 2 = 8 of the 10 places; a longer row needs this recounted.
  static const int kControls[kPageCount][4] = {
      {IDC_RANGE_COMBO, IDE_RANGE_START_TIME, IDE_RANGE_START_DATE, IDE_RANGE_END_TIME},
      {IDC_FORMAT_TYPE},
      {IDC_SAVE_TO_KIND, IDE_SAVE_TO_NAME, IDB_SAVE_TO_BROWSE, IDE_SAVE_TO_MAIL},
      {IDC_STYLE_LANGUAGE, IDC_STYLE_STYLE, IDE_STYLE_TITLE},
      {IDC_CONTENT_LIST, IDC_CONTENT_GRAPH, IDE_CONTENT_ELEMENTS, IDE_CONTENT_SUB}};
  HWND order[10];
  int count = 0;
  order[count++] = GetDlgItem(g_state.dialog, IDC_CREATE_TABS);
  for (int id : kControls[index])
    if (id) order[count++] = GetDlgItem(page, id);
  if (index == kPageRange) order[count++] = GetDlgItem(page, IDE_RANGE_END_DATE);
  order[count++] = GetDlgItem(g_state.dialog, IDB_CREATE_MEMORIZE);
  order[count++] = GetDlgItem(g_state.dialog, IDB_CREATE_DELETE);
  vxh::SetTabOrderList(count, order);
}

// The pages in table order inside the tab control's display area.
void CreatePages() {
  HWND tabs = GetDlgItem(g_state.dialog, IDC_CREATE_TABS);
  RECT area;
  GetClientRect(tabs, &area);
  int tab = 0;
  for (int k = 0; k < kPageCount; ++k) {
    // The page number goes into lParam because it differs from the tab's position once a page is
    // left out: in memorize-only mode the third tab, position 2, is the Style page, row 3 of the
    // table.
    if (k == kPageSaveTo && MemorizeOnly()) continue;
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = LoadLngString(kPages[k].label, 4);
    item.lParam = k;
    SendMessageA(tabs, TCM_INSERTITEMA, tab++, reinterpret_cast<LPARAM>(&item));
  }
  // The tabs have to be inserted before this, since the display area is what remains beside the
  // row of tabs. The result is in the tab control's coordinates and is mapped to the dialog's,
  // because the dialog is the parent of the pages.
  TabCtrl_AdjustRect(tabs, FALSE, &area);
  MapWindowPoints(tabs, g_state.dialog, reinterpret_cast<POINT*>(&area), 2);
  for (int k = 0; k < kPageCount; ++k) {
    if (k == kPageSaveTo && MemorizeOnly()) continue;
    // A page whose template or window cannot be made stays null in g_state.pages while its tab
    // remains, which is why users of CreateReportPage test the result.
    LPCDLGTEMPLATEA page_template = GetDialogTemplate(kPages[k].template_id);
    if (!page_template) continue;
    HWND page = CreateDialogIndirectParamA(module().instance, page_template, g_state.dialog, kPages[k].proc,
                                           reinterpret_cast<LPARAM>(g_state.param->context));
    if (!page) continue;
    g_state.pages[k] = page;
    SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_HIDEWINDOW);
  }
}

// Turns a tab position into a page number through the item's lParam; -1 when there is no such tab,
// which ShowPage takes as no page.
int TabPage(int tab) {
  TCITEMA item = {};
  item.mask = TCIF_PARAM;
  if (!SendDlgItemMessageA(g_state.dialog, IDC_CREATE_TABS, TCM_GETITEMA, tab, reinterpret_cast<LPARAM>(&item))) return -1;
  return static_cast<int>(item.lParam);
}

void FillMemorizedCombo(const char* select) {
  FillMemorizedReportList(GetDlgItem(g_state.dialog, IDC_CREATE_MEMORIZED), kMemorizedListNoneFirst, kMemorizedSummary,
                          select);
}

// Used for a record chosen in the combo and for a self-run's record. The user name and password
// are not part of this step; callers that need them copy them from the record afterwards.
void ApplyRecord(const MemorizedReportSettings& record) {
  ApplyMemorizedSettings(g_state.dialog, record, &g_state.current, g_state.profile);
}

// A memorized report chosen in the combo.
void OnMemorizedChosen() {
  char name[41];
  lstrcpynA(name, MemorizedChoice().c_str(), sizeof name);
  auto record = std::make_unique<MemorizedReportSettings>();
  // When no report has the chosen name, as for the entry that stands for none, the pages and
  // settings keep what they have.
  if (!FindMemorizedReport(kMemorizedSummary, "", name, record.get(), nullptr, false)) return;
  ApplyRecord(*record);
  SelectFormatByFileName(record->SaveReportAs);
  g_state.current.user = record->SaveToUserName;
  g_state.current.password = record->SaveToPassword;
  char fallback[30];
  GetReportLanguage(fallback);
  // A record without a language gets the default report language, so the one of a previously
  // chosen record does not linger.
  StylePage_SelectLanguage(record->ReportLanguage[0] ? record->ReportLanguage : fallback);
  // The password now lives only in g_state.current, which OnDestroy wipes; the record's buffer is
  // cleared before it goes back to the heap.
  SecureZeroMemory(record->SaveToPassword, sizeof record->SaveToPassword);
}

// Asks for a name with "Memorize Report...": true with the name.
bool AskMemorizeName(std::string* name) {
  char chosen[40];
  lstrcpynA(chosen, ProposedMemorizeName(GetDlgItem(g_state.dialog, IDC_CREATE_MEMORIZED)).c_str(), sizeof chosen);
  // The parameter points at `chosen`, which carries the proposed name in and the user's name out,
  // so the buffer has to live until the modal call returns.
  MemorizeNameParam param = {g_state.dialog, IDC_CREATE_MEMORIZED, chosen};
  const INT_PTR answer = DialogBoxIndirectParamA(module().instance, GetDialogTemplate(IDD_MEMORIZE_NAME), g_state.dialog,
                                                 GetMemorizeNameDlg, reinterpret_cast<LPARAM>(&param));
  if (answer != 1) return false;
  *name = chosen;
  return true;
}

// Memorize: true when a memorized report was written.
bool Memorize() {
  // Only a warning: the report is still memorized, since the mail options matter when it runs.
  if (MailChosen() && !MailOptionsValid())
    MessageBoxA(g_state.dialog, kMailInvalidMemorize, kMessageCaption, MB_OK | MB_ICONWARNING);
  // Sent as if the type had just been picked, so the Format page's handler has finished before the
  // destination is read below.
  if (HWND format = CreateReportPage(kPageFormat))
    SendMessageA(format, WM_COMMAND, MAKEWPARAM(IDC_FORMAT_TYPE, CBN_SELCHANGE), 0);
  std::string name;
  if (MemorizeOnly()) {
    // Cut to what is stored, as the memorize dialog does.
    name = Text(g_state.dialog, IDE_CREATE_MEMORIZED_NAME, kMemorizedNameSize);
    if (name.empty()) {
      MessageBoxA(g_state.dialog, LoadLngString(IDS_MEMORIZE_NAME_MISSING, 0), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(g_state.dialog, IDE_CREATE_MEMORIZED_NAME));
      return false;
    }
    if (!MemorizedNameUsable(g_state.dialog, name.c_str())) {
      SetFocus(GetDlgItem(g_state.dialog, IDE_CREATE_MEMORIZED_NAME));
      return false;
    }
    // A new memorized report never replaces another of the same name.
    char probe[41];
    lstrcpynA(probe, name.c_str(), sizeof probe);
    std::string in_use;
    // Only memorize-only mode refuses a name in use. In the normal mode the name passes, and the
    // write below goes to the file of the existing report.
    if (FindMemorizedReport(kMemorizedSummary, "", probe, nullptr, &in_use, false)) {
      MessageBoxA(g_state.dialog, LoadLngString(IDS_MEMORIZE_NAME_IN_USE, 0), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(g_state.dialog, IDE_CREATE_MEMORIZED_NAME));
      return false;
    }
  } else if (!AskMemorizeName(&name)) {
    return false;
  }
  const bool with_destination = !MemorizeOnly();
  // The destination is split and put together again purely as a check that it makes a valid URL of
  // the chosen kind; `url` is not used further. A failure leaves the dialog open with the focus on
  // the name field.
  if (with_destination) {
    std::string destination, url;
    if (!ReadReportDestination(CreateReportPage(kPageSaveTo), g_state.current.kind, &destination)) return false;
    std::string rest;
    vxh::SplitUrl(&rest, destination);
    if (!vxh::MakeUrl(g_state.current.kind, rest, &url)) {
      MessageBoxA(g_state.dialog, LoadLngString(IDS_INVALID_URL, 0), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(CreateReportPage(kPageSaveTo), IDE_SAVE_TO_NAME));
      return false;
    }
  }
  auto record = std::make_unique<MemorizedReportSettings>();
  if (!CollectMemorizedSettings(g_state.dialog, record.get(), g_state.current, g_state.profile, name.c_str(),
                                with_destination))
    return false;
  lstrcpynA(record->ReportLanguage, g_state.current.language.c_str(), sizeof record->ReportLanguage);
  char found_name[41];
  lstrcpynA(found_name, name.c_str(), sizeof found_name);
  std::string path;
  auto existing = std::make_unique<MemorizedReportSettings>();
  // A report of this name keeps its file, so memorizing under the same name overwrites it;
  // otherwise a new file name is made. The existing record is read only to find the path, and its
  // password is wiped straight away.
  if (!FindMemorizedReport(kMemorizedSummary, "", found_name, existing.get(), &path, false) || path.empty())
    path = MakeNewMemorizedFileName(kMemorizedSummary);
  SecureZeroMemory(existing->SaveToPassword, sizeof existing->SaveToPassword);
  const bool written = WriteMemorizedReport(path.c_str(), *record);
  SecureZeroMemory(record->SaveToPassword, sizeof record->SaveToPassword);
  if (!written) {
    MessageBoxA(g_state.dialog, ("The memorized report could not be written to " + path + ".").c_str(), kMessageCaption,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The stored name goes back to the caller through the parameter. It is taken from the record and
  // not from the typed text, so it matches what was written.
  if (MemorizeOnly()) lstrcpynA(g_state.param->name, record->Description, sizeof g_state.param->name);
  if (!MemorizeOnly()) FillMemorizedCombo(record->Description);
  return true;
}

// Entry 0 of the combo stands for no report and CB_GETCURSEL gives -1 without a selection, so only
// an index above 0 can be deleted. The list is refilled in every case, also when the user
// declines, and ends up without a requested selection.
void DeleteMemorized() {
  char name[41];
  lstrcpynA(name, MemorizedChoice().c_str(), sizeof name);
  std::string path;
  if (SendDlgItemMessageA(g_state.dialog, IDC_CREATE_MEMORIZED, CB_GETCURSEL, 0, 0) > 0 &&
      FindMemorizedReport(kMemorizedSummary, "", name, nullptr, &path, false)) {
    if (ConfirmMemorizedDelete(g_state.dialog, name, kActivitySummary)) DeleteFileA(path.c_str());
  } else {
    MessageBoxA(g_state.dialog, LoadLngString(IDS_DELETE_NONE, 0), LoadLngString(IDS_DELETE_NONE_CAPTION, 1),
                MB_OK | MB_ICONEXCLAMATION);
  }
  FillMemorizedCombo(nullptr);
}

// EndDialog only marks the dialog as ended; WM_DESTROY comes after the current handler has
// returned, so g_state is still intact for code that follows a call to Finish. A self-run gets
// here without having installed the tab key hook.
void Finish(INT_PTR result) {
  vxh::RemoveTabKeyHook();
  EndDialog(g_state.dialog, result);
}

// A check refused a run: a self-run ends as a failed run (the reason was
// kept for the scheduler log); an interactive dialog stays open.
void Refused() {
  if (g_state.self_run) Finish(0);
}

// Locks the controls for the time of the run. In a self-run there are no controls and no pages, so
// nothing happens.
void DisableForRun() {
  for (int id : {IDC_CREATE_MEMORIZED, IDB_CREATE_START, IDCANCEL, IDB_CREATE_MEMORIZE, IDB_CREATE_DELETE, IDB_CREATE_HELP})
    EnableWindow(GetDlgItem(g_state.dialog, id), FALSE);
  // Walks the identifiers from the range combo to the end date, so those of the range fields have
  // to stay consecutive and in this order in create_ids.h.
  if (HWND range = CreateReportPage(kPageRange))
    for (int id = IDC_RANGE_COMBO; id <= IDE_RANGE_END_DATE; ++id) EnableWindow(GetDlgItem(range, id), FALSE);
  if (HWND style = CreateReportPage(kPageStyle))
    for (int id : {IDC_STYLE_LANGUAGE, IDC_STYLE_STYLE}) EnableWindow(GetDlgItem(style, id), FALSE);
  if (HWND save = CreateReportPage(kPageSaveTo))
    for (int id : {IDC_SAVE_TO_KIND, IDE_SAVE_TO_NAME, IDB_SAVE_TO_BROWSE}) EnableWindow(GetDlgItem(save, id), FALSE);
  if (HWND format = CreateReportPage(kPageFormat)) EnableWindow(GetDlgItem(format, IDC_FORMAT_TYPE), FALSE);
}

// Start, from the button or posted by SelfRun: settles the language, then either memorizes or
// makes the checks, builds the request and hands it to the driver. A refusal before `started` is
// set leaves a shown dialog usable for another try; once the driver has returned, the dialog ends
// with its result, whatever that is.
void OnStart() {
  CreateReportState& s = g_state;
  if (s.started) return;
  char fallback[30];
  GetReportLanguage(fallback);
  if (s.current.language.empty() || s.current.language == "(Default)") s.current.language = fallback;
  StylePage_SelectLanguage(s.current.language);

  if (MemorizeOnly()) {
    if (Memorize()) Finish(1);
    return;
  }
  ReportRunContext* context = s.param->context;
  if (MailChosen() && !MailOptionsValid()) {
    SayToUser(s.dialog, kMailInvalidStart, kMessageCaption, MB_OK | MB_ICONWARNING);
    Refused();
    return;
  }
  const ReportDialogHooks& hooks = *identity().report_dialog;
  // The context is passed only in a self-run. The text below fills in when the check has left no
  // reason of its own, so the caller still learns why nothing ran.
  if (!hooks.check_network(s.dialog, s.profile, s.self_run ? context : nullptr)) {
    if (s.refusal.empty()) s.refusal = "The log source needs the network, which is not available.";
    Refused();
    return;
  }
  std::string destination = s.current.destination;
  // A real-time report keeps the destination SelfRun took from the profile; the other kinds read
  // and check it here.
  if (hooks.context_mode(context) != kRunRealtimeReport) {
    if (!ReadReportDestination(CreateReportPage(kPageSaveTo), s.current.kind, &destination)) {
      Refused();
      return;
    }
  }
  // Set before the driver is called: from here a second Start is ignored, and Cancel and WM_CLOSE
  // no longer end the dialog while the run uses its state.
  s.started = true;
  // Only a run started by the user is remembered; OnInit selects that name the next time the
  // dialog opens.
  if (!hooks.context_event(context, nullptr)) SetLastSummary(MemorizedChoice().c_str());
  DisableForRun();

  ReportRequest request;
  request.range = ChosenRange();
  ChosenRangeTimes(request.range, s.profile, false, &request.start, &request.stop);
  // Lets the driver compute the times of the same range again for the profile it passes. The
  // lambda holds `request` by reference, so it is valid only while this function runs, which
  // covers the call to the driver.
  request.retime = [&request](ReportProfile* profile, time_t* start, time_t* stop) {
    ChosenRangeTimes(request.range, profile, true, start, stop);
  };
  request.language = s.current.language;
  HWND style = CreateReportPage(kPageStyle);
  request.title = style ? Text(style, IDE_STYLE_TITLE, 201) : s.current.title;
  // An empty title, typed or kept, is replaced by the description of the profile.
  if (request.title.empty()) request.title = hooks.description(s.profile);
  request.style = s.current.style;
  std::string rest;
  const int kind = vxh::SplitUrl(&rest, destination);
  // The kind is taken from the destination text itself and not from s.current.kind; whatever is
  // neither FTP nor mail counts as a file.
  request.destination = kind == vxh::kUrlFtp ? kDestFtp : kind == vxh::kUrlMail ? kDestMail : kDestFile;
  if (request.destination == kDestFile) {
    const int type = ChosenFormat();
    // Date macros are expanded before the path is resolved, as they may be part of its folder or
    // name. Only file destinations go through this; for FTP and mail the rest of the URL is passed
    // on as it is.
    const std::string named = ResolveRelativeReportPath(ExpandDateMacros(rest), identity().reports_folder);
    request.output = ResolveReportOutputPath(named, DocumentTypeExtension(type), identity().reports_folder);
  } else {
    request.output = rest;
  }
  request.ftp_user = s.current.user;
  request.ftp_password = s.current.password;
  // This is the module-wide section list, which OnDestroy frees, so it has to stay in place until
  // the driver returns.
  request.sections = content_sections().sections;
  request.section_count = content_sections().count;
  bool cancelled = false;
  const int result = hooks.run(s.dialog, s.profile, request, context, &cancelled);
  // Wipes the request's copy of the password; the one in g_state.current is wiped in OnDestroy.
  SecureZeroMemory(&request.ftp_password[0], request.ftp_password.size());
  s.cancelled = cancelled;
  SetFocus(s.dialog);
  Finish(result);
}

// A self-run: the event's memorized report and destination, then Start.
void SelfRun() {
  CreateReportState& s = g_state;
  ReportRunContext* context = s.param->context;
  const ReportDialogHooks& hooks = *identity().report_dialog;
  ScheduledRunFields event;
  hooks.context_event(context, &event);
  auto record = std::make_unique<MemorizedReportSettings>();
  if (hooks.context_mode(context) == kRunRealtimeReport) {
    char file[MAX_PATH];
    GetModuleProfileString("Defaults", "RTTemplate", "REALTIME_htm.mss", file, sizeof file);
    const std::string path = module().datfiles + file;
    // When the real-time template cannot be read, the run goes on with the default settings; range
    // and destination are set below in either case.
    if (ReadMemorizedReport(path.c_str(), "", "", "", nullptr, record.get())) ApplyRecord(*record);
    ChooseRange(static_cast<WORD>(GetModuleProfileInt("Defaults", "RTRange", 0)), nullptr, s.profile);
    s.current.destination = hooks.save_to_path(s.profile);
    s.current.kind = kDestFile;
    SaveToPage_SetDestination(kDestFile, s.current);
  } else {
    char name[41];
    lstrcpynA(name, event.memorized, sizeof name);
    // An event without a name skips the search and runs with the defaults, without any message. A
    // name that is not found either ends the run with a refusal or is logged and runs with the
    // defaults, as the module's hook says.
    const bool found = name[0] && FindMemorizedReport(kMemorizedSummary, event.server, name, record.get(), nullptr, false);
    if (!found && name[0]) {
      if (!hooks.missing_memorized_runs_defaults) {
        // Another report under the defaults would pass for the one asked.
        s.refusal = MissingMemorizedText(name);
        Finish(0);
        return;
      }
      WriteSchedulerLog(std::string("\t") + MissingMemorizedText(name, IDS_MEMORIZED_MISSING_DEFAULTS));
    }
    if (found) {
      ApplyRecord(*record);
      SelectFormatByFileName(record->SaveReportAs);
      s.current.user = record->SaveToUserName;
      s.current.password = record->SaveToPassword;
      // An empty language in the record is not copied; OnStart replaces an empty or "(Default)"
      // language with the default report language.
      if (record->ReportLanguage[0]) s.current.language = record->ReportLanguage;
    }
    // The event's own destination wins over the record's. With an empty save_as and a record found
    // with .\REPORT.HTM, the report goes to .\REPORT.HTM; with neither, the destination is empty
    // and OnStart's check deals with it.
    s.current.destination = event.save_as[0] ? event.save_as : found ? record->SaveReportAs : "";
    std::string rest;
    const int kind = vxh::SplitUrl(&rest, s.current.destination);
    s.current.kind = kind == vxh::kUrlFtp ? kDestFtp : kind == vxh::kUrlMail ? kDestMail : kDestFile;
    SaveToPage_SetDestination(s.current.kind, s.current);
  }
  SecureZeroMemory(record->SaveToPassword, sizeof record->SaveToPassword);
  // Comes after the record was applied, so a user name or password given by the event overrides
  // the memorized one. Each is replaced on its own.
  if (event.user[0]) s.current.user = event.user;
  if (event.password[0]) s.current.password = event.password;
  ShowWindow(s.dialog, SW_HIDE);
  // Posted and not called: WM_INITDIALOG is still being handled, and the whole report would
  // otherwise run inside it. The dialog's message loop delivers it once initialization is over.
  PostMessageA(s.dialog, WM_COMMAND, MAKEWPARAM(IDB_CREATE_START, BN_CLICKED), 0);
}

// The working copy of the profile, with its logs' current size and times
// (the range and the driver need them), and the settings the pages start
// from.
void PrepareRun() {
  CreateReportState& s = g_state;
  const ReportDialogHooks& hooks = *identity().report_dialog;
  // The copy belongs to the dialog until OnDestroy gives it back through release_working_copy,
  // together with the profile it was made from.
  s.profile = hooks.working_copy(hooks.context_profile(s.param->context));
  s.current = CurrentReportSettings();
}

void OnInit(HWND dialog, CreateReportParam* param) {
  CreateReportState& s = g_state;
  s.dialog = dialog;
  s.param = param;
  s.started = false;
  s.help_context = 4036;
  s.self_run = identity().report_dialog->context_event(param->context, nullptr);
  // A run by itself is never shown: it keeps the values of the pages
  // instead, and of the Content page it needs only the template's
  // sections, not the list, its pictures and columns.
  if (s.self_run) {
    // The order matters: SelfRun needs the working profile to choose the range, and the kept
    // values and sections must exist before a record is applied to them.
    PrepareRun();
    KeepPageValues();
    LoadContentSections();
    SelfRun();
    return;
  }
  // A dialog in the system font answers WM_GETFONT with null; the group title then keeps its
  // normal weight.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  LOGFONTA face = {};
  if (font && GetObjectA(font, sizeof face, &face)) {
    face.lfWeight = FW_BOLD;
    s.bold = CreateFontIndirectA(&face);
  }
  if (s.bold) vxh::SwitchFontToBold(dialog, IDC_CREATE_NAME_GROUP, s.bold);
  if (MemorizeOnly()) {
    for (int id : {IDC_CREATE_MEMORIZED, IDB_CREATE_MEMORIZE, IDB_CREATE_DELETE}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    SendDlgItemMessageA(dialog, IDE_CREATE_MEMORIZED_NAME, EM_LIMITTEXT, kMemorizedNameSize - 1, 0);
    // The tab control takes the room of the hidden buttons below it.
    RECT tabs, button;
    GetWindowRect(GetDlgItem(dialog, IDC_CREATE_TABS), &tabs);
    GetWindowRect(GetDlgItem(dialog, IDB_CREATE_MEMORIZE), &button);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&tabs), 2);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
    // Both rectangles are in dialog coordinates by now, so the height runs from the top of the
    // tabs to the bottom of the hidden button: with a top of 40 and a bottom of 300 it is 260.
    // CreatePages measures the control later and so gives the pages the added room.
    SetWindowPos(GetDlgItem(dialog, IDC_CREATE_TABS), nullptr, 0, 0, tabs.right - tabs.left, button.bottom - tabs.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    SetWindowTextA(dialog, LoadLngString(IDS_CREATE_MEMORIZED_CAPTION, 4));
    SetDlgItemTextA(dialog, IDB_CREATE_START, LoadLngString(IDS_CREATE_MEMORIZE_BUTTON, 4));
  } else {
    ShowWindow(GetDlgItem(dialog, IDE_CREATE_MEMORIZED_NAME), SW_HIDE);
  }
  // Has to come before the pages, which work on the profile and the starting settings. The pages
  // in turn have to exist before OnMemorizedChosen, which shows the last used report in them.
  PrepareRun();
  char last[40] = "";
  GetLastSummary(last);
  FillMemorizedCombo(last);
  CreatePages();
  if (HWND range = CreateReportPage(kPageRange)) RangePage_Refresh(range, s.profile);
  OnMemorizedChosen();
  vxh::CenterWindowOnScreen(dialog);
  ShowPage(TabPage(0));
  char caption[300];
  // At most 199 characters are read into the 300, which leaves at least 101 bytes for the
  // description and the terminator; a longer description is cut.
  GetWindowTextA(dialog, caption, 200);
  snprintf(caption + strlen(caption), sizeof caption - strlen(caption), " (%s)",
           identity().report_dialog->description(s.profile));
  SetWindowTextA(dialog, caption);
  vxh::InstallTabKeyHook();
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_CREATE_PICTURE), VXUI_GetBitmapResource(19), VXUI_GetBitmapInstance());
}

// Undoes OnInit for both kinds of run. `cancelled` and `refusal` are left alone, because
// RunCreateReportDialog reads them after the dialog is gone. With `dialog` null, CreateReportPage
// and KeptPages give null from then on.
void OnDestroy() {
  CreateReportState& s = g_state;
  for (HWND& page : s.pages) {
    if (page) DestroyWindow(page);
    page = nullptr;
  }
  FreeContentSections();  // a self-run loaded them without the page
  if (s.bold) DeleteObject(s.bold);
  s.bold = nullptr;
  if (s.profile) {
    const ReportDialogHooks& hooks = *identity().report_dialog;
    hooks.release_working_copy(hooks.context_profile(s.param->context), s.profile);
  }
  s.profile = nullptr;
  SecureZeroMemory(&s.current.password[0], s.current.password.size());
  s.dialog = nullptr;
  s.shown = -1;
}

// Cancel and WM_CLOSE count as a cancelled run only before Start has passed its checks; afterwards
// both are swallowed.
INT_PTR CALLBACK CreateReportDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<CreateReportParam*>(lparam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom != IDC_CREATE_TABS) break;
      // The old page is hidden before the selection changes, and TCN_SELCHANGE then shows the page
      // of the new tab.
      if (header->code == TCN_SELCHANGING && g_state.shown >= 0) ShowWindow(g_state.pages[g_state.shown], SW_HIDE);
      if (header->code == TCN_SELCHANGE)
        ShowPage(TabPage(static_cast<int>(SendDlgItemMessageA(dialog, IDC_CREATE_TABS, TCM_GETCURSEL, 0, 0))));
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == IDC_CREATE_MEMORIZED && code == CBN_SELCHANGE) OnMemorizedChosen();
      else if (id == IDB_CREATE_MEMORIZE && code == BN_CLICKED) Memorize();
      else if (id == IDB_CREATE_DELETE && code == BN_CLICKED) DeleteMemorized();
      else if ((id == IDB_CREATE_START || id == IDOK) && code == BN_CLICKED) OnStart();
      else if (id == IDCANCEL && !g_state.started) {
        g_state.cancelled = true;
        Finish(0);
      }
      else if (id == IDB_CREATE_HELP && code == BN_CLICKED)
        WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, g_state.help_context);
      return TRUE;
    }
    case WM_CLOSE:
      if (!g_state.started) {
        g_state.cancelled = true;
        Finish(0);
      }
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      break;
  }
  return FALSE;
}

}  // namespace

CreateReportState& create_state() { return g_state; }

// Null for a number out of range, without a dialog, for a page not made in this mode, and for
// every page of a self-run, whose values are in KeptPages instead.
HWND CreateReportPage(int page) {
  return page >= 0 && page < kPageCount && g_state.dialog ? g_state.pages[page] : nullptr;
}

// Non-null only while a self-run's dialog exists, so callers can use it as the test for kept
// values.
KeptPageValues* KeptPages() { return g_state.dialog && g_state.self_run ? &g_state.kept : nullptr; }

// In a self-run the first text becomes the refusal and later ones are dropped, so the caller gets
// the first cause and not what followed from it.
void SayToUser(HWND owner, const std::string& text, const char* caption, UINT flags) {
  if (g_state.self_run) {
    if (g_state.refusal.empty()) g_state.refusal = text;
    return;
  }
  // A scheduled log view shares the range fields: no box may wait then.
  if (identity().report_dialog->unattended()) {
    WriteSchedulerLog(text);
    return;
  }
  MessageBoxA(owner, text.c_str(), caption ? caption : kMessageCaption, flags);
}

INT_PTR RunCreateReportDialog(HWND owner, CreateReportParam* param, bool* cancelled, std::string* refusal) {
  g_state = CreateReportState();
  LPCDLGTEMPLATEA dialog_template = reinterpret_cast<LPCDLGTEMPLATEA>(kSelfRunDialog);
  // The same question decides self_run in OnInit, so the hidden template always goes with the path
  // that needs no controls. The common control classes are registered only for the shown dialog.
  if (!identity().report_dialog->context_event(param->context, nullptr)) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    dialog_template = GetDialogTemplate(IDD_CREATE_REPORT);
  }
  INT_PTR result = 0;
  if (dialog_template)
    result = DialogBoxIndirectParamA(module().instance, dialog_template, owner, CreateReportDlg,
                                     reinterpret_cast<LPARAM>(param));
  // DialogBoxIndirectParam gives -1 when the dialog cannot be created; the caller sees that as 0,
  // like a missing template.
  if (result < 0) result = 0;
  if (cancelled) *cancelled = g_state.cancelled;
  if (refusal) *refusal = g_state.refusal;
  // The out values are taken before this reset, which also drops the texts and settings left from
  // the run.
  g_state = CreateReportState();
  return result;
}

}  // namespace vxlog
