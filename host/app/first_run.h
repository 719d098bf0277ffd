// The set-up a new installation needs without a trip to the options: the
// browser's HTTP proxy taken into VEXLANE.INI at every start, and the one
// offer to import the settings of a previous installation.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// Run after the modules are loaded; answers 1.
int StartupSetup(HWND main_window);
// Set when this start wrote a proxy into the settings: the panel says so.
bool ProxyDetectedAtStart();
void ClearProxyDetected();

// The browser's proxy setting as "host:port" in lower case, or "" when it
// has none enabled. browser_path_lower names the browser (lower case).
std::string BrowserProxy(const std::string& browser_path_lower);
// Takes the proxy into the settings. The stored credentials stay unless
// the proxy differs from the stored HTTPProxy. Answers whether it wrote.
bool TakeBrowserProxy(const std::string& proxy);

// The import offer (run during the panel's start); 1 when the import
// program was started and the panel is closing.
int OfferSettingsImport(HWND panel);
int ReadShowImportDialog();
void SetDontShowImportDialog();
int HasUnimportedPreviousInstall();
int IsNewInstallLocation();

}  // namespace vxh

extern "C" __declspec(dllexport) INT_PTR CALLBACK ImportDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
