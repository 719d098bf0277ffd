// The NT event monitor page: the machine whose event logs are read, the
// sources per log and the event types that are forwarded.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "select_system.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Moves the event monitor's settings between MonitorConfig and two list views whose check boxes
// are state images and whose rows carry their meaning in lParam. WM_INITDIALOG fills both lists
// from the config, clicks change just the row states, and EventPage_Save reads the rows back.
// EventPage_Validate judges the saved config and not the controls, so a save has to come first.
// SelectSystem works differently: it writes the chosen machine and logon to the config as soon as
// its dialog is accepted. The command handlers take their profile from g_page.
PageState g_page;

// State images are numbered from one, so kClear shows the first picture of the image list and
// kChecked the second. As state bits they are 0x1000 and 0x2000.
constexpr UINT kClear = INDEXTOSTATEIMAGEMASK(1), kChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr UINT kSelectAll = 40001, kSelectNone = 40002, kInvertAll = 40003;
constexpr char kAllSources[] = " All Sources";
constexpr char kImagesProp[] = "VxEventPageImages";
constexpr char kInvalidSelection[] = "Invalid Service Selection";

// Log ids of the source rows.
enum LogId : int { kLogApplication = 1, kLogSystem = 2, kLogSecurity = 3, kLogAll = 4 };

// One line of the type list. The image is a zero-based index into the same strip whose pictures 0
// and 1 are the check boxes, so the type icons start at 2. The bit becomes the row's lParam.
struct TypeRow {
  const char* text;
  int image;
  uint32_t bit;
};
constexpr TypeRow kTypeRows[] = {{"Error", 2, EVENTLOG_ERROR_TYPE},
                                 {"Warning", 3, EVENTLOG_WARNING_TYPE},
                                 {"Information", 4, EVENTLOG_INFORMATION_TYPE},
                                 {"Audit Success", 5, EVENTLOG_AUDIT_SUCCESS},
                                 {"Audit Failure", 6, EVENTLOG_AUDIT_FAILURE}};
// The five type bits together: 1 + 2 + 4 + 8 + 16.
constexpr uint32_t kAllTypes = 31;

int Count(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

bool IsChecked(HWND list, int row) {
  return (SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kChecked;
}

void SetChecked(HWND list, int row, bool checked) {
  LVITEMA item{};
  item.state = checked ? kChecked : kClear;
  item.stateMask = LVIS_STATEIMAGEMASK;
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// Returns the value AddRow stored: a LogId in the source list, an event type bit in the type list.
// The item starts zeroed, so a failed query reads as 0, which is neither.
LPARAM RowData(HWND list, int row) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}

// A negative image keeps LVIF_IMAGE out of the mask, so iImage is then ignored; the source rows
// use this. Asking for index Count places the row at the end.
void AddRow(HWND list, const char* text, int image, LPARAM data, bool checked) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE | (image >= 0 ? LVIF_IMAGE : 0);
  item.iItem = Count(list);
  item.pszText = const_cast<char*>(text);
  item.iImage = image;
  item.lParam = data;
  item.state = checked ? kChecked : kClear;
  item.stateMask = LVIS_STATEIMAGEMASK;
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The column takes the client width less the given margin: a list 200 pixels wide with a margin of
// 24 gets a column of 176.
void AddColumn(HWND list, const char* title, int narrower) {
  RECT r;
  GetClientRect(list, &r);
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>(title);
  column.cx = r.right - r.left - narrower;
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
}

// The comparison is exact, including case, so a saved name has to match the registry's spelling to
// be checked again.
bool InList(const StringList& list, const char* name) {
  for (const std::string& entry : list)
    if (entry == name) return true;
  return false;
}

// The sources of one log as the local registry lists them.
void AddLogSources(HWND list, const char* key_name, LogId log, bool all, const StringList& chosen) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_name, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
    return;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // RegEnumKeyExA overwrites size with the length of the name it returned, so it must be set
    // back to the full buffer on each pass. Otherwise a short name would leave too little room for
    // a longer one after it.
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    AddRow(list, name, -1, log, all || InList(chosen, name));
  }
  RegCloseKey(key);
}

// Finds the row by its whole text, leading space included, so callers need not assume that it is
// row 0. Gives -1 when there is no such row.
int AllSourcesRow(HWND list) {
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = kAllSources;
  return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// Toggles a check box by hand, since the boxes are plain state images. Clicks on the text or icon
// of a row, or outside the rows, change nothing.
void OnClick(HWND list, const NMITEMACTIVATE* click, bool sources) {
  LVHITTESTINFO hit{};
  hit.pt = click->ptAction;
  int row = static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (row < 0 || !(hit.flags & LVHT_ONITEMSTATEICON)) return;
  bool checked = IsChecked(list, row);
  // The All Sources row drives the whole list: every row, itself included, takes the opposite of
  // its own old state.
  if (sources && RowData(list, row) == kLogAll) {
    for (int i = 0, n = Count(list); i < n; ++i) SetChecked(list, i, !checked);
    return;
  }
  SetChecked(list, row, !checked);
  // Unchecking one source also clears All Sources, which would otherwise still be saved as all.
  // Checking sources one by one does not set it again.
  if (sources && checked) {
    int all = AllSourcesRow(list);
    if (all >= 0 && IsChecked(list, all)) SetChecked(list, all, false);
  }
}

void OnRightClick(HWND page, HWND list, const NMITEMACTIVATE* click) {
  HMENU menu = LoadMenuA(Context().instance, MAKEINTRESOURCEA(IDR_TIME_RANGE_MENU));
  if (!menu) return;
  RECT r;
  GetWindowRect(list, &r);
  // With TPM_RETURNCMD the chosen command comes back as the return value, or 0 if the menu is
  // dismissed, and no WM_COMMAND for it reaches the page.
  UINT command = TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON, r.left + click->ptAction.x,
                                r.top + click->ptAction.y, 0, page, nullptr);
  DestroyMenu(menu);
  // A command of 0 skips the loop. Any command other than the two compared here inverts each row,
  // the All Sources row included.
  for (int i = 0, n = Count(list); command && i < n; ++i)
    SetChecked(list, i, command == kSelectAll ? true : command == kSelectNone ? false : !IsChecked(list, i));
}

// An empty name stands for the local machine. The label is for display alone and is not written to
// the config.
void ShowSystem(HWND page, const char* system) {
  SetDlgItemTextA(page, IDC_SYSTEM_NAME, system[0] ? system : "Local System");
}

// Edits a copy of the logon, so that cancelling leaves the config as it was. A pointer to the
// local record can be handed over because the dialog is modal and ends before this function
// returns.
void SelectSystem(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  SystemLogonRecord record{};
  lstrcpynA(record.system, config->EventHostName, sizeof record.system);
  lstrcpynA(record.user, config->UserName, sizeof record.user);
  lstrcpynA(record.password, config->Password, sizeof record.password);
  if (DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_SELECT_SYSTEM), page, SelectSystemDlg,
                      reinterpret_cast<LPARAM>(&record)) == 1) {
    lstrcpynA(config->EventHostName, record.system, sizeof config->EventHostName);
    config->SetUserName(record.user);
    config->SetPassword(record.password);
  }
  // Wipes the copied password on both the accepted and the cancelled path. SecureZeroMemory is
  // used because a plain memset on a dying local may be optimized away.
  SecureZeroMemory(record.password, sizeof record.password);
  ShowSystem(page, config->EventHostName);
}

// In the wizard a stored mask of zero means that no types have been chosen yet, so all of them are
// offered as checked. The General page zeroes PortID when the monitor type changes.
void OnActivate(HWND page, AlertProfile* profile) {
  if (IsWizard(profile) && profile->GetMonitorConfig()->PortID == 0) {
    HWND types = GetDlgItem(page, IDC_EVENT_TYPES);
    for (int i = 0, n = Count(types); i < n; ++i) SetChecked(types, i, true);
  }
}

const PageSpec kSpec = MonitorPageSpec(8069, &EventPage_Save, &EventPage_Validate, &OnActivate);

}  // namespace

// Rebuilds the list from the mask: 5, for example, checks Error (1) and Information (4) and leaves
// the other three clear.
void EventPage_FillTypes(HWND page, uint32_t mask) {
  HWND list = GetDlgItem(page, IDC_EVENT_TYPES);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  for (const TypeRow& row : kTypeRows) AddRow(list, row.text, row.image, row.bit, (mask & row.bit) != 0);
}

// The reverse of EventPage_FillTypes. The bits come from the row data, so row order does not
// matter: Error and Audit Failure checked give 1 | 16 = 17, and no checked row gives 0.
uint32_t EventPage_ReadTypes(HWND page) {
  HWND list = GetDlgItem(page, IDC_EVENT_TYPES);
  uint32_t mask = 0;
  for (int i = 0, n = Count(list); i < n; ++i)
    if (IsChecked(list, i)) mask |= static_cast<uint32_t>(RowData(list, i));
  return mask;
}

// The three lists have the same type, and their order here is application, security, system,
// unlike the order of the rows. Swapped arguments would compile and check the wrong sources.
void EventPage_FillSources(HWND page, bool all_sources, const StringList& app, const StringList& sec,
                           const StringList& sys) {
  HWND list = GetDlgItem(page, IDC_EVENT_SOURCES);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  AddRow(list, kAllSources, -1, kLogAll, all_sources);
  // Without the NT event log keys the list holds just the All Sources row.
  if (!IsWindowsNt()) return;
  AddLogSources(list, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application", kLogApplication, all_sources, app);
  AddLogSources(list, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\System", kLogSystem, all_sources, sys);
  AddLogSources(list, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Security", kLogSecurity, all_sources, sec);
}

// Empties the outputs first, then sorts each checked row into a list by its LogId. When All
// Sources is checked the flag is set and the checked names are stored as well. The result is true
// in every case.
bool EventPage_SaveSources(HWND page, bool* all_sources, StringList* app, StringList* sec, StringList* sys) {
  HWND list = GetDlgItem(page, IDC_EVENT_SOURCES);
  app->clear();
  sec->clear();
  sys->clear();
  *all_sources = false;
  for (int i = 0, n = Count(list); i < n; ++i) {
    if (!IsChecked(list, i)) continue;
    char text[256] = "";
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    switch (RowData(list, i)) {
      case kLogAll: *all_sources = true; break;
      case kLogApplication: app->push_back(text); break;
      case kLogSystem: sys->push_back(text); break;
      case kLogSecurity: sec->push_back(text); break;
      default: break;
    }
  }
  return true;
}

void EventPage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  EventPage_SaveSources(page, &config->EventAllSources, &config->AppSources, &config->SecSources, &config->SysSources);
  // This monitor type keeps its event type mask in PortID. Saving with no type checked stores 0,
  // which EventPage_Validate refuses.
  config->PortID = static_cast<int32_t>(EventPage_ReadTypes(page));
  // HostName gets a fixed label here; the machine to read is kept apart in EventHostName.
  config->SetHostName("NT EventLog");
  MonitorPage_SaveTiming(page, profile);
}

// Reads the config alone, so it reflects the last save. All Sources is enough by itself; otherwise
// at least one of the three lists must have a name.
bool EventPage_Validate(HWND page, AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  int index = MonitorPageIndex(profile);
  if (!config->EventAllSources && config->AppSources.empty() && config->SecSources.empty() &&
      config->SysSources.empty())
    return FailCheck(page, index, IDC_EVENT_SOURCES, "Select at least one Event Source", kInvalidSelection);
  if (config->PortID == 0)
    return FailCheck(page, index, IDC_EVENT_TYPES, "Select at least one Event Type", kInvalidSelection);
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK EventPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        // Cuts the bitmap into pictures 16 pixels wide and treats magenta as transparent.
        HIMAGELIST images = ImageList_LoadImageA(Context().instance, MAKEINTRESOURCEA(IDB_CHECK_IMAGES), 16, 0,
                                                 RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
        // The window property keeps the handle until WM_DESTROY, where it is taken off and
        // destroyed.
        SetPropA(page, kImagesProp, images);
        for (int id : {IDC_EVENT_SOURCES, IDC_EVENT_TYPES}) {
          // Both lists share the page's image list, which the page frees.
          HWND list = GetDlgItem(page, id);
          // A list view normally destroys its image lists along with itself. Without this style
          // both lists would try to free the one handle that the page owns.
          SetWindowLongPtrA(list, GWL_STYLE, GetWindowLongPtrA(list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
          SendMessageA(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(images));
        }
        // The type list uses the same strip for its row icons too. Source rows have no image, so
        // their list needs just the state images.
        SendDlgItemMessageA(page, IDC_EVENT_TYPES, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
        AddColumn(GetDlgItem(page, IDC_EVENT_TYPES), "Event Types", 8);
        AddColumn(GetDlgItem(page, IDC_EVENT_SOURCES), "Event Sources", 24);
        MonitorConfig* config = profile->GetMonitorConfig();
        SendDlgItemMessageA(page, IDC_POLL_VALUE, EM_LIMITTEXT, 5, 0);
        MonitorPage_LoadTiming(page, config);
        ShowSystem(page, config->EventHostName);
        // A stored mask of 0 is shown as all types checked, so a new monitor starts with
        // everything selected.
        EventPage_FillTypes(page, config->PortID ? static_cast<uint32_t>(config->PortID) : kAllTypes);
        EventPage_FillSources(page, config->EventAllSources, config->AppSources, config->SecSources,
                              config->SysSources);
      }
      return TRUE;
    case WM_DESTROY:
      // The property is missing if WM_INITDIALOG got no profile, and then there is nothing to
      // destroy.
      if (auto images = static_cast<HIMAGELIST>(RemovePropA(page, kImagesProp))) ImageList_Destroy(images);
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND:
      // Controls can send commands before WM_INITDIALOG has supplied a profile, so these are
      // dropped.
      if (!g_page.profile || HIWORD(wparam) != BN_CLICKED) return FALSE;
      if (LOWORD(wparam) == IDC_SELECT_SYSTEM) {
        SelectSystem(page, g_page.profile);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_EVENT_FILTERS) {
        DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_EVENT_FILTERS), page, EventFiltersDlg,
                        reinterpret_cast<LPARAM>(g_page.profile));
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (header->idFrom == IDC_EVENT_SOURCES || header->idFrom == IDC_EVENT_TYPES) {
        // The larger structure is valid for click notifications. Other codes from the lists may
        // carry a different one, so click must not be read before the code is checked.
        auto* click = reinterpret_cast<NMITEMACTIVATE*>(lparam);
        bool sources = header->idFrom == IDC_EVENT_SOURCES;
        if (header->code == NM_CLICK) OnClick(header->hwndFrom, click, sources);
        else if (header->code == NM_RCLICK) OnRightClick(page, header->hwndFrom, click);
        return FALSE;
      }
      return HandlePageNotify(page, g_page, kSpec, header) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
