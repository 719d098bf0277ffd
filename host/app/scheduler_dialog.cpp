// The scheduler dialog (template 640): the scheduled events of every
// module with their next run, and New, Edit, Delete, Run Now, the
// scheduler's on/off switch and the scheduler log.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base_ids.h"
#include "host_state.h"
#include "module_chooser.h"
#include "modules.h"
#include "not_available.h"
#include "text_viewer.h"
#include "panel_state.h"
#include "profile_list.h"
#include "progress_panes.h"
#include "vx_base_settings.h"
#include "vx_dates.h"
#include "vx_language_resources.h"
#include "vx_list_view.h"
#include "vx_scheduler.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {
namespace {

// Shows the scheduled events in a list and lets the user act on them. Each row carries its
// SCHEDULE_EVENT pointer in lParam: fill_list puts it there and selected_events reads it back for
// the edit, delete and run commands. New, edit and delete call the owning module's functions,
// change the scheduler under its lock, reschedule and then refill the list, so no row keeps a
// pointer to a removed event. The off switch travels as a private message whose wParam decides
// whether the setting is saved.
constexpr UINT kMsgSchedulerSwitch = 5028;
const IniIntKey kDisabled{"Defaults", "DisableScheduledItems", 0, INT_MAX};

HWND list_of(HWND dialog) { return GetDlgItem(dialog, IDC_SCHED_LIST); }

std::string module_name(INT32 kind) {
  const ModuleEntry* m = FindModuleByKind(kind);
  if (!m) return "Unknown";
  std::string name = m->display_name;
  // A doubled ampersand is shown as one: "A && B" becomes "A & B". The search restarts from the
  // front after each erase, so a longer run also shrinks to a single ampersand.
  for (size_t at; (at = name.find("&&")) != std::string::npos;) name.erase(at, 1);
  return name;
}

// The events of the selected rows.
std::vector<SCHEDULE_EVENT*> selected_events(HWND dialog) {
  // The pointers are collected before any command runs, because refilling the list destroys the
  // rows they are read from.
  std::vector<SCHEDULE_EVENT*> events;
  HWND list = list_of(dialog);
  for (int row = -1; (row = ListView_GetNextItem(list, row, LVNI_SELECTED)) >= 0;) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (ListView_GetItem(list, &item)) events.push_back(reinterpret_cast<SCHEDULE_EVENT*>(item.lParam));
  }
  return events;
}

// Rebuilds all rows from the scheduler's array; callers hold the scheduler lock, as the array is
// walked here.
void fill_list(HWND dialog) {
  HWND list = list_of(dialog);
  ListView_DeleteAllItems(list);
  int rows = 0;
  for (SCHEDULE_EVENT* e : scheduler().Events()) {
    // Real-time events and those deleted after their run are not listed, so the dialog cannot edit
    // or delete them.
    if (!e || e->Realtime || e->DeleteAfterRun) continue;
    char date[kDateTimeTextLen] = {}, time_text[kDateTimeTextLen] = {};
    FormatDateTimeLocal(time_text, date, e->NextRun);
    // The name is cut at 80 characters so that it cannot crowd out the date, time and module
    // fields after it; snprintf bounds the whole row.
    char row[400];
    std::snprintf(row, sizeof row, "%.80s\t%s\t%s\t%s", e->Profile ? e->Profile->Name : "", date, time_text,
                  module_name(e->Profile ? e->Profile->Kind : 0).c_str());
    int at = AddListRow(list, row);
    // A row that could not be added is not counted, so the buttons below depend on rows really
    // present.
    if (at < 0) continue;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = at;
    // The row must point at its event, or selected_events would have nothing to hand to the
    // commands.
    item.lParam = reinterpret_cast<LPARAM>(e);
    ListView_SetItem(list, &item);
    ++rows;
  }
  if (rows) {
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, 0, FALSE);
  }
  EnableWindow(GetDlgItem(dialog, IDC_SCHED_RUN_NOW), scheduler().IsEnabled() && rows);
  EnableWindow(GetDlgItem(dialog, IDC_SCHED_DELETE), rows > 0);
  EnableWindow(GetDlgItem(dialog, IDC_SCHED_EDIT), rows > 0);
}

void say(HWND dialog, UINT caption, UINT text) {
  MessageBoxA(dialog, text_string(text).c_str(), text_string(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

// Reads the off switch; with save keeps it. 1 when the scheduler is on.
INT_PTR on_switch(HWND dialog, bool save) {
  bool off = IsDlgButtonChecked(dialog, IDC_SCHED_DISABLE) == BST_CHECKED;
  if (save) {
    write_ini_int(kDisabled, off ? 1 : 0);
    scheduler().SetEnabled(!off);
    panel_state().scheduler_on = !off;
  }
  EnableWindow(GetDlgItem(dialog, IDC_SCHED_RUN_NOW), !off && ListView_GetItemCount(list_of(dialog)) > 0);
  return off ? 0 : 1;
}

// The lock is taken only after the module's editor has closed with a finished event; a cancelled
// choice or editor leaves the scheduler untouched.
void new_event(HWND dialog) {
  int kind = ChooseModuleForFunction(dialog, FN_PSL_EditScheduledEvent);
  auto edit = as_module_function<FN_PSL_EditScheduledEvent>(GetModuleFunction(kind, FN_PSL_EditScheduledEvent));
  if (kind == -1 || !edit) return;
  SCHEDULE_EVENT* out = nullptr;
  if (edit(dialog, nullptr, &out) != MR_Done || !out) return;
  Scheduler::Lock lock(scheduler());
  scheduler().AppendScheduledEvent(out);
  // A start time already past today is not a run owed: the first run is
  // the next one due after now, as an edited event's is.
  if (out->Unit != SU_Once && out->NextRun <= std::time(nullptr)) scheduler().ComputeNextRun(out);
  scheduler().RescheduleEvents(false);
  fill_list(dialog);
}

// Opens the editor once for each selected event, in list order. Cancelling one skips to the next
// and keeps the edits already made.
void edit_events(HWND dialog) {
  auto events = selected_events(dialog);
  if (events.empty()) return say(dialog, 9144, 9145);
  Scheduler::Lock lock(scheduler());
  for (SCHEDULE_EVENT* e : events) {
    auto edit = as_module_function<FN_PSL_EditScheduledEvent>(
        GetModuleFunction(e->Profile ? e->Profile->Kind : -1, FN_PSL_EditScheduledEvent));
    SCHEDULE_EVENT* out = nullptr;
    if (!edit || edit(dialog, e, &out) != MR_Done || !out) continue;
    // The editor may change the event in place or return another object; only in the second case
    // is the old one swapped out of the array.
    if (out != e) {
      scheduler().RemoveScheduledEvent(e);
      scheduler().AppendScheduledEvent(out);
    }
    // A daily event set to 09:00 and edited at 15:00 gets a new next run, while a one-time event
    // keeps its date even when that has passed.
    if (out->Unit != SU_Once && out->NextRun <= std::time(nullptr)) scheduler().ComputeNextRun(out);
  }
  scheduler().RescheduleEvents(false);
  fill_list(dialog);
}

void delete_events(HWND dialog) {
  auto events = selected_events(dialog);
  if (events.empty()) return say(dialog, 9142, 9143);
  if (MessageBoxA(dialog, text_string(9141).c_str(), text_string(9140).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  Scheduler::Lock lock(scheduler());
  for (SCHEDULE_EVENT* e : events) {
    auto drop = as_module_function<FN_PSL_DeleteScheduledEvent>(
        GetModuleFunction(e->Profile ? e->Profile->Kind : -1, FN_PSL_DeleteScheduledEvent));
    // The module is told first, but the event leaves the scheduler even when the module has no
    // delete function.
    if (drop) drop(dialog, e);
    scheduler().RemoveScheduledEvent(e);
  }
  scheduler().RescheduleEvents(false);
  fill_list(dialog);
  SetProgressLine1("");
}

void run_now(HWND dialog) {
  auto events = selected_events(dialog);
  if (events.empty()) return say(dialog, 9138, 9139);
  {
    // The inner block releases the lock before the switch message is sent and the dialog closes.
    Scheduler::Lock lock(scheduler());
    for (SCHEDULE_EVENT* e : events) e->RunNow = 1;
  }
  // Saves the switch as OK does, since this path also closes the dialog.
  SendMessageA(dialog, kMsgSchedulerSwitch, 1, 0);
  EndDialog(dialog, 1);
}

void clear_log(HWND dialog) {
  if (MessageBoxA(dialog, text_string(11023).c_str(), "Vexlanes", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  char path[MAX_PATH * 2] = {};
  VXUI_GetScheduleLogFilename(host().instance, path);
  // The buffer starts zeroed, so a path that was not filled in deletes nothing; a log file is
  // created in either case.
  if (path[0]) DeleteFileA(path);
  VXUI_CreateSchedulerLogFile(host().instance);
}

}  // namespace

// Modal: returns 1 after OK or Run Now, 2 after Cancel, and 0 when the template cannot be loaded.
INT_PTR RunSchedulerDialog(HWND owner, PROFILE* profile) {
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(IDD_SCHEDULER);
  if (!tpl) return 0;
  return DialogBoxIndirectParamA(LanguageModule(), tpl, owner, SchedulerDlg, reinterpret_cast<LPARAM>(profile));
}

}  // namespace vxh

extern "C" INT_PTR CALLBACK SchedulerDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  using namespace vxh;
  switch (message) {
    case WM_INITDIALOG: {
      Scheduler::Lock lock(scheduler());
      HWND list = list_of(dialog);
      ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
      InsertListColumns(list, text_string(10116).c_str());
      CenterDialog(dialog);
      fill_list(dialog);
      CheckDlgButton(dialog, IDC_SCHED_DISABLE, read_ini_int(kDisabled) ? BST_CHECKED : BST_UNCHECKED);
      // Posted with wParam 0, so the button state is set from the check box without writing the
      // setting back.
      PostMessageA(dialog, kMsgSchedulerSwitch, 0, 0);
      return TRUE;
    }
    case kMsgSchedulerSwitch:
      // A dialog procedure's own return value only says the message was handled; the result for
      // SendMessage must go through DWLP_MSGRESULT. on_switch runs before the store, so messages
      // it causes cannot overwrite the result.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, on_switch(dialog, wp != 0));
      return TRUE;
    case WM_DRAWITEM:
      if (wp != IDC_SCHED_LIST) return FALSE;
      DrawListViewItem(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->idFrom == IDC_SCHED_LIST && header->code == NM_DBLCLK) edit_events(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_SCHED_RUN_NOW: run_now(dialog); return TRUE;
        case IDC_SCHED_NEW: new_event(dialog); return TRUE;
        case IDC_SCHED_DELETE: delete_events(dialog); return TRUE;
        case IDC_SCHED_EDIT: edit_events(dialog); return TRUE;
        case IDC_SCHED_VIEW_LOG: ShowSchedulerLog(dialog); return TRUE;
        // Ticking the box saves nothing yet; OK or Run Now does that, and Cancel drops the change.
        case IDC_SCHED_DISABLE: PostMessageA(dialog, kMsgSchedulerSwitch, 0, 0); return TRUE;
        case IDC_SCHED_CLEAR_LOG: clear_log(dialog); return TRUE;
        case IDC_HELP_BUTTON: OpenProgramHelp(dialog, HELP_CONTEXT, 1207); return TRUE;
        case IDOK:
          SendMessageA(dialog, kMsgSchedulerSwitch, 1, 0);
          EndDialog(dialog, 1);
          return TRUE;
        // Cancel does not undo events already added, edited or deleted, as those take effect at
        // once.
        case IDCANCEL: EndDialog(dialog, 2); return TRUE;
      }
      return FALSE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      InvalidateRect(dialog, nullptr, TRUE);
      return FALSE;
  }
  return FALSE;
}
