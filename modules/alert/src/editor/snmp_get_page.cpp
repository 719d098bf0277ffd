// The SNMP Get page: host, community, object identifier and the
// comparison that decides whether the polled value is acceptable.
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"

namespace vxalrt::editor {

namespace {

// Loads, stores and checks the settings of an SNMP query: where to ask, what to ask for and how to
// compare the answer. The configuration has no fields named for all of these, so the community is
// kept in HostDesc and the object identifier in HostPath. Validate reads the stored configuration
// and not the controls, so it needs a Save before it.
PageState g_page;
const PageSpec kSpec = MonitorPageSpec(8031, &SnmpGetPage_Save, &SnmpGetPage_Validate);

struct Operator {
  int number;
  const char* text;
};
constexpr Operator kOperators[] = {
    {1, "Equals"}, {2, "Does not Equal"}, {3, "is Less than"}, {4, "is Greater than"}, {5, "Contains substring"},
};

// A stored 0 selects operator 1, "Equals". A number outside 1 to 5 matches no line and leaves the
// list without a selection, which Save turns into -1 and Validate refuses.
void FillOperators(HWND page, int32_t stored) {
  HWND list = GetDlgItem(page, IDC_OPERATOR);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const Operator& op : kOperators) {
    LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(op.text));
    // The number is kept as item data, so the stored value does not depend on a line's position in
    // the list.
    SendMessageA(list, CB_SETITEMDATA, i, op.number);
  }
  int wanted = stored == 0 ? 1 : stored;
  LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (SendMessageA(list, CB_GETITEMDATA, i, 0) == wanted) SendMessageA(list, CB_SETCURSEL, i, 0);
}

// Text longer than the field is cut to size - 1 characters, and lstrcpynA adds the closing null.
void SaveText(HWND page, int id, char* field, int size) {
  char text[2048];
  GetItemText(page, id, text, sizeof text);
  lstrcpynA(field, text, size);
}

}  // namespace

void SnmpGetPage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  SaveText(page, IDC_HOST, config->HostName, sizeof config->HostName);
  SaveText(page, IDC_COMMUNITY, config->HostDesc, sizeof config->HostDesc);
  SaveText(page, IDC_OID, config->HostPath, sizeof config->HostPath);
  SaveText(page, IDC_SNMP_VALUE, config->SNMPComparator, sizeof config->SNMPComparator);
  HWND list = GetDlgItem(page, IDC_OPERATOR);
  LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
  int32_t chosen = i == CB_ERR ? -1 : static_cast<int32_t>(SendMessageA(list, CB_GETITEMDATA, i, 0));
  // The field is unsigned, so -1 is stored as 0xFFFFFFFF; Validate casts it back to a signed
  // number before its range check.
  config->SNMPCompareId = static_cast<uint32_t>(chosen);
  MonitorPage_SaveTiming(page, profile);
}

bool SnmpGetPage_Validate(HWND page, AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  int index = MonitorPageIndex(profile);
  if (!config->HostName[0]) return FailCheck(page, index, IDC_HOST, "You must enter a host name.");
  if (!config->HostDesc[0]) return FailCheck(page, index, IDC_COMMUNITY, "You must enter a community name.");
  if (!config->HostPath[0]) return FailCheck(page, index, IDC_OID, "You must enter a valid OID.");
  if (!config->SNMPComparator[0]) return FailCheck(page, index, IDC_SNMP_VALUE, "You must enter a valid Value");
  // No operator chosen (stored as -1) would leave the monitor always down.
  int32_t op = static_cast<int32_t>(config->SNMPCompareId);
  if (op < 1 || op > 5) return FailCheck(page, index, IDC_OPERATOR, "You must enter a valid comparison");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK SnmpGetPageDlg(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        const MonitorConfig* config = profile->GetMonitorConfig();
        MonitorPage_LoadTiming(page, config);
        // The limit holds for typing only. A longer stored text set below is still shown in full.
        for (int id : {IDC_HOST, IDC_COMMUNITY, IDC_OID, IDC_SNMP_VALUE})
          SendDlgItemMessageA(page, id, EM_LIMITTEXT, 80, 0);
        SetDlgItemTextA(page, IDC_HOST, config->HostName);
        SetDlgItemTextA(page, IDC_OID, config->HostPath);
        SetDlgItemTextA(page, IDC_SNMP_VALUE, config->SNMPComparator);
        // "public" is only offered in the edit control; it enters the configuration with the next
        // Save.
        SetDlgItemTextA(page, IDC_COMMUNITY, config->HostDesc[0] ? config->HostDesc : "public");
        FillOperators(page, static_cast<int32_t>(config->SNMPCompareId));
      }
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_NOTIFY:
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
