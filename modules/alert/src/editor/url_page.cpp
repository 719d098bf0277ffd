// The URL monitor page: the whole address of a web page or FTP file, its
// scheme chosen from a list.
#include <cstdio>
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"

namespace vxalrt::editor {

namespace {

PageState g_page;
// Set by UrlPage_Save and used up by UrlPage_Validate, so a save has to come before the check that
// is to report it.
bool g_url_too_long = false;

constexpr const char* kSchemes[] = {"http://", "https://", "ftp://"};

const PageSpec kSpec = MonitorPageSpec(8034, &UrlPage_Save, &UrlPage_Validate);

bool StartsWith(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

void SelectScheme(HWND page, const char* scheme) {
  SendDlgItemMessageA(page, IDC_URL_SCHEME, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(scheme));
}

}  // namespace

void UrlPage_FillSchemes(HWND list) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const char* scheme : kSchemes) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(scheme));
  SendMessageA(list, CB_SETCURSEL, 0, 0);
}

// A text with none of the three schemes changes nothing on the page, so the address field stays as
// it was.
void UrlPage_ShowUrl(HWND page, const char* url) {
  // "https:" is tried after "http:", which it does not begin with.
  struct Shown {
    const char* prefix;
    const char* scheme;
    size_t skip;
  };
  const Shown kShown[] = {{"http:", "http://", 7}, {"https:", "https://", 8}, {"ftp:", "ftp://", 6}};
  for (const Shown& s : kShown) {
    if (!StartsWith(url, s.prefix)) continue;
    SelectScheme(page, s.scheme);
    SetDlgItemTextA(page, IDC_HOST, strlen(url) > s.skip ? url + s.skip : "");
    return;
  }
}

// An empty address gives an empty result without a scheme, which lets UrlPage_Validate recognise a
// missing URL by its first character.
void UrlPage_ComposeUrl(HWND page, char* out, int size) {
  char address[513];
  GetItemText(page, IDC_HOST, address, sizeof address);
  out[0] = 0;
  if (!address[0]) return;
  char scheme[32] = "";
  GetItemText(page, IDC_URL_SCHEME, scheme, sizeof scheme);
  const char* prefix = StartsWith(scheme, "http:") ? "http://" : StartsWith(scheme, "https:") ? "https://"
                       : StartsWith(scheme, "ftp:") ? "ftp://" : "";
  snprintf(out, static_cast<size_t>(size), "%s%s", prefix, address);
}

void UrlPage_Save(HWND page, AlertProfile* profile) {
  char url[2048];
  UrlPage_ComposeUrl(page, url, sizeof url);
  MonitorConfig* config = profile->GetMonitorConfig();
  // A URL that does not fit is refused by the check, never cut.
  g_url_too_long = strlen(url) >= sizeof config->HostName;
  // A URL that is too long leaves the former HostName in place, so only the flag tells the check
  // about it.
  if (!g_url_too_long) config->SetHostName(url);
  MonitorPage_SaveTiming(page, profile);
}

bool UrlPage_Validate(HWND page, AlertProfile* profile) {
  int index = MonitorPageIndex(profile);
  // The flag counts only for the profile this page has open, and it is cleared once reported so
  // that a later check does not repeat it.
  if (g_url_too_long && GetDlgItem(page, IDC_HOST) && g_page.profile == profile) {
    g_url_too_long = false;
    return FailCheck(page, index, IDC_HOST, "The URL is too long. It can have at most 255 characters.");
  }
  if (!profile->GetMonitorConfig()->HostName[0])
    return FailCheck(page, index, IDC_HOST, "You must enter a valid Web Page URL.");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK UrlPageDlg(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        g_url_too_long = false;
        SendDlgItemMessageA(page, IDC_HOST, EM_LIMITTEXT, 255, 0);
        MonitorPage_LoadTiming(page, profile->GetMonitorConfig());
        // The schemes must be in the list before UrlPage_ShowUrl can select one of them.
        UrlPage_FillSchemes(GetDlgItem(page, IDC_URL_SCHEME));
        if (profile->GetMonitorConfig()->HostName[0]) UrlPage_ShowUrl(page, profile->GetMonitorConfig()->HostName);
        // The port is zeroed in the profile as soon as the page opens, not when it is saved.
        profile->GetMonitorConfig()->SetPortID(0);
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
