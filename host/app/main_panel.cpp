// The main panel's window: creation, the dialog procedure that hands each
// message to its part (list, layout, timers, commands), and destruction.
#include "main_panel.h"

#include <shellapi.h>

#include <cstdio>

#include "coolbar.h"
#include "first_run.h"
#include "host_state.h"
#include "language.h"
#include "modules.h"
#include "panel_state.h"
#include "progress_panes.h"
#include "remote_server.h"
#include "remote_server_program.h"
#include "scheduler_setup.h"
#include "snmp_bridge.h"
#include "startup.h"
#include "system_options.h"
#include "vx_base_settings.h"
#include "vx_framed_controls.h"
#include "vx_host_message.h"
#include "vx_keys_timers.h"
#include "vx_language_resources.h"
#include "vx_list_view.h"
#include "vx_modeless.h"
#include "vx_panel_state.h"
#include "vx_program_folder.h"
#include "vx_scheduler.h"
#include "vx_ui.h"
#include "vx_windows.h"
#include "vx_windows_version.h"

namespace vxh {

// Built on the first call and never replaced as an object: on_init assigns a fresh value into it,
// so references taken earlier stay valid.
PanelState& panel_state() {
  static PanelState state;
  return state;
}

std::string text_string(UINT id) {
  char buffer[kCallerTextSize] = {};
  return LoadTextString(id, buffer);
}

// Id 0 or a missing template gives null. The caller owns the menu; on_init hands it to the panel,
// and on_destroy takes it back and destroys it.
HMENU load_product_menu(UINT id) {
  const MENUTEMPLATEA* menu = id ? LoadProductMenu(static_cast<WORD>(id)) : nullptr;
  return menu ? LoadMenuIndirectA(menu) : nullptr;
}

namespace {

void set_panel_title(HWND panel) {
  HostState& h = host();
  char title[PRD_TEXT_LEN] = {}, version[PRD_TEXT_LEN] = {};
  h.product.GetTitleAndVersion(title, version);
  std::string text = title;
  if (h.service_mode) text += " Service";
  SetWindowTextA(panel, text.c_str());
}

// Adds to whatever title the window has now, so every kMsgAppendVersion message appends the
// version once more. set_panel_title starts the title afresh.
void append_version(HWND panel) {
  char title[512] = {}, version[PRD_TEXT_LEN] = {};
  GetWindowTextA(panel, title, sizeof title);
  host().product.GetTitleAndVersion(nullptr, version);
  std::string text = std::string(title) + " " + version;
  SetWindowTextA(panel, text.c_str());
}

// The shell has a notification area from the Windows 95 and NT 4 shells on.
bool shell_has_tray() {
  const OSVERSIONINFOA& v = WindowsVersion();
  return (v.dwPlatformId == VER_PLATFORM_WIN32_NT || v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) &&
         v.dwMajorVersion >= 4;
}

// A batch or service run has nobody to answer a question.
bool unattended() {
  const HostState& h = host();
  return h.service_mode || !h.command_line.empty();
}

// Asks at most once: the setting becomes 1 after the question, whether the answer was yes or no.
// The early returns leave it alone, so an unattended run doesn't use up the question for the next
// attended start.
void offer_log_file_detection(HWND panel) {
  bool any = false;
  for (const auto& m : modules()) any = any || m->slot(FN_VXM_AutoDetectProfiles);
  if (!any || !IsWindowsNtPlatform() || unattended()) return;
  if (read_ini_int({"Defaults", "AutoDetectLogFiles", 0, INT_MAX}) != 0) return;
  std::string text = text_string(9410), caption = text_string(9411);
  if (MessageBoxA(panel, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
    for (const auto& m : modules())
      if (auto detect = m->function<FN_VXM_AutoDetectProfiles>()) detect(panel);
  write_ini_int({"Defaults", "AutoDetectLogFiles", 0, INT_MAX}, 1);
}

// The bitmap is a strip of pictures, each of the given width: a strip 160 pixels wide with width
// 16 gives ten images. The caller gets null when the bitmap cannot be loaded.
HIMAGELIST image_list(UINT bitmap, int width) {
  HBITMAP picture = static_cast<HBITMAP>(
      LoadImageA(LanguageModule(), MAKEINTRESOURCEA(bitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!picture) return nullptr;
  BITMAP info = {};
  GetObjectA(picture, sizeof info, &info);
  HIMAGELIST list = ImageList_Create(width, info.bmHeight, ILC_COLOR24 | ILC_MASK, 8, 8);
  // Magenta pixels become the transparent part. The image list copies the picture, so the bitmap
  // can be deleted right after.
  ImageList_AddMasked(list, picture, RGB(255, 0, 255));
  DeleteObject(picture);
  return list;
}

void set_up_list(HWND panel) {
  PanelState& s = panel_state();
  s.list = GetDlgItem(panel, 12301);
  s.tabs = GetDlgItem(panel, 1097);
  ListView_SetExtendedListViewStyle(s.list, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  s.small_images = image_list(3201, 16);
  s.normal_images = image_list(122, 32);
  if (s.small_images) ListView_SetImageList(s.list, s.small_images, LVSIL_SMALL);
  if (s.normal_images) ListView_SetImageList(s.list, s.normal_images, LVSIL_NORMAL);
  SetListViewMode(read_ini_int({"Defaults", "ListView", 0, 3}));
}

// The size grip becomes a size-box scroll bar of the same id and place that
// vx_ui draws and drives.
void replace_size_grip(HWND panel) {
  HWND old = GetDlgItem(panel, 32001);
  if (!old) return;
  // The old control's place has to be read before the control is destroyed.
  RECT r = {};
  GetChildRectInParent(panel, old, &r);
  DestroyWindow(old);
  HWND grip = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, panel,
                              reinterpret_cast<HMENU>(32001), host().instance, nullptr);
  if (grip) VXUI_SubclassGrowBox(grip);
}

void start_services_of_modules() {
  for (const auto& m : modules())
    if (auto start = m->function<FN_VXM_StartService>()) start();
}

// Connects the scheduler to the panel. The closing hook reads the exiting flag at each call, so it
// sees the panel's present state and not the one at start-up; show_next_run keeps the panel handle
// it was given.
void attach_scheduler_to_panel(HWND panel) {
  SchedulerHooks hooks;
  hooks.module_function = [](INT32 kind, INT32 number) { return GetModuleFunction(kind, number); };
  hooks.count_down = [](HWND owner, SCHEDULE_EVENT*) { return RunCountDown(owner); };
  hooks.show_next_run = [panel](SCHEDULE_EVENT*) { ShowNextScheduledRun(panel); };
  hooks.restart_realtime_countdown = [] { ResetRealtimeCountdown(); };
  hooks.closing = [] { return panel_state().exiting; };
  scheduler().SetHooks(hooks);
}

// Builds the panel in a fixed order: state and questions first, then list and timers, then events,
// batch, layout and servers. The window is shown last, and ready flags are raised only when
// everything before them is in place.
void on_init(HWND panel) {
  HostState& h = host();
  PanelState& s = panel_state();
  // Drops whatever an earlier panel left behind. It must come before the first field is filled, or
  // that field would be lost.
  s = PanelState{};
  s.panel = panel;
  HDC screen = GetDC(nullptr);
  s.colour_depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (!unattended()) Coolbar_TipOfTheDay(panel);
  h.panel = panel;
  SetMainPanelWindow(panel);
  s.bold_font = PrepWindowFonts(panel);
  if (HICON icon = LoadIconA(h.product.module, MAKEINTRESOURCEA(1)))
    SetClassLongPtrA(panel, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  if (!unattended()) OfferSettingsImport(panel);
  s.shell_has_tray = shell_has_tray();
  offer_log_file_detection(panel);
  VXUI_CreateSchedulerLogFile(h.instance);
  if (HMENU menu = load_product_menu(h.product.GetResourceID(PRD_RES_MAIN_MENU))) SetMenu(panel, menu);
  set_up_list(panel);
  ResetProgressState();
  CreateProgressBar();

  // The schedule timer ticks every two seconds, the batch-end timer four times a second.
  SetTimerCompat(panel, kTimerSchedule, 2000, nullptr);
  StartListRefreshTimer(panel);
  SetTimerCompat(panel, kTimerBatchEnd, 250, nullptr);
  set_panel_title(panel);

  FillPanelTabs(panel);
  RefreshProfileListView(panel, true, true);
  // The hooks go in before events are loaded and rescheduled, so the scheduler already has them
  // during that work.
  attach_scheduler_to_panel(panel);
  {
    // One lock covers loading and rescheduling. Modules may call the scheduler from other threads,
    // and would otherwise get in between and find events loaded but not yet scheduled.
    Scheduler::Lock lock(scheduler());
    load_scheduled_events(panel);
    scheduler().RescheduleEvents(true);
  }
  if (h.splash) h.product.DestroySplash(h.splash);
  // HostSetSplashText tests this handle, so it must not outlive the window.
  h.splash = nullptr;

  h.redraw_list = true;
  h.rebuild_list = h.refresh_profiles = false;
  // Sent and not posted, so this first timer pass is over before the batch command line is read.
  SendMessageA(panel, WM_TIMER, 0, 0);
  // The batch's runs start from the timer posted below, once the panel is
  // on show: the panel is what a batch run shows while it works.
  s.batch_finished = RunBatchCommandLine(panel, h.command_line.c_str(), &s.batch_lines_taken);
  s.batch_failed = s.batch_finished != 0;

  // The setting is stored the other way round: 0 means scheduled items are on.
  s.scheduler_on = read_ini_int({"Defaults", "DisableScheduledItems", 0, INT_MAX}) == 0;
  scheduler().SetEnabled(s.scheduler_on);
  ShowNextScheduledRun(panel);

  short start = 0, offset = 0;
  // These are the two numbers on_destroy saved: the index of the top row and the index of the
  // selected profile.
  ReadListPosition(&start, &offset);
  if (ListView_GetItemCount(s.list) > 0) {
    ListView_EnsureVisible(s.list, start, FALSE);
    ListView_SetItemState(s.list, offset, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // With batch lines waiting, pending refreshes are dropped and a schedule tick is posted, so the
  // batch need not wait for the first two-second tick.
  if (s.batch_lines_taken > 0) {
    h.redraw_list = h.rebuild_list = h.refresh_profiles = false;
    PostMessageA(panel, WM_TIMER, kTimerSchedule, 0);
  }
  for (int id : {19210, 19220, 19230, 19200}) AddControlFrameOnOldWindows(panel, id);
  ClearProgressPanes(panel);
  CenterWindowOnScreen(panel);
  RefreshPanelCommands(panel, true);

  // The grip is replaced before the layout is captured, so the capture meets the new control. The
  // saved placement comes after the capture, because it may change the size that the capture is to
  // record.
  replace_size_grip(panel);
  CapturePanelLayout(panel);
  PlacePanelFromSettings(panel);
  // Posted, so the version joins the title only once this set-up has returned to the message loop.
  PostMessageA(panel, kMsgAppendVersion, 0, 0);
  snmp::SendSnmpTrap("Vexlanes is Up");
  // The hooks are set before the server starts, so that its first request finds them.
  remote::SetServerHooks(remote::DefaultServerHooks());
  remote::StartRemoteServer();
  if (ProxyDetectedAtStart()) {
    // Cleared before the message box opens, since the box runs a message loop of its own while it
    // waits.
    ClearProxyDetected();
    ShowHostMessageId(panel, 32033, 32034, MB_OK);
  }
  start_services_of_modules();

  s.ready = true;
  h.panel_ready = true;
  // A stop asked for while the panel was being built had no ready panel to act on it, so it is
  // taken up here as an exit command.
  if (h.stop_requested) PostMessageA(panel, WM_COMMAND, kCmdExit, 0);
  // The service keeps its panel hidden until a user starts the program.
  if (!(h.service_mode && h.service_panel_hidden)) {
    // The panel may already be maximised, and a plain SW_SHOWNORMAL would undo that.
    ShowWindow(panel, IsZoomed(panel) ? SW_SHOWMAXIMIZED : SW_SHOW);
    SetForegroundWindow(panel);
  }
}

// WM_DESTROY reaches the panel while its child windows still exist, so list position and view mode
// can be read here. Settings are written first, then resources are released, and the shared
// handles are cleared last.
void on_destroy(HWND panel) {
  HostState& h = host();
  PanelState& s = panel_state();
  WriteListPosition(static_cast<short>(ListView_GetTopIndex(s.list)),
                    static_cast<short>(GetSelectedProfileIndex(s.list)));
  write_ini_int({"Defaults", "ListView", 0, 3}, ListViewMode());
  for (UINT_PTR id : {kTimerSchedule, kTimerListRefresh, kTimerBatchEnd, kTimerLayoutRetry}) KillTimerCompat(panel, id);
  SavePanelPlacement(panel);
  Coolbar_DestroyCoolbar(panel);
  RemoveTrayIcon(panel);

  // A running site manager is asked to close through the link module.
  char folder[MAX_PATH] = {}, path[MAX_PATH * 2] = {};
  VXUI_GetLocalDirectory(nullptr, folder);
  VXUI_ConstructFullFilename(folder, "VXM_LINK.DLL", path);
  // Without the link module, or without its export, this step is skipped. The event handle belongs
  // to this code, so it is closed after signalling.
  if (HMODULE link = LoadLibraryA(path)) {
    using CreateEventProc = HANDLE(WINAPI*)();
    if (auto create = reinterpret_cast<CreateEventProc>(
            reinterpret_cast<void*>(GetProcAddress(link, "VXLA_CreateSiteMgrEvent"))))
      if (HANDLE event = create()) {
        SetEvent(event);
        CloseHandle(event);
      }
    FreeLibrary(link);
  }

  HMENU menu = GetMenu(panel);
  // Windows destroys a menu still attached to a window along with that window. Detaching it first
  // leaves exactly one owner, this code.
  SetMenu(panel, nullptr);
  if (menu) DestroyMenu(menu);
  // The font still set on the dialog itself is spared; only a separate bold font is deleted.
  if (s.bold_font && s.bold_font != reinterpret_cast<HFONT>(SendMessageA(panel, WM_GETFONT, 0, 0)))
    DeleteObject(s.bold_font);
  s.bold_font = nullptr;
  if (s.small_images) ImageList_Destroy(s.small_images);
  if (s.normal_images) ImageList_Destroy(s.normal_images);
  s.small_images = s.normal_images = nullptr;
  // From here on the handles say there is no panel. The hidden main window tests h.panel and
  // h.panel_ready before it brings the panel forward.
  SetMainPanelWindow(nullptr);
  h.panel = nullptr;
  h.panel_ready = false;
  s.ready = false;
  s.panel = s.list = s.tabs = nullptr;
}

// The command goes to the module whose kind matches the current tab and which offers the function.
// Without one the answer is 0.
INT_PTR on_module_panel_command(UINT message, WPARAM wp, LPARAM lp) {
  for (const auto& m : modules())
    if (m->kind == panel_state().current_tab_kind)
      if (auto fn = m->function<FN_VXM_OnPanelCommand>()) return fn(message, wp, lp);
  return 0;
}

// A dialog procedure's return value only says whether the message was handled. The real result has
// to be stored in DWLP_MSGRESULT, with TRUE returned beside it.
INT_PTR answer(HWND panel, LRESULT result) {
  SetWindowLongPtrA(panel, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace

// Returns only when the dialog has ended. If the template cannot be loaded it returns at once, and
// the main window then closes itself just as after a normal end.
void run_main_panel() {
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(100);
  if (!tpl) return;
  DialogBoxIndirectParamA(LanguageModule(), tpl, nullptr, Big_Buttons_Dialog, 0);
}

void center_on_screen(HWND window) { CenterWindowOnScreen(window); }

}  // namespace vxh

// TRUE means the message is dealt with; FALSE lets the dialog manager's default handling go on,
// even where a part of the panel has already acted on the message.
extern "C" INT_PTR CALLBACK Big_Buttons_Dialog(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
  using namespace vxh;
  PanelState& s = panel_state();
  HostState& h = host();
  switch (message) {
    case WM_INITDIALOG:
      on_init(panel);
      // FALSE keeps the dialog manager from moving the focus to its default control.
      return FALSE;
    case WM_COMMAND:
      OnPanelCommand(panel, message, wp, lp);
      return TRUE;
    case kMsgRunCommand:
      RunPanelCommand(panel, wp, lp);
      return TRUE;
    case kMsgRemoteWork:
      remote::RunRemoteGuiWork(lp);
      return TRUE;
    case WM_TIMER:
      OnPanelTimer(panel, wp);
      return TRUE;
    case kMsgTrayIcon:
      OnTrayIcon(panel, wp, lp);
      return TRUE;
    case WM_ENTERMENULOOP:
      OnMenuLoop(panel, true);
      return TRUE;
    case WM_EXITMENULOOP:
    case kMsgMenuClosed:
      OnMenuLoop(panel, false);
      return TRUE;
    case kMsgProfileListRequest:
      AnswerProfileListRequest(reinterpret_cast<ProfileListRequest*>(lp));
      return answer(panel, 1);
    case kMsgListRefresh:
      // All three flags are raised first, so the timer pass forced by the next line does a full
      // refresh.
      h.redraw_list = h.rebuild_list = h.refresh_profiles = true;
      SendMessageA(panel, kMsgTimerPassNow, 0, 0);
      return TRUE;
    case kMsgTimerPassNow:
      SendMessageA(panel, WM_TIMER, 0, 0);
      RefreshPanelCommands(panel, true);
      return TRUE;
    case kMsgSetTitle:
      set_panel_title(panel);
      return TRUE;
    case kMsgAppendVersion:
      append_version(panel);
      return TRUE;
    case kMsgLayout:
      LayOutPanel(panel);
      return TRUE;
    case kMsgLayoutBelowBar:
      LayOutBelowToolbar(panel, wp != 0);
      return TRUE;
    case kMsgModuleCommand1:
    case kMsgModuleCommand2:
      return answer(panel, on_module_panel_command(message, wp, lp));
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->idFrom == 12301) OnListNotify(panel, header);
      if (header->idFrom == 1097 && header->code == TCN_SELCHANGE) OnTabChanged(panel);
      return FALSE;
    }
    case WM_WINDOWPOSCHANGING:
      OnPanelPositionChanging(panel, reinterpret_cast<WINDOWPOS*>(lp));
      return FALSE;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) {
        s.minimised = true;
        SyncModelessMinimized();
      } else if (wp == SIZE_RESTORED) {
        s.minimised = false;
        RestoreModelessDialog();
      } else if (wp == SIZE_MAXIMIZED) {
        VXUI_ShowGrowBox(panel, 32001, SW_HIDE);
      }
      Coolbar_Resize(panel);
      return FALSE;
    case WM_GETMINMAXINFO:
      // Windows can ask for size limits before the starting rectangle is known; an empty one
      // leaves the defaults. Once it is set, the panel cannot get smaller than that: left 100 and
      // right 740 give a minimum width of 640.
      if (s.initial_rect.right > s.initial_rect.left) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = s.initial_rect.right - s.initial_rect.left;
        info->ptMinTrackSize.y = s.initial_rect.bottom - s.initial_rect.top;
      }
      return TRUE;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (item->CtlID != 12301) return FALSE;
      // This message can arrive before on_init has filled s.list, so the list is looked up by its
      // id.
      HWND list = GetDlgItem(panel, 12301);
      HDC dc = GetDC(list);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
      TEXTMETRICA tm = {};
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(list, dc);
      // Rows are at least 16 pixels high, the width of the small images: a text height of 13 gives
      // 11 and is raised to 16, while 20 gives 18.
      int height = tm.tmHeight - 2;
      item->itemHeight = height < 16 ? 16 : height;
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wp != 12301) return FALSE;
      DrawListViewItem(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_INITMENU:
      Coolbar_Initmenu(panel, reinterpret_cast<HMENU>(wp));
      return FALSE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      return answer(panel, Coolbar_Palette(panel, message, wp));
    case WM_DISPLAYCHANGE: {
      int depth = static_cast<int>(wp);
      // The message also comes when only the resolution changes, so the new depth is compared with
      // the stored one. It is stored before the box opens, so a repeat with the same depth stays
      // silent.
      if (depth != s.colour_depth) {
        s.colour_depth = depth;
        std::string text = text_string(11075);
        MessageBoxA(panel, text.c_str(), "Vexlanes", MB_OK | MB_ICONINFORMATION);
      }
      return FALSE;
    }
    case WM_CLOSE:  // the close box is the Close command
      // Returning TRUE suppresses the default handling of WM_CLOSE, which would turn it into a
      // Cancel command.
      PostMessageA(panel, WM_COMMAND, kCmdClose, 0);
      return TRUE;
    case WM_DESTROY:
      on_destroy(panel);
      return FALSE;
  }
  return FALSE;
}
