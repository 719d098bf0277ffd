// The monitor pages of NT services, NT event logs, SNMP traps, Windows and
// NetWare systems, files and log files, one file each, with their dialogs.
#pragma once
#include <windows.h>

#include <cstdint>

#include "alert_profile.h"
#include "editor_page.h"

namespace vxalrt::editor {

// NT service page.
INT_PTR CALLBACK ServicePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Lists the services of the profile's machine and chooses `service` (or
// the first line). A null page only frees the last listing; a null
// profile only empties the list.
void ServicePage_FillServices(HWND page, const char* service, const AlertProfile* profile);
void ServicePage_Save(HWND page, AlertProfile* profile);
bool ServicePage_Validate(HWND page, AlertProfile* profile);
// Rights the page asks of the service manager to list services.
constexpr DWORD kServiceListAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE;

// NT event page and its filters dialog.
INT_PTR CALLBACK EventPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void EventPage_FillTypes(HWND page, uint32_t mask);
uint32_t EventPage_ReadTypes(HWND page);
void EventPage_FillSources(HWND page, bool all_sources, const StringList& app, const StringList& sec,
                           const StringList& sys);
bool EventPage_SaveSources(HWND page, bool* all_sources, StringList* app, StringList* sec, StringList* sys);
void EventPage_Save(HWND page, AlertProfile* profile);
bool EventPage_Validate(HWND page, AlertProfile* profile);
// lParam is the profile; 1 on OK, 0 on Cancel.
INT_PTR CALLBACK EventFiltersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int EventFilters_FillBoolOps(HWND combo, int32_t stored);
int EventFilters_FillStringOps(HWND combo, int32_t stored);
int EventFilters_FillFields(HWND combo, int32_t stored);
int EventFilters_UpdateControls(HWND dialog);

// SNMP trap page and its two dialogs.
INT_PTR CALLBACK SnmpTrapPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void SnmpTrapPage_ShowTrapTypes(HWND page, const StringList& types);
void SnmpTrapPage_ShowAddresses(HWND page, const StringList& addresses);
void SnmpTrapPage_ReadTrapTypes(HWND page, StringList* types);
void SnmpTrapPage_ReadAddresses(HWND page, StringList* addresses);
void SnmpTrapPage_UpdateControls(HWND page);
void SnmpTrapPage_Save(HWND page, AlertProfile* profile);
bool SnmpTrapPage_Validate(HWND page, AlertProfile* profile);
// The label of a stored trap type entry ("s2", "s6:12").
void TrapTypeLabel(const char* entry, bool added, char* out, int size);
// A trap monitor that would run recovery steps for traps from anyone:
// warned about, never refused.
void WarnOpenTrapRecovery(HWND owner, const AlertProfile* profile);
#pragma pack(push, 1)
// What the trap type and address dialogs answer: one leading word, then
// the text.
struct TrapEntryRecord {
  uint32_t reserved;
  char text[1020];
};
#pragma pack(pop)
INT_PTR CALLBACK SelectTrapTypeDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EnterIpAddressDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Windows System and Netware Server pages.
INT_PTR CALLBACK WindowsSystemPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK NetwareServerPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void WindowsSystemPage_Save(HWND page, AlertProfile* profile);
bool WindowsSystemPage_Validate(HWND page, AlertProfile* profile);
inline void NetwareServerPage_Save(HWND page, AlertProfile* profile) { WindowsSystemPage_Save(page, profile); }
inline bool NetwareServerPage_Validate(HWND page, AlertProfile* profile) {
  return WindowsSystemPage_Validate(page, profile);
}

// The location controls of the File and Log File pages.
enum FileLocationKind : int { kLocationWeb = 0, kLocationLocal = 1, kLocationFtp = -1 };
void FileScheme_Fill(HWND list, int* kind);
void FileScheme_ShowPath(HWND page, const char* location);
void FileScheme_ComposePath(HWND page, char* out, int size);
void FileScheme_UpdateButtons(HWND page, int* kind);
// The page's own copies of the server login, written back on save.
struct FileLogin {
  char user[256] = "";
  char password[256] = "";
  // The server ("scheme://host") they were given for; "" for a local path.
  char server[300] = "";
};
// Takes the profile's login and the server of its location.
void FileLogin_Take(FileLogin* login, const MonitorConfig* config);
// "scheme://host" of a location in lower case, "" for a local path.
void FileLocation_Server(const char* location, char* out, int size);
// Stores the composed location and the login. A location longer than
// HostName is not stored (false); a login given for another server than
// the location's is dropped, so it never goes to a server it was not
// typed for.
bool FileScheme_SaveLocation(HWND page, MonitorConfig* config, const FileLogin& login);
constexpr char kLocationTooLong[] = "The file path is too long. It can have at most 255 characters.";
// Browse: the file dialog with this title, the choice into the path edit.
void FileScheme_Browse(HWND page, const char* title);
// Login: the server login dialog for the kind; OK takes the address into
// the path edit and the user and password into `login`.
void FileScheme_Login(HWND page, int kind, FileLogin* login);

// What the File and Log File pages share: one page procedure around the
// location controls, with each page's own loading and buttons.
struct LocationPage {
  PageState state;
  PageSpec spec;
  const char* browse_title;
  void (*load)(HWND page, const MonitorConfig* config);
  // A button of the page's own; true when handled.
  bool (*command)(HWND page, int id, AlertProfile* profile);
  FileLogin login;
  int kind = kLocationLocal;
  bool too_long = false;  // the last save found the location too long
};
INT_PTR LocationPageDlg(LocationPage& kind, HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The location part of the save and of the check.
void LocationPage_Save(LocationPage& kind, HWND page, AlertProfile* profile);
bool LocationPage_Validate(LocationPage& kind, HWND page, AlertProfile* profile);

// File page.
INT_PTR CALLBACK FilePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void FilePage_Save(HWND page, AlertProfile* profile, const FileLogin& login);
bool FilePage_Validate(HWND page, AlertProfile* profile);

// Log File page and its filters dialog.
INT_PTR CALLBACK LogFilePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
void LogFilePage_Save(HWND page, AlertProfile* profile, const FileLogin& login);
bool LogFilePage_Validate(HWND page, AlertProfile* profile);
// lParam is the profile; 1 on OK, 0 on Cancel.
INT_PTR CALLBACK LogFileFiltersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int FillLogFilterOperators(HWND list, int32_t stored);
int FillFieldDelimiters(HWND list, int32_t stored);
void LogFileFilters_UpdateControls(HWND dialog);

}  // namespace vxalrt::editor
