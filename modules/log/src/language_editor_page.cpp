// The module's report-language page: its template folder, its INI's
// [Language] Report, no choice of cartridge, module help 4110.
#include "language_editor_page.h"

#include "module_state.h"
#include "profile_sheet.h"
#include "vx_report_language_page.h"

namespace vxlog {
namespace {

void open_help(HWND page, DWORD topic) { ShowModuleHelp(page, topic, false); }

}  // namespace

void PrepareLanguageEditorPage() {
  const std::string folder = module().program_folder + "vxm_log\\";
  vxh::ReportLanguagePageSetup setup;
  setup.cartridges.push_back({"Log Analyzer", folder + "template\\", folder + "vxm_log.ini"});
  setup.resources = module().language;
  setup.help_context = 4110;
  setup.open_help = open_help;
  vxh::SetReportLanguagePage(setup);
}

}  // namespace vxlog
