// The program's report-language page: the modules' cartridges, the base
// INI's [Language] LanguageCartridge, BASE.RSL's dialogs and help 1179.
#include "report_language_options.h"

#include "modules.h"
#include "not_available.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"

namespace vxh {
namespace {

void open_help(HWND owner, DWORD context) { OpenProgramHelp(owner, HELP_CONTEXT, context); }

}  // namespace

// Modules without the function are skipped, so the list may be empty.
std::vector<LanguageCartridge> CollectModuleOptionPages() {
  std::vector<LanguageCartridge> cartridges;
  for (const auto& m : modules()) {
    auto info = m->function<FN_VXM_GetOptionPageInfo>();
    if (!info) continue;
    // Zeroed first, so a text the module does not fill in comes out empty.
    char title[MAX_PATH] = {}, folder[MAX_PATH] = {}, ini[MAX_PATH] = {};
    info(title, folder, ini);
    // Ends each text inside its buffer even when the module filled it to the last byte.
    title[MAX_PATH - 1] = folder[MAX_PATH - 1] = ini[MAX_PATH - 1] = '\0';
    cartridges.push_back({title, folder, ini});
  }
  return cartridges;
}

bool PrepareReportLanguagePage() {
  ReportLanguagePageSetup setup;
  setup.cartridges = CollectModuleOptionPages();
  // Returns before SetReportLanguagePage, so a setup handed over earlier is not replaced by an
  // empty one.
  if (setup.cartridges.empty()) return false;
  setup.base_ini = GetIniFilePath();
  setup.resources = LanguageModule();
  setup.help_context = 1179;
  setup.open_help = open_help;
  SetReportLanguagePage(setup);
  return true;
}

}  // namespace vxh
