// The report-language editor page over the editor's core: on the program's
// Options (one cartridge per analysis module, chosen in a list) and on a
// module's own options (its one template folder). The page exists once.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vxh {

// A module's report-language cartridge (module function 33).
struct LanguageCartridge {
  std::string title;
  std::string template_folder;  // with its final '\'
  std::string module_ini;
};

struct ReportLanguagePageSetup {
  std::vector<LanguageCartridge> cartridges;
  // The program's page: the INI whose [Language] LanguageCartridge names
  // the cartridge last shown. Empty on a module's page, which has no choice.
  std::string base_ini;
  HMODULE resources = nullptr;  // the library with dialogs 21006-21008 and pictures 21000-21004
  DWORD help_context = 0;
  void (*open_help)(HWND owner, DWORD context) = nullptr;
};

// Given before the page is created; kept until the next call.
void SetReportLanguagePage(const ReportLanguagePageSetup& setup);

// The page's dialog procedure (template 21005). Its first PSN_SETACTIVE
// lists the languages and builds the outline.
INT_PTR CALLBACK RptLang_PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);

// Index of the first cartridge titled so (letter case aside), 0 when none.
int RptLang_FindCartridge(const std::vector<LanguageCartridge>& cartridges, const std::string& title);

// The Find/Replace dialog while it is open (tests drive it), or null.
HWND RptLang_FindDialog();

}  // namespace vxh
