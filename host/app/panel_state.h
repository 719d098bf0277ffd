// The main panel's state, one instance for the program's life, and the
// messages, timers and routines its files share. Everything here runs in
// the GUI thread, except the answer to message 1457 (see panel_list.cpp).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "vx_protocol.h"

namespace vxh {

// Messages the panel understands besides the standard ones.
inline constexpr UINT kMsgProfileListRequest = 1457;
inline constexpr UINT kMsgListRefresh = 1458;
inline constexpr UINT kMsgRunCommand = 3032;  // a command without the busy test
inline constexpr UINT kMsgSetTitle = 5023;
inline constexpr UINT kMsgAppendVersion = 5026;
inline constexpr UINT kMsgLayout = 5029;
inline constexpr UINT kMsgTrayIcon = 5031;
inline constexpr UINT kMsgTimerPassNow = 5033;
inline constexpr UINT kMsgMenuClosed = 5034;
inline constexpr UINT kMsgLayoutBelowBar = 8024;
inline constexpr UINT kMsgModuleCommand1 = 8025;
inline constexpr UINT kMsgModuleCommand2 = 8026;

inline constexpr UINT_PTR kTimerSchedule = 1;
inline constexpr UINT_PTR kTimerListRefresh = 2;
inline constexpr UINT_PTR kTimerBatchEnd = 3;
inline constexpr UINT_PTR kTimerLayoutRetry = 15998;

inline constexpr UINT kTrayIconId = 10;

// The record message 1457 fills.
struct ProfileListRequest {
  UINT32 count;
  PROFILE** profiles;
};

struct PanelAnchor {
  int id;
  bool move_x, move_y, grow_x, grow_y;
  HWND window = nullptr;
  RECT rect = {};
};

struct PanelState {
  HWND panel = nullptr;
  HWND list = nullptr;
  HWND tabs = nullptr;
  HFONT bold_font = nullptr;
  HIMAGELIST small_images = nullptr, normal_images = nullptr;

  int current_tab_kind = -1;
  int columns_kind = -1;
  int sort_column = 0;
  PROFILE* current = nullptr;
  PROFILE* previous = nullptr;
  bool first_refresh = true;
  bool profile_commands_enabled = false;

  bool busy = false;
  // The busy flag was set by an open menu (not by a command): closing the
  // menu clears it before the command the menu posted arrives.
  bool menu_hold = false;
  bool timer_pass_active = false;
  bool exiting = false;
  bool exit_pending = false;  // an exit that came while a command ran
  struct {
    UINT message = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
  } deferred;
  std::string select_after_refresh;

  bool resize_pending = false, layout_initialised = false, minimised = false, ready = false;
  bool shell_has_tray = false, scheduler_on = true, tray_icon = false;
  bool list_refresh_running = false;

  // Batch state: lines the modules took, the finished flag, and the panel's
  // run flags handed to the scheduler. A refused line and a failed or
  // cancelled run end the program with different codes.
  int batch_lines_taken = 0;
  int batch_finished = 0;
  bool batch_failed = false;
  bool batch_run_failed = false;
  int run_under_way = 0;
  int detached = 0;

  int colour_depth = 0;  // bits per pixel of the display, to notice a change
  RECT initial_rect = {};
  int width = 0, height = 0;
  int tab_area_top = -1;  // the top of 1101 last placed under the tool bar
  PanelAnchor anchors[9] = {
      {32001, true, true, false, false}, {1132, false, true, true, false}, {12301, false, false, true, true},
      {19200, false, true, false, false}, {19210, false, true, false, false}, {19220, false, true, false, false},
      {19230, false, true, false, false}, {1097, false, false, true, true},  {1101, false, false, true, true}};

  // Copies of the profile list handed out through message 1457; kept until
  // the panel ends, since the asking thread reads them after the answer.
  std::vector<std::unique_ptr<std::vector<PROFILE*>>> handed_out;
};

PanelState& panel_state();

// String `id` of the language library ("" when missing).
std::string text_string(UINT id);
// Menu resource `id` of the product library, loaded; null when missing.
HMENU load_product_menu(UINT id);

// panel_list.cpp
int GetSelectedProfileIndex(HWND list);
PROFILE* SelectedProfile();
void RefreshPanelCommands(HWND panel, bool apply);
int RefreshProfileListView(HWND panel, bool rebuild, bool refresh_each);
void UpdateModuleInfoArea(int step);
void SortProfileRows();
void SetListViewMode(int mode);  // 0 details, 1 large icons, 2 small icons, 3 list
int ListViewMode();
void AnswerProfileListRequest(ProfileListRequest* request);
void FillPanelTabs(HWND panel);
void OnListNotify(HWND panel, NMHDR* header);
void OnTabChanged(HWND panel);

// panel_layout.cpp
void CapturePanelLayout(HWND panel);
void OnPanelPositionChanging(HWND panel, WINDOWPOS* pos);
void LayOutPanel(HWND panel);
void LayOutBelowToolbar(HWND panel, bool force);
void PlacePanelFromSettings(HWND panel);
void SavePanelPlacement(HWND panel);
int PixelsToDialogWidth(int pixels);
int PixelsToDialogHeight(int pixels);

// panel_timers.cpp
void OnPanelTimer(HWND panel, UINT_PTR id);
void ShowNextScheduledRun(HWND panel);
std::string FormatTimeUntil(long seconds);
void StartListRefreshTimer(HWND panel);
void RequestRedraw(HWND panel, bool full);

// panel_commands.cpp
void OnPanelCommand(HWND panel, UINT message, WPARAM wp, LPARAM lp);
void RunPanelCommand(HWND panel, WPARAM wp, LPARAM lp);
void EndPanelCommand(HWND panel);
void CALLBACK ResumeDeferredCommand();
void OnTrayIcon(HWND panel, WPARAM wp, LPARAM lp);
void OnMenuLoop(HWND panel, bool entering);
void HidePanel(HWND panel);
void RestorePanel(HWND panel);
void RemoveTrayIcon(HWND panel);
// Removes the profile's events once its module has deleted it; the
// deletion's answer.
INT_PTR DeleteProfileAndEvents(HWND owner, PROFILE* profile);

// panel_actions.cpp
void RunRealtimePasses(HWND panel);
void StartSiteManager(HWND panel, PROFILE* selected);

// panel_batch.cpp
int RunBatchCommandLine(HWND panel, const char* command_line, int* taken);
int OfferBatchLine(HWND panel, const char* line, int* taken);

// saved_report_viewer.cpp
void ViewSavedReport(HWND panel);
int GetDocumentKind(const char* file_name);

// scheduler_dialog.cpp: the scheduler dialog over the owner; its result.
INT_PTR RunSchedulerDialog(HWND owner, PROFILE* profile);

// count_down_dialog.cpp
// Runs the count-down over the owner until it ends: 1 run, 2 cancelled.
INT_PTR RunCountDown(HWND owner);

}  // namespace vxh

extern "C" __declspec(dllexport) INT_PTR CALLBACK Big_Buttons_Dialog(HWND panel, UINT message, WPARAM wp, LPARAM lp);
extern "C" __declspec(dllexport) INT_PTR CALLBACK SchedulerDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
extern "C" __declspec(dllexport) INT_PTR CALLBACK WaitAndCountDownDlg(HWND dialog, UINT message, WPARAM wp,
                                                                     LPARAM lp);
