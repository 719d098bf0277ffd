// The General page: the profile's description and monitor type, with the
// owner-drawn type chooser; in the edit sheet also the disable switch and
// the history flush. A change of type in the edit sheet closes the sheet
// so that its owner opens it again with the new type's page.
#include "general_page.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "editor_page.h"
#include "editor_res.h"
#include "editor_sheet.h"
#include "protocol_table.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Fills an owner-drawn combo box with monitor types grouped under headers, and writes the chosen
// type and description back to the profile. The type number travels as item data, with -1 marking
// a header; selection, help text and saving all rely on it. OnTypeChange steps over headers and,
// in the edit sheet, presses OK to have the sheet rebuilt. Editor() carries the window position
// and the rebuild flag from the closing sheet to the next OnInit.
PageState g_page;

// TypeChooser_DrawItem parses the text: "<H>" marks a header, and the tab separates the bold name
// from the plain description.
struct ChooserLine {
  const char* text;  // "<H>" header, or "name\t - description"
  int type;          // -1 for a header
  int help_id;
};

// The built-in lines; the protocol monitors come after the DNS line.
constexpr ChooserLine kFirstLines[] = {
    {"<H>IP Device Monitors", -1, 0},
    {"DNS\t - Domain Name Server", MT_DNS, IDS_HELP_DNS},
};
constexpr ChooserLine kLaterLines[] = {
    {"<H>NT System Monitors", -1, 0},
    {"NT Service\t - Local or Remote NT Service", MT_NT_SERVICE, IDS_HELP_NT_SERVICE},
    {"NT EventLog\t - Forward NT EventLog entries", MT_NT_EVENT, IDS_HELP_NT_EVENT},
    {"<H>SNMP Monitors", -1, 0},
    {"SNMP Get\t - SNMP Polling Request", MT_SNMP_GET, IDS_HELP_SNMP_GET},
    {"SNMP Trap\t - Forward SNMP Traps", MT_SNMP_TRAP, IDS_HELP_SNMP_TRAP},
    {"<H>LAN Computer Monitors", -1, 0},
    {"Windows System\t - Windows Network Systems", MT_WINDOWS_SYSTEM, IDS_HELP_WINDOWS_SYSTEM},
    {"Netware Server\t - IPX/SPX Machines", MT_NETWARE_SERVER, IDS_HELP_NETWARE},
    {"<H>Disk and File Monitors", -1, 0},
    {"File\t - File change and file existence", MT_FILE, IDS_HELP_FILE},
    {"Log File\t - Forward entries in local/remote log files", MT_LOG_FILE, IDS_HELP_LOG_FILE},
    {"ODBC\t - Remote Datasource", MT_ODBC, IDS_HELP_ODBC},
    {"Disk Space\t - Local Hard Disk Volumes", MT_DISK_SPACE, IDS_HELP_DISK},
    {"URL\t - Web Page", MT_URL, IDS_HELP_URL},
};

constexpr char kFlushQuestion[] =
    "Vexlanes uses the log file to generate reports for this profile.  Do you want to flush the log file for "
    "this profile?";

// Help texts by monitor type, kept for the module's lifetime.
std::map<int, std::string>& HelpTexts() {
  static std::map<int, std::string> texts;
  return texts;
}

// Uses the index that CB_ADDSTRING returns, so the type lands on the right line wherever the text
// was inserted.
void AddLine(HWND combo, const char* text, int type) {
  LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageA(combo, CB_SETITEMDATA, i, static_cast<LPARAM>(type));
}

// The pending header is kept by the caller between calls and is added along with the first
// available type after it. If neither SNMP type is built, "<H>SNMP Monitors" is replaced by the
// next header and never shown.
void AddBuiltIn(HWND combo, const ChooserLine& line, bool& header_pending, const char*& header) {
  if (line.type < 0) {
    header_pending = true;
    header = line.text;
    return;
  }
  if (!MonitorPageBuilt(line.type)) return;
  // A header is shown only over a type it heads.
  if (header_pending) AddLine(combo, header, -1);
  header_pending = false;
  AddLine(combo, line.text, line.type);
  std::string& help = HelpTexts()[line.type];
  // The resource is loaded once for each type; later fills find the text in the map.
  if (help.empty()) {
    char text[4096] = "";
    LoadStringA(Context().instance, line.help_id, text, sizeof text);
    help = text;
  }
}

void FillChooser(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  bool header_pending = false;
  const char* header = nullptr;
  for (const ChooserLine& line : kFirstLines) AddBuiltIn(combo, line, header_pending, header);
  for (int i = 0; i < GetProtocolCount(); ++i) {
    const ProtocolEntry* entry = GetProtocolEntry(kFirstProtocolType + i);
    if (!entry) continue;
    char text[512];
    snprintf(text, sizeof text, "%s\t - %s", entry->Name, entry->Description);
    AddLine(combo, text, entry->MonitorType);
    // Protocol help is stored afresh on each fill and cut to 4095 characters, as much as the
    // buffer for the built-in texts can hold.
    HelpTexts()[entry->MonitorType] = std::string(entry->LongDescription).substr(0, 4095);
  }
  for (const ChooserLine& line : kLaterLines) AddBuiltIn(combo, line, header_pending, header);
}

// A header's data of -1 is the same value as CB_ERR, so headers and failed queries both come out
// as -1, meaning no type.
int ItemType(HWND combo, LRESULT index) {
  LRESULT data = SendMessageA(combo, CB_GETITEMDATA, index, 0);
  return data == CB_ERR ? -1 : static_cast<int>(data);
}

// A type with no entry, such as -1 for a header, clears the help text.
void ShowHelpText(HWND page, int type) {
  auto it = HelpTexts().find(type);
  SetDlgItemTextA(page, IDC_TYPE_HELP, it == HelpTexts().end() ? "" : it->second.c_str());
}

void OnInit(HWND page, AlertProfile* profile) {
  ClearShownFlags();
  bool edit = !IsWizard(profile);
  DecoratePage(page, {IDC_DESCRIPTION_LABEL, IDC_TYPE_LABEL});
  if (edit) SetControlBold(page, IDC_GENERAL_GROUP1);
  HWND combo = GetDlgItem(page, IDC_TYPE_CHOOSER);
  FillChooser(combo);
  const MonitorConfig* config = profile->GetMonitorConfig();
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  // Stays at the first line if the stored type is not listed, for instance because its page is not
  // built.
  LRESULT chosen = 0;
  for (LRESULT i = 0; i < count; ++i) {
    if (ItemType(combo, i) == config->MonitorType) {
      chosen = i;
      break;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, chosen, 0);
  // Remembered so that OnTypeChange can tell whether the user moved up or down.
  Editor().last_chooser_index = static_cast<int>(chosen);
  EnableWindow(combo, TRUE);
  CheckDlgButton(page, IDC_DISABLE_PROFILE, config->Disabled ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageA(page, IDC_DESCRIPTION, EM_LIMITTEXT, 80, 0);
  SetDlgItemTextA(page, IDC_DESCRIPTION, profile->GetDescription());
  ShowHelpText(page, config->MonitorType);
  if (edit) {
    if (Context().monitoring_disabled && Context().monitoring_disabled())
      ShowWindow(GetDlgItem(page, IDC_DISABLED_NOTE), SW_SHOW);
    if (!MonitorPageBuilt(config->MonitorType)) ShowWindow(GetDlgItem(page, IDC_NOT_EDITABLE_NOTE), SW_SHOW);
  }
  HWND sheet = GetParent(page);
  // After a change of type the new sheet takes the exact place of the one just closed, so it seems
  // to stay open. Any other sheet is centred.
  if (Editor().rebuild_pending) {
    const RECT& r = Editor().sheet_rect;
    SetWindowPos(sheet, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    VXUI_CenterDialog(sheet);
  }
  // Cleared once used, so that the next sheet opened in the ordinary way is centred again.
  Editor().rebuild_pending = false;
}

void OnTypeChange(HWND page, AlertProfile* profile) {
  HWND combo = GetDlgItem(page, IDC_TYPE_CHOOSER);
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return;
  int type = ItemType(combo, index);
  int direction = index == Editor().last_chooser_index - 1 ? -1 : 1;
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  // A header is never chosen: step over it, turning back at either end.
  for (LRESULT guard = 0; type < 0 && guard <= count * 2; ++guard) {
    index += direction;
    // With a header at 0 and a type at 1, moving up from 1 reaches 0, turns back there and ends at
    // 1 again. The guard ends the loop even if no line has a type.
    if (index < 0 || index >= count) {
      direction = -direction;
      index += direction;
    }
    // Setting the selection from code sends no CBN_SELCHANGE, so this does not call OnTypeChange
    // again.
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    type = ItemType(combo, index);
  }
  Editor().last_chooser_index = static_cast<int>(index);
  ShowHelpText(page, type);
  // The meaning of PortID depends on the type; the event page, for one, keeps a bit mask in it.
  // The old value must not carry over.
  profile->GetMonitorConfig()->SetPortID(0);
  if (IsWizard(profile)) return;
  HWND sheet = GetParent(page);
  // The flag, the position and the rebuild request must be set before OK is pressed: the message
  // is sent synchronously, and the sheet can be measured just while it is open.
  Editor().rebuild_pending = true;
  GetWindowRect(sheet, &Editor().sheet_rect);
  profile->SetRebuildSheet(true);
  SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

void OnFlush(HWND page, AlertProfile* profile) {
  if (MessageBoxA(page, kFlushQuestion, "Flush History", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // Read before AssignNewID replaces it, because log_init_entry is given the old ID beside the
  // profile with its new one.
  uint32_t previous = profile->ProfileID;
  // Report runs read the status log under this mutex.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "AlertReportMutex");
  // Waits without a limit, so the window does not respond until a report run holding the mutex
  // lets it go.
  if (mutex) WaitForSingleObject(mutex, INFINITE);
  profile->AssignNewID();
  if (Context().log_init_entry) Context().log_init_entry(profile, previous);
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

bool Validate(HWND page, AlertProfile* profile) { return ValidateProfileSheet(page, profile); }

// Looks up the page for the type in the config, so the chooser's selection has to be saved first.
int NextPage(const AlertProfile* profile) { return GetPageIndex(profile->GetMonitorConfig()->GetMonitorType()); }

int StayBack(const AlertProfile*) { return -1; }

const PageSpec kSpec = [] {
  PageSpec spec;
  spec.help_id = 8002;
  spec.wizard_buttons = PSWIZB_NEXT;
  spec.save = &GeneralPage_Save;
  spec.validate = &Validate;
  spec.next_page = &NextPage;
  spec.back_page = &StayBack;
  spec.applies = true;
  return spec;
}();

}  // namespace

// Needs the same item data as the chooser. The disable switch is read just in the edit sheet; in
// the wizard Disabled keeps its value.
void GeneralPage_Save(HWND page, AlertProfile* profile) {
  char text[2048];
  GetItemText(page, IDC_DESCRIPTION, text, sizeof text);
  profile->SetDescription(text);
  HWND combo = GetDlgItem(page, IDC_TYPE_CHOOSER);
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  int type = index == CB_ERR ? -1 : ItemType(combo, index);
  // A header line (a type the chooser does not list) keeps the stored type.
  if (type >= 0) profile->GetMonitorConfig()->SetMonitorType(type);
  if (!IsWizard(profile))
    profile->GetMonitorConfig()->Disabled = IsDlgButtonChecked(page, IDC_DISABLE_PROFILE) == BST_CHECKED;
}

// Measures with the bold form of the font, because names and headers are drawn in bold, and adds 2
// pixels of space.
void TypeChooser_MeasureItem(HWND, int, MEASUREITEMSTRUCT* item, HFONT font) {
  LOGFONTA lf{};
  GetObjectA(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectA(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bold);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The bold font must be out of the DC before it can be deleted, so the old one is selected back
  // first.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(bold);
  item->itemHeight = tm.tmHeight + 2;
  item->itemWidth = 1024;
}

// Paints the line into a memory bitmap and copies it over in one step, which avoids flicker while
// the selection moves.
void TypeChooser_DrawItem(HWND dialog, int, DRAWITEMSTRUCT* item, HFONT font) {
  RECT r = item->rcItem;
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  HDC dc = CreateCompatibleDC(item->hDC);
  HBITMAP bitmap = VXUI_GetCompatibleBitmap(item->hDC, width, height);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  RECT area = {0, 0, width, height};
  FillRect(dc, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  // An item ID of -1 means that the combo box has no line to draw, so just the background is
  // painted.
  if (static_cast<int>(item->itemID) != -1) {
    char text[257] = "";
    SendMessageA(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    text[256] = 0;
    (void)dialog;
    char* tab = strchr(text, '\t');
    // Ends the first part at the tab: "DNS\t - Domain Name Server" becomes "DNS" in bold, with " -
    // Domain Name Server" drawn after it in the normal font.
    if (tab) *tab = 0;
    const char* first = text;
    int left = 10;
    bool header = strncmp(text, "<H>", 3) == 0;
    if (header) {
      first = text + 3;
      left = 2;
    }
    LOGFONTA lf{};
    GetObjectA(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectA(&lf);
    HGDIOBJ old_font = SelectObject(dc, bold);
    SIZE size{};
    GetTextExtentPoint32A(dc, first, lstrlenA(first), &size);
    // One pixel wider than the measured name. With left 10 and a name 30 wide this is 10 to 41,
    // and the description starts at 40, right behind the name.
    RECT part = {left, 0, left + 1 + size.cx, height};
    DrawTextA(dc, first, -1, &part, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    if (!header && tab) {
      RECT rest = {part.right - 1, 0, width, height};
      DrawTextA(dc, tab + 1, -1, &rest, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // Both this font and the bitmap below are deselected before they are deleted, as GDI objects
    // must not be deleted while selected in a DC.
    SelectObject(dc, old_font);
    DeleteObject(bold);
  }
  BitBlt(item->hDC, r.left, r.top, width, height, dc, 0, 0, SRCCOPY);
  // Drawn on the target after the copy, which would otherwise cover it.
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &r);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Measuring and drawing use the dialog's font and no profile, so they also work before
// WM_INITDIALOG. Commands need the profile and are ignored without it.
INT_PTR CALLBACK GeneralPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) OnInit(page, profile);
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlID != IDC_TYPE_CHOOSER) return FALSE;
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
      TypeChooser_MeasureItem(page, IDC_TYPE_CHOOSER, item, font);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      if (item->CtlID != IDC_TYPE_CHOOSER) return FALSE;
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
      TypeChooser_DrawItem(page, IDC_TYPE_CHOOSER, item, font);
      return TRUE;
    }
    case WM_COMMAND:
      if (!g_page.profile) return FALSE;
      if (LOWORD(wparam) == IDC_TYPE_CHOOSER && HIWORD(wparam) == CBN_SELCHANGE) {
        OnTypeChange(page, g_page.profile);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_FLUSH_LOG && HIWORD(wparam) == BN_CLICKED) {
        OnFlush(page, g_page.profile);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
