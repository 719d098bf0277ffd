// The module's text viewer "View Report": a text file, or the text report
// of a session that the engine is still building, with one buffer per
// report view. A report run shows it modeless and drives it with the
// messages below; an unattended run keeps it hidden and saves through it.
#pragma once

#include <windows.h>

#include <string>

#include "quillan.h"
#include "quillan_ini.h"
#include "schedule_event.h"

namespace vxlog {

// Private messages to the viewer.
constexpr UINT kViewerComplete = WM_USER + 100;  // 1124: the report is complete
constexpr UINT kViewerProgress = WM_USER + 101;  // 1125: progress, views and counts
constexpr UINT kViewerPages = WM_USER + 500;     // 1524: page numbers

enum ViewerKind : int { kViewReportSession = 0, kViewTextFile = 1 };
constexpr int kViewerTabStops = 32;

// Shared by the caller and the window for the window's life.
struct ViewerRecord {
  int kind = kViewReportSession;
  char file[MAX_PATH] = "";        // kind 1
  char title[80] = "";             // kind 1
  int lines_per_page = 0;          // 0 read as 60
  volatile LONG closing = 0;       // set once the window began to close
  volatile LONG done = 0;          // the report is complete or stopped
  ReportSession* session = nullptr;
  int view_kind = 0;               // 0 to 9: what the report's views are by
  std::string report_name;
  int colour_coded = 0;
  WORD tab_count = 0;
  WORD tabs[kViewerTabStops] = {}; // character columns
  LogScheduleEvent* unattended = nullptr;
  WORD help_context = 4116;
  bool save_failed = false;        // a save of the first view could not be written
};

// The viewer's dialog procedure (template 320); lParam is the record.
INT_PTR CALLBACK MegaViewDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Fills the view list with the session's view descriptions and selects
// `select`; the title follows the current view.
void FillViewList(ViewerRecord* record, HWND dialog, int select);
void SetViewerTitle(ViewerRecord* record, HWND dialog);

// Writes the viewer's text, line by line, to a file: the first view (or a
// single one) creates it, later views append. `type` 1 plain text with the
// tabs expanded to the tab stops, 2 with the style codes. In an unattended
// run the event names the file and type; otherwise the first view asks.
// 1 when done or cancelled, 0 when the file could not be written.
int SaveViewerText(HWND dialog, int kind, int line_count, int tab_count, const WORD* tabs, bool several,
                   bool first, std::string* file, int* type, const LogScheduleEvent* unattended);

}  // namespace vxlog
