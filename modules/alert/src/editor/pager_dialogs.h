// The pager settings dialogs of the Pager Alert page's two Advanced
// buttons. Each edits the PagerAlert it is given (the dialog parameter)
// and writes into it only on OK; a time range accepted through its Time
// Range button is kept at once. Each ends with 1 after OK, 0 after Cancel.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "pager_alert.h"

namespace vxalrt::editor {

INT_PTR CALLBACK AlphaPagerSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK NumericPagerSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK WebPagerSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ModemSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Opens one of the four (its template id) on the alert, owner `owner`.
INT_PTR RunPagerDialog(HWND owner, int template_id, PagerAlert& alert);

// A request template's argument fields, "%arg:" name "=" value "%", in
// order.
struct WebArgument {
  std::string name, value;
};
std::vector<WebArgument> FindWebArguments(const std::string& request);
// The template with the field of that name holding the new value; the
// template unchanged when the field is not there or has no closing "%".
std::string SetWebArgument(const std::string& request, const std::string& name, const std::string& value);
// Service name and request template of a WebPageUrl: split at the first
// slash; without one both are the whole value.
void SplitWebPageUrl(const char* url, std::string& service, std::string& request);
// "service/request" into the 512 bytes of WebPageUrl, its end cut off when
// it does not fit (the request edit's own limit keeps that rare); false
// when it was cut.
bool SetWebPageUrl(PagerAlert& alert, const std::string& service, const std::string& request);

}  // namespace vxalrt::editor
