// The search for a site's logs that a new profile starts with: FindLogs.dll
// loaded by its full path in the program folder for the one call, its
// status window with Cancel, and the profile made of each log it found.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixed_field.h"
#include "language.h"
#include "log_detection.h"
#include "log_ids.h"
#include "module_state.h"
#include "progress_dialog.h"
#include "vx_messages.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Where a Yes to the instructions question leads.
constexpr char kInstructionsPage[] = "http://www.example.com/vexlane/findlogs.htm";

struct FindStatus {
  HWND window = nullptr;
  HWND owner = nullptr;         // disabled while the window is open
  HWND previous_modeless = nullptr;
  bool cancel = false;          // Cancel pressed since the last callback
  HFONT bold = nullptr;
} g_status;

// A found log's location by its prefix, as profile files keep them (the
// engine's own reading of them is not among its exports).
struct LogPrefix {
  const char* prefix;
  UINT32 protocol;
};
constexpr LogPrefix kLogPrefixes[] = {
    {"odbc:", LOGPROTOCOL_ODBC}, {"file:///", LOGPROTOCOL_FILE}, {"http://", LOGPROTOCOL_HTTP}, {"ftp://", LOGPROTOCOL_FTP}};

const LogPrefix* MatchLogPrefix(const char* path) {
  for (const LogPrefix& p : kLogPrefixes)
    if (_strnicmp(path, p.prefix, strlen(p.prefix)) == 0) return &p;
  return nullptr;
}
UINT32 PrefixToProtocol(const char* path) {
  const LogPrefix* p = MatchLogPrefix(path);
  return p ? p->protocol : static_cast<UINT32>(LOGPROTOCOL_FILE);
}
const char* SkipProtocolPrefix(const char* path) {
  const LogPrefix* p = MatchLogPrefix(path);
  return p ? path + strlen(p->prefix) : path;
}

INT_PTR CALLBACK FindRemoteStatusDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      g_status.bold = vxh::PrepWindowFonts(dialog);
      if (g_status.bold == own) g_status.bold = nullptr;
      if (g_status.bold) vxh::SwitchFontToBold(dialog, IDT_FIND_STATUS, g_status.bold);
      HWND picture = GetDlgItem(dialog, IDC_FIND_PICTURE);
      SetWindowLongPtrA(picture, GWL_STYLE,
                        (GetWindowLongPtrA(picture, GWL_STYLE) & ~SS_TYPEMASK) | SS_ICON | SS_CENTERIMAGE);
      SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(module().icons[0]), 0);
      return TRUE;
    }
    case kMsgSetCaption:
      SetWindowTextA(dialog, reinterpret_cast<const char*>(lparam));
      return TRUE;
    case kMsgSetStatus:
      SetDlgItemTextA(dialog, IDT_FIND_STATUS, reinterpret_cast<const char*>(lparam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDCANCEL:
          g_status.cancel = true;
          EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
          return TRUE;
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_INDEX, 0);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      // Closing the window asks the search to stop; the search closes it.
      g_status.cancel = true;
      return TRUE;
    case WM_DESTROY:
      if (g_status.bold) DeleteObject(g_status.bold);
      g_status.bold = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

bool OpenFindRemoteStatus(HWND owner) {
  if (g_status.window) return true;
  LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_FIND_STATUS);
  g_status.cancel = false;
  g_status.window = t ? CreateDialogIndirectParamA(module().language, t, owner, FindRemoteStatusDlg, 0) : nullptr;
  if (!g_status.window) return false;
  g_status.owner = owner;
  if (owner) EnableWindow(owner, FALSE);
  g_status.previous_modeless = vxh::current_modeless_dialog();
  vxh::set_current_modeless_dialog(g_status.window);
  ShowWindow(g_status.window, SW_SHOW);
  UpdateWindow(g_status.window);
  return true;
}

void CloseFindRemoteStatus() {
  if (!g_status.window) return;
  vxh::set_current_modeless_dialog(g_status.previous_modeless);
  if (g_status.owner && IsWindow(g_status.owner)) EnableWindow(g_status.owner, TRUE);
  DestroyWindow(g_status.window);
  g_status = FindStatus{};
}

int WINAPI RemoteLogFileCallback(HWND owner, const char* status) {
  if (!g_status.window && !OpenFindRemoteStatus(owner)) return 1;
  if (status && status[0]) SendMessageA(g_status.window, kMsgSetStatus, 0, reinterpret_cast<LPARAM>(status));
  // A Cancel that arrives while this call pumps counts at once.
  for (int pass = 0; pass < 2; ++pass) {
    if (g_status.cancel) {
      g_status.cancel = false;
      return 1;
    }
    if (pass == 0) vxh::PumpMessages();
  }
  return 0;
}

int FindRemoteLogs(HWND owner, FindLogsRecord* record) {
  if (GetModuleProfileInt("Defaults", "DisableRemoteLogFileSearch", 0) != 0) return kNoLogsFound;
  HMODULE library = LoadLibraryExA((module().program_folder + "FindLogs.dll").c_str(), nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return kNoLogsFound;
  auto find = reinterpret_cast<FindLogsFindProc>(reinterpret_cast<void*>(GetProcAddress(library, "FindLogs_Find")));
  if (!find) {
    FreeLibrary(library);
    return kNoLogsFound;
  }
  // The record's three helper slots are 32 bits wide and stay 0: a 64-bit
  // function address does not fit them.
  record->count = 0;
  find(0, owner, record, RemoteLogFileCallback, 0);
  CloseFindRemoteStatus();
  FreeLibrary(library);
  if (record->count > FINDLOGS_MAX_LOGS) record->count = FINDLOGS_MAX_LOGS;
  switch (record->result) {
    case FINDLOGS_FOUND: return record->count ? kLogsFound : kNoLogsFound;
    case FINDLOGS_STOPPED: return kLogSearchStopped;
    case FINDLOGS_INSTRUCTIONS:
      if (MessageBoxById(owner, IDS_VIEW_INSTRUCTIONS, IDS_VIEW_INSTRUCTIONS_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES)
        ShellExecuteA(owner, "open", kInstructionsPage, nullptr, nullptr, SW_SHOWNORMAL);
      return kNoLogsFound;
    default: return kNoLogsFound;
  }
}

void MakeProfileFromFoundLog(HWND, AnalysisProfile* p, const FindLogsRecord* record, int index) {
  if (index < 0 || index >= record->count || index >= FINDLOGS_MAX_LOGS) return;
  // The record's texts come from outside: each is read only to its field's end.
  auto text = [](const char(&field)[FINDLOGS_TEXT_LEN]) { return std::string(field, strnlen(field, sizeof field)); };
  const FindLogsFoundLog& log = record->logs[index];
  const std::string site = text(log.site), url = text(log.url), user = text(log.username),
                    password = text(log.password), home_pages = text(log.home_pages);
  const WORD pattern = log.kind == FINDLOGS_KIND_REFERRER ? IDS_FOUND_REFERRER_LOG
                       : log.kind == FINDLOGS_KIND_AGENT  ? IDS_FOUND_AGENT_LOG
                                                          : IDS_FOUND_ACCESS_LOG;
  snprintf(p->Description, sizeof p->Description, LoadLngString(pattern, 2), site.c_str());
  ServerList_FreeContents(&p->Servers);
  ServerList_SetProtocol(&p->Servers, PrefixToProtocol(url.c_str()));
  ServerList_AddServer(&p->Servers, "Remote", SkipProtocolPrefix(url.c_str()), user.c_str(), password.c_str());
  snprintf(p->HomePageBaseDir, sizeof p->HomePageBaseDir, "http://%s/", site.c_str());
  if (!home_pages.empty()) {
    std::string defaults = p->HomePageDefaults;
    if (!defaults.empty()) defaults += ' ';
    CopyField(p->HomePageDefaults, (defaults + home_pages).c_str());
  }
  CopyField(p->HomePageUsername, user.c_str());
  CopyField(p->HomePagePassword, password.c_str());
  p->DNSLookup = log.dns_lookup ? 1 : 0;
  // Only the database options there are: anything else means none.
  p->BrisklaneFlag = log.database <= 2 ? log.database : 0;
  p->RealtimeAnalysis = 0;
  p->IncrementalUpdate = 0;
  p->RealtimeReportFrequency = 0;
  p->RealtimeReportInterval = 0;
  p->RealtimeReports = 0;
  p->LogFileFormat = 0;
  p->ReportSaveToPath[0] = '\0';
  p->ODBCDataSource[0] = '\0';
}

}  // namespace vxlog
