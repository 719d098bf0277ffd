// The panel's commands (menus, tool bar, keys), the one-at-a-time rule and
// the commands held while a timer-started run stops, Close and Exit, and the
// notification-area icon.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "about_box.h"
#include "browser.h"
#include "coolbar.h"
#include "host_state.h"
#include "module_chooser.h"
#include "mapi_mail.h"
#include "modules.h"
#include "not_available.h"
#include "snmp_bridge.h"
#include "options_frame.h"
#include "text_viewer.h"
#include "panel_state.h"
#include "remote_server.h"
#include "profile_list.h"
#include "progress_panes.h"
#include "startup.h"
#include "style_wizard.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"
#include "vx_modeless.h"
#include "vx_panel_state.h"
#include "vx_scheduler.h"
#include "vx_shell_lookups.h"
#include "vx_ui.h"

namespace vxh {
namespace {

const ModuleEntry* module_of(const PROFILE* p) { return p ? FindModuleByKind(p->Kind) : nullptr; }

// The module of the selected tab's kind, or the one the user chooses for
// function n on "All Profiles".
const ModuleEntry* tab_or_chooser_module(HWND panel, int n) {
  int kind = panel_state().current_tab_kind;
  if (kind == -1) kind = ChooseModuleForFunction(panel, n);
  return kind == -1 ? nullptr : FindModuleByKind(kind);
}

const ModuleEntry* chooser_module(HWND panel, int n) {
  int kind = ChooseModuleForFunction(panel, n);
  return kind == -1 ? nullptr : FindModuleByKind(kind);
}

bool any_module_offers(int n) {
  for (const auto& m : modules())
    if (m->is_function_supported && m->is_function_supported(n)) return true;
  return false;
}

void open_web_page(HWND owner, int page, bool with_version) {
  std::string url;
  if (!GetProductWebPage(host().product.module, static_cast<WORD>(page), &url) || url.empty()) return;
  if (with_version) {
    char title[PRD_TEXT_LEN] = {}, version[PRD_TEXT_LEN] = {};
    host().product.GetTitleAndVersion(title, version);
    url += std::string("?Version=") + version;
  }
  OpenHTMDocument(owner, url.c_str(), 5);
}

bool work_must_go_on() {
  PanelState& s = panel_state();
  std::string web = read_ini_text({"Defaults", "WebEnable", "FALSE", 100});
  if (!web.empty() && (web[0] == 't' || web[0] == 'T')) return true;
  for (PROFILE* p : host().profiles)
    if (p && p->Realtime) return true;
  if (s.scheduler_on) {
    Scheduler::Lock lock(scheduler());
    if (SCHEDULE_EVENT* next = scheduler().NextEvent())
      if (next->Active == 1) return true;
  }
  for (const auto& m : modules())
    if (auto ok = m->function<FN_VXM_IsShutDownOK>())
      if (ok() == 0) return true;
  return false;
}

void add_tray_icon(HWND panel) {
  NOTIFYICONDATAA icon = {};
  icon.cbSize = sizeof icon;
  icon.hWnd = panel;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  icon.uCallbackMessage = kMsgTrayIcon;
  icon.hIcon = LoadIconA(LanguageModule(), MAKEINTRESOURCEA(1));
  if (!icon.hIcon) icon.hIcon = LoadIconA(host().instance, MAKEINTRESOURCEA(1));
  lstrcpynA(icon.szTip, "Vexlanes", sizeof icon.szTip);
  panel_state().tray_icon = Shell_NotifyIconA(NIM_ADD, &icon) != FALSE;
}

void close_panel(HWND panel) {
  PanelState& s = panel_state();
  if (host().service_mode) {
    HidePanel(panel);
    EndPanelCommand(panel);
    return;
  }
  if (s.shell_has_tray && work_must_go_on()) {
    if (IsWindowVisible(panel)) {
      add_tray_icon(panel);
      HidePanel(panel);
      EndPanelCommand(panel);
    }
    return;
  }
  PostMessageA(panel, WM_COMMAND, kCmdExit, 0);
}

void exit_panel(HWND panel) {
  PanelState& s = panel_state();
  HostState& h = host();
  s.exiting = true;
  CloseModelessViewer();
  // Its connections reach the profiles and modules that go next.
  remote::StopRemoteServer();
  CancelRealtimeAnalyses(panel, 0);
  h.profiles.clear();
  if (!IsWindowVisible(panel)) RemoveTrayIcon(panel);
  EndDialog(panel, 0);
  snmp::SendSnmpTrap("Vexlanes is Down");
  PostMessageA(h.main_window, WM_CLOSE, 0, 0);
}

// A module's new record joins the list and is selected after the redraw.
void list_new_profile(PROFILE* out) {
  AppendProfilePointer(out);
  panel_state().select_after_refresh = out->Name;
}

void new_profile(HWND panel) {
  const ModuleEntry* m = tab_or_chooser_module(panel, FN_VXM_EditProfile);
  auto edit = m ? m->function<FN_VXM_EditProfile>() : nullptr;
  if (!edit) return;
  PROFILE* out = nullptr;
  if (edit(panel, nullptr, &out) == MR_Done && out) {
    list_new_profile(out);
    RequestRedraw(panel, false);
  }
}

void edit_profile(HWND panel, PROFILE* p) {
  const ModuleEntry* m = module_of(p);
  auto edit = m ? m->function<FN_VXM_EditProfile>() : nullptr;
  if (!edit) return;
  PROFILE* out = nullptr;
  if (edit(panel, p, &out) == MR_Done && out) {
    if (out != p) {
      scheduler().ReplaceEventProfile(p, out);
      for (PROFILE*& listed : host().profiles)
        if (listed == p) listed = out;
      if (panel_state().previous == p) panel_state().previous = out;
    }
    panel_state().select_after_refresh = out->Name;
  }
  RequestRedraw(panel, false);
}

void copy_profile(HWND panel, PROFILE* p) {
  const ModuleEntry* m = module_of(p);
  auto copy = m ? m->function<FN_VXM_CopyProfile>() : nullptr;
  if (copy) {
    PROFILE* out = nullptr;
    if (copy(panel, p, &out) == MR_Done && out) list_new_profile(out);
  }
  RequestRedraw(panel, false);
}

void delete_profile(HWND panel, PROFILE* p) {
  if (!p) return;
  std::string caption = text_string(9122), text = text_string(9123);
  if (MessageBoxA(panel, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    Scheduler::Lock lock(scheduler());
    if (DeleteProfileAndEvents(panel, p) == MR_Done) {
      PanelState& s = panel_state();
      if (s.previous == p) s.previous = nullptr;
      if (s.current == p) s.current = nullptr;
      auto& list = host().profiles;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == p) {
          list.erase(it);
          break;
        }
    }
  }
  RequestRedraw(panel, false);
}

void schedule_profile(HWND panel, PROFILE* p) {
  if (!p) return;
  RunSchedulerDialog(panel, p);
  {
    Scheduler::Lock lock(scheduler());
    scheduler().RescheduleEvents(false);
  }
  ShowNextScheduledRun(panel);
}

void view_log(HWND panel, PROFILE* p) {
  const auto& list = modules();
  if (!list.empty() && list.front()->kind >= 5 && list.front()->kind <= 7) {
    for (const auto& m : list)
      if (auto view = m->function<FN_VXM_ViewLog>()) {
        view(panel);
        break;
      }
    return;
  }
  if (const ModuleEntry* m = module_of(p))
    if (auto view = m->function<FN_VXM_ViewProfileLog>()) view(panel, p);
  RefreshPanelCommands(panel, true);
}

// A command served by a module's function N: the box that says it is not
// available when no module has the function yet.
template <int N>
void call_owner_function(const ModuleEntry* m, HWND panel, UINT command) {
  if (!any_module_offers(N)) return ShowFeatureNotAvailable(panel, command);
  if (m)
    if (auto fn = m->function<N>()) fn(panel);
}

}  // namespace

// Removes the profile's events only once its module has deleted it: a
// module that refuses keeps the profile with its events. The events are
// chosen while the profile still exists (the module may free it), by the
// profile itself: its record, or its module's own profile object. Texts
// such as a log path or "N/A" are shared by other profiles, whose events
// (and their files, which the module's event delete removes) must stay.
// The caller holds the scheduler mutex.
INT_PTR DeleteProfileAndEvents(HWND owner, PROFILE* profile) {
  const ModuleEntry* m = module_of(profile);
  auto remove = m ? m->function<FN_VXM_DeleteProfile>() : nullptr;
  if (!remove) return MR_Failed;
  auto owned = [profile](const PROFILE* of) {
    return of == profile || (of && profile->ModuleProfile && of->Kind == profile->Kind &&
                             of->ModuleProfile == profile->ModuleProfile);
  };
  std::vector<SCHEDULE_EVENT*> events;
  for (SCHEDULE_EVENT* e : scheduler().Events())
    if (e && owned(e->Profile)) events.push_back(e);
  auto delete_event = m->function<FN_PSL_DeleteScheduledEvent>();
  INT_PTR result = remove(owner, profile);
  if (result != MR_Done) return result;
  bool any = false;
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (delete_event) delete_event(owner, *it);
    any |= scheduler().RemoveScheduledEvent(*it) >= 0;
  }
  if (any) scheduler().RescheduleEvents(false);
  return result;
}

namespace {
// An exit that came while a command ran (a service stop, say) goes on now
// that it has returned; true when one did.
bool carry_out_pending_exit(HWND panel) {
  PanelState& s = panel_state();
  if (!s.exit_pending) return false;
  s.exit_pending = false;
  PostMessageA(panel, WM_COMMAND, kCmdExit, 0);
  return true;
}
}  // namespace

void EndPanelCommand(HWND panel) {
  PanelState& s = panel_state();
  if (s.exiting) return;
  s.busy = false;
  SetPanelCommandBusy(false);
  ResetRealtimeCountdown();
  if (carry_out_pending_exit(panel)) return;
  PostMessageA(panel, WM_TIMER, 0, 0);
}

void CALLBACK ResumeDeferredCommand() {
  PanelState& s = panel_state();
  s.timer_pass_active = false;
  s.busy = false;
  SetPanelCommandBusy(false);
  if (s.exiting) return;
  // The exit wins over a command held behind it.
  if (carry_out_pending_exit(s.panel)) s.deferred = {};
  if (!s.deferred.message) return;
  PostMessageA(s.panel, s.deferred.message, s.deferred.wp, s.deferred.lp);
  s.deferred = {};
}

void HidePanel(HWND panel) {
  panel_state().minimised = true;
  ShowWindow(panel, SW_HIDE);
  SyncModelessMinimized();
}

void RestorePanel(HWND panel) {
  panel_state().minimised = false;
  ShowWindow(panel, SW_RESTORE);
  SetForegroundWindow(panel);
  RestoreModelessDialog();
}

void RemoveTrayIcon(HWND panel) {
  PanelState& s = panel_state();
  if (!s.tray_icon) return;
  NOTIFYICONDATAA icon = {};
  icon.cbSize = sizeof icon;
  icon.hWnd = panel;
  icon.uID = kTrayIconId;
  Shell_NotifyIconA(NIM_DELETE, &icon);
  s.tray_icon = false;
}

void OnTrayIcon(HWND panel, WPARAM wp, LPARAM lp) {
  PanelState& s = panel_state();
  if (wp != kTrayIconId) return;
  if (lp == WM_LBUTTONDBLCLK) {
    RemoveTrayIcon(panel);
    RestorePanel(panel);
  } else if (lp == WM_RBUTTONUP && !s.timer_pass_active && !s.busy) {
    s.busy = true;
    SetPanelCommandBusy(true);
    if (HMENU menus = load_product_menu(host().product.GetResourceID(PRD_RES_POPUP_MENUS))) {
      POINT at = {};
      GetCursorPos(&at);
      SetForegroundWindow(panel);
      TrackPopupMenu(GetSubMenu(menus, 0), TPM_RIGHTBUTTON, at.x, at.y, 0, panel, nullptr);
      PostMessageA(panel, WM_USER, 0, 0);
      DestroyMenu(menus);
    }
    EndPanelCommand(panel);
  }
}

void OnMenuLoop(HWND panel, bool entering) {
  PanelState& s = panel_state();
  if (!entering) {
    // The menu posts its WM_COMMAND before it reports its end: the hold
    // ends now, not by a posted message that would come after the command
    // and let the busy test drop it.
    if (!s.menu_hold) return;
    s.menu_hold = false;
    EndPanelCommand(panel);
    return;
  }
  CancelRealtimeAnalyses(panel, reinterpret_cast<INT_PTR>(&ResumeDeferredCommand));
  // A menu opened while a command runs leaves that command's hold alone.
  if (s.busy) return;
  s.menu_hold = true;
  s.busy = true;
  SetPanelCommandBusy(true);
}

void OnPanelCommand(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
  PanelState& s = panel_state();
  if (s.busy) {
    // One command at a time, but an exit is kept: a service stop that is
    // dropped here would leave the service manager waiting for ever.
    if (LOWORD(wp) == kCmdExit) s.exit_pending = true;
    return;
  }
  if (Coolbar_Command(panel, wp)) return;
  s.busy = true;
  SetPanelCommandBusy(true);
  if (CancelRealtimeAnalyses(panel, reinterpret_cast<INT_PTR>(&ResumeDeferredCommand))) {
    s.deferred.message = message;
    s.deferred.wp = wp;
    s.deferred.lp = lp;
    return;
  }
  RunPanelCommand(panel, wp, lp);
  EndPanelCommand(panel);
}

void RunPanelCommand(HWND panel, WPARAM wp, LPARAM lp) {
  PanelState& s = panel_state();
  PROFILE* p = SelectedProfile();
  const ModuleEntry* pm = module_of(p);
  HWND owner = lp ? reinterpret_cast<HWND>(lp) : panel;
  switch (LOWORD(wp)) {
    case 5000:
      if (pm && p)
        if (auto report = pm->function<FN_PSL_GenerateReport>()) report(panel, p, 4);
      RefreshPanelCommands(panel, true);
      break;
    case 5005: open_web_page(panel, PRD_PAGE_FEEDBACK, true); break;
    case 5006: case 5340: open_web_page(panel, PRD_PAGE_HOME, false); break;
    case 5007: open_web_page(panel, PRD_PAGE_MAKER, false); break;
    case 5341: open_web_page(panel, PRD_PAGE_FAQ, false); break;
    case 6100: case 6106: open_web_page(owner, PRD_PAGE_HOME, false); break;
    case 6101: SendFeedbackMail(owner); break;
    case 5010: view_log(panel, p); break;
    case 5030: schedule_profile(panel, p); break;
    case 5040: new_profile(panel); break;
    case 5050: if (p) edit_profile(panel, p); break;
    case 5055: if (p) copy_profile(panel, p); break;
    case 5060: delete_profile(panel, p); break;
    case 5070: case 5300: OpenProgramHelp(panel, HELP_CONTEXT, 1244); break;
    case 5310: OpenProgramHelp(panel, HELP_FINDER, 0); break;
    case 5320: OpenProgramHelp(panel, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>("")); break;
    case 5330: OpenProgramHelp(panel, HELP_HELPONHELP, 0); break;
    case 5090: case 5280:
      ShowOptionsDialog(host().instance, panel);
      StartListRefreshTimer(panel);
      break;
    case 5091: ShowSchedulerLog(panel); break;
    case 5230: RunStyleWizard(panel); break;
    case 5250:
      call_owner_function<FN_VXM_EditIntranet>(chooser_module(panel, FN_VXM_EditIntranet), panel, 5250);
      break;
    case 5260:
      call_owner_function<FN_VXM_EditAdViews>(chooser_module(panel, FN_VXM_EditAdViews), panel, 5260);
      break;
    case 5270:
      call_owner_function<FN_VXM_AutoDetectProfiles>(chooser_module(panel, FN_VXM_AutoDetectProfiles), panel,
                                                     5270);
      RequestRedraw(panel, true);
      break;
    case 5350: OpenAboutBox(panel); break;
    case 5770: ViewSavedReport(panel); break;
    case 5780: exit_panel(panel); break;
    case 19200: StartSiteManager(panel, p); break;
    case 19201:
      if (pm && p)
        if (auto run = pm->function<FN_VXM_RunProfileAction>()) run(panel, p, 4);
      RefreshPanelCommands(panel, true);
      break;
    case 19203:
      if (pm)
        if (auto run = pm->function<FN_VXM_RunPanelAction>()) run(panel, 0);
      RefreshPanelCommands(panel, true);
      break;
    case 40001: close_panel(panel); break;
    case 40002:
      call_owner_function<FN_VXM_MaintainDatabase>(tab_or_chooser_module(panel, FN_VXM_MaintainDatabase), panel,
                                                   40002);
      break;
    case 40003: SetListViewMode(1); break;
    case 40004: SetListViewMode(3); break;
    case 40007: SetListViewMode(0); break;
    case 40008: SetListViewMode(2); break;
  }
  (void)s;
}

}  // namespace vxh
