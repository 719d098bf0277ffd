// The report dialog both modules show: memorized reports on the left, the
// module's content page, the Style page and the Save As / Mail To page in a
// tab control, and Memorize, Delete and Start (OK when picking a report for
// a schedule). Each module brings its template, control ids, content page
// and the reading and writing of its memorized-report file.
#pragma once

#include <windows.h>

#include <cstddef>

#include "report_dialogs.h"
#include "report_module.h"

namespace vxrep {

// Where a module's report record keeps what the dialog reads and writes
// itself.
struct ReportRecordFields {
  char* file_path;    // kRecordPathSize: the memorized file chosen or made
  char* description;  // kRecordDescriptionSize
  char* language;     // kRecordTextSize
  char* style;        // kRecordTextSize
  char* title;        // kRecordTextSize
  DestinationFields destination;
};
constexpr size_t kRecordPathSize = 260, kRecordDescriptionSize = 80, kRecordTextSize = 256;

struct ReportDialogIds {
  int picture, memorized_frame, memorized, tabs, memorize, remove, start, help;
};

struct ReportStylePageIds {
  int template_id;
  int title, language, style;
  int bold_labels[3];  // 0 ends the list
};

// A module's content page, made with CreateReportPage: it shows the record
// on kMsgReloadContent and stores into it on WM_COMMAND IDOK, answering 0,
// or kPageInvalid after turning `tab` to `index`.
using ContentPageMaker = HWND (*)(HWND parent, const RECT& area, void* record, HWND tab, int index);

struct ReportDialogSetup {
  const ReportModule& (*module)();
  int template_id;
  ReportDialogIds ids;
  const char* content_caption;  // the first tab
  ContentPageMaker content_page;
  ReportStylePageIds style;
  const char* default_title;  // shown when the record has neither title nor description
  UINT delete_icon;           // of the question before Delete
  DWORD help_topic;
  void (*show_help)(HWND dialog, DWORD topic);
  // Fills the record from the memorized file at `path`; "" gives the
  // defaults. True when a memorized report was read.
  bool (*read)(void* record, const char* path);
  bool (*write)(const void* record, const char* path);
  // An empty or "(Default)" language becomes the module's report language.
  void (*resolve_language)(char* language);
  // Asked when Start has filed the settings; false keeps the dialog open.
  // Null: nothing to check.
  bool (*may_start)(HWND dialog, const void* record);
};

struct ReportDialogRun {
  void* record;
  ReportRecordFields fields;
  bool pick;       // OK instead of Start, and Memorize finishes the dialog
  bool two_pages;  // without the Save As / Mail To page
};

// 1 when the report is to be made with the record's settings (when
// picking: a report was chosen or memorized, its file in the record), 0 on
// Cancel or when the template is missing.
INT_PTR RunReportDialog(HWND owner, const ReportDialogSetup& setup, const ReportDialogRun& run);

// A page of a tabbed report dialog: the module's template as a child of
// `parent` over `area`, given `param` at WM_INITDIALOG. Null when it could
// not be made.
HWND CreateReportPage(const ReportModule& module, HWND parent, const RECT& area, int template_id, DLGPROC proc,
                      LPARAM param);

// A page's refusal: the page comes forward with the focus on the field and
// answers kPageInvalid.
void RefusePage(HWND page, HWND tab, int index, int field);

}  // namespace vxrep
