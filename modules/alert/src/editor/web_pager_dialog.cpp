// The web pager settings: the paging service's request template, editable
// for a "Custom" service only, and a row per argument field it holds.
#include <cstdio>
#include <cstring>

#include "alert_page_ids.h"
#include "editor_page.h"
#include "pager_dialogs.h"
#include "pager_dialogs_common.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

constexpr int kHelpContext = 8072;
constexpr char kArgMark[] = "%arg:";
// The terminator is not counted, which leaves 5.
constexpr size_t kArgMarkLength = sizeof kArgMark - 1;
// The template has seven rows; six are filled, and a field beyond the
// sixth keeps the value the template holds.
constexpr int kRowsShown = 6;
// Labels and edits are parallel: the same index in both tables is one row.
constexpr int kRowLabels[] = {1180, 1181, 1182, 1183, 1184, 1185, 1186};
constexpr int kRowEdits[] = {IDC_WEB_ARG_EDIT1, IDC_WEB_ARG_EDIT2, IDC_WEB_ARG_EDIT3, IDC_WEB_ARG_EDIT4,
                             IDC_WEB_ARG_EDIT5, IDC_WEB_ARG_EDIT6, IDC_WEB_ARG_EDIT7};
constexpr int kFieldLimit = 100;
constexpr int kGroupMarginPx = 8, kDialogMarginPx = 12;

// Both are set when the dialog opens and read again on OK, so only one such dialog can be open at
// a time. The alert can be null.
PagerAlert* g_alert = nullptr;
std::string g_service;

bool RowShown(HWND dialog, int row) { return IsWindowVisible(GetDlgItem(dialog, kRowEdits[row])) != FALSE; }

// Puts field i into row i and makes it visible. It never hides a row, so unused rows must start
// hidden; OnOk relies on that to find the end.
void ShowRows(HWND dialog, const std::vector<WebArgument>& args) {
  int last = -1;
  for (size_t i = 0; i < args.size() && i < static_cast<size_t>(kRowsShown); ++i) {
    const int row = static_cast<int>(i);
    SetDlgItemTextA(dialog, kRowLabels[row], args[i].name.c_str());
    SetDlgItemTextA(dialog, kRowEdits[row], args[i].value.c_str());
    // One less than the limit leaves room for the terminator.
    SendDlgItemMessageA(dialog, kRowEdits[row], EM_LIMITTEXT, kFieldLimit - 1, 0);
    for (int id : {kRowLabels[row], kRowEdits[row]}) {
      ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
      EnableWindow(GetDlgItem(dialog, id), TRUE);
    }
    last = row;
  }
  if (last < 0) return;
  // The group box and the dialog grow to hold the rows shown.
  RECT edit, group, window, client;
  VXUI_GetChildClientPosition(GetDlgItem(dialog, kRowEdits[last]), &edit);
  HWND box = GetDlgItem(dialog, IDC_WEB_GROUP);
  VXUI_GetChildClientPosition(box, &group);
  group.bottom = edit.bottom + kGroupMarginPx;
  SetWindowPos(box, nullptr, 0, 0, group.right - group.left, group.bottom - group.top, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  // Height of caption and borders, needed because SetWindowPos takes the outer size while the
  // group box is measured in client coordinates. With the last edit ending at 200 and a frame of
  // 30, the box ends at 208 and the dialog becomes 250 high.
  const int frame = (window.bottom - window.top) - (client.bottom - client.top);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, group.bottom + kDialogMarginPx + frame,
               SWP_NOMOVE | SWP_NOZORDER);
}

// Starts from the template text and puts the value of each visible row into it, so a row wins over
// the value written in the template. A field whose name was changed in the template no longer
// matches its label and is left alone.
void OnOk(HWND dialog) {
  using pager_dialog::ItemText;
  std::string request = ItemText(dialog, IDC_WEB_REQUEST);
  for (int row = 0; row < kRowsShown && RowShown(dialog, row); ++row)
    request = SetWebArgument(request, ItemText(dialog, kRowLabels[row], kFieldLimit),
                             ItemText(dialog, kRowEdits[row], kFieldLimit));
  if (g_alert) SetWebPageUrl(*g_alert, g_service, request);
}

}  // namespace

// Collects the fields in text order: "id=%arg:PIN=123%&m=%arg:Msg=%" gives PIN with "123" and Msg
// with an empty value.
std::vector<WebArgument> FindWebArguments(const std::string& request) {
  std::vector<WebArgument> out;
  size_t at = request.find(kArgMark);
  while (at != std::string::npos) {
    const size_t name_start = at + kArgMarkLength;
    size_t equals = request.find('=', name_start);
    WebArgument arg;
    size_t value_start;
    // Without an equals sign the whole rest is the name and the value is empty, which also ends
    // the loop.
    if (equals == std::string::npos) {
      arg.name = request.substr(name_start);
      value_start = request.size();
    } else {
      arg.name = request.substr(name_start, equals - name_start);
      value_start = equals + 1;
    }
    size_t close = request.find('%', value_start);
    arg.value = request.substr(value_start, close == std::string::npos ? std::string::npos : close - value_start);
    out.push_back(arg);
    if (close == std::string::npos) break;
    // The search goes on after the closing percent sign, so that sign can't also open the next
    // field. "%arg:a=1%arg:b=2%" yields only a.
    at = request.find(kArgMark, close + 1);
  }
  return out;
}

// Replaces the value of the first field with exactly this name and keeps its marks, so the field
// can be found again. Setting PIN to 42 turns "x=%arg:PIN=1%&y" into "x=%arg:PIN=42%&y". A missing
// or unclosed field returns the request unchanged.
std::string SetWebArgument(const std::string& request, const std::string& name, const std::string& value) {
  const std::string field = kArgMark + name + "=";
  const size_t at = request.find(field);
  if (at == std::string::npos) return request;
  const size_t close = request.find('%', at + 1);
  if (close == std::string::npos) return request;
  return request.substr(0, at) + field + value + "%" + request.substr(close + 1);
}

// Splits at the first slash only, so later ones stay in the request: "Custom/host/send" gives
// "Custom" and "host/send". Without a slash both parts get the whole text, and null counts as
// empty.
void SplitWebPageUrl(const char* url, std::string& service, std::string& request) {
  const std::string whole = url ? url : "";
  const size_t slash = whole.find('/');
  if (slash == std::string::npos) {
    service = request = whole;
    return;
  }
  service = whole.substr(0, slash);
  request = whole.substr(slash + 1);
}

// Joins the parts the way SplitWebPageUrl takes them apart. False means the text was cut to fit
// the buffer; the cut text is stored all the same.
bool SetWebPageUrl(PagerAlert& alert, const std::string& service, const std::string& request) {
  const std::string value = service + "/" + request;
  lstrcpynA(alert.WebPageUrl, value.c_str(), sizeof alert.WebPageUrl);
  return value.size() < sizeof alert.WebPageUrl;
}

INT_PTR CALLBACK WebPagerSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    pager_dialog::Begin(dialog, lparam, g_alert);
    SendDlgItemMessageA(dialog, IDC_WEB_REQUEST, EM_LIMITTEXT, 512, 0);
    SetControlBold(dialog, IDC_WEB_SERVICE_LABEL);
    SetControlBold(dialog, IDC_WEB_REQUEST_LABEL);
    std::string request;
    SplitWebPageUrl(g_alert ? g_alert->WebPageUrl : "", g_service, request);
    SetDlgItemTextA(dialog, IDC_WEB_SERVICE, g_service.c_str());
    // Only a custom service's request is the user's to write.
    if (g_service.compare(0, 6, "Custom") != 0) SendDlgItemMessageA(dialog, IDC_WEB_REQUEST, EM_SETREADONLY, TRUE, 0);
    SetDlgItemTextA(dialog, IDC_WEB_REQUEST, request.c_str());
    ShowRows(dialog, FindWebArguments(request));
    VXUI_CenterDialog(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    // Has to run before EndDialog, which hides the dialog: RowShown would then be false for each
    // row and no value would be taken.
    OnOk(dialog);
    EndDialog(dialog, 1);
    return TRUE;
  }
  return pager_dialog::HandleCommon(dialog, message, wparam, lparam, g_alert, kHelpContext, {});
}

}  // namespace vxalrt::editor
