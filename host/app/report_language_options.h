// The report-language editor page of the program's Options (General sheet,
// page bit 0x80): one cartridge per loaded module that answers function 33.
#pragma once

#include <vector>

#include "vx_report_language_page.h"

namespace vxh {

// The cartridges of the loaded modules, in module-list order.
std::vector<LanguageCartridge> CollectModuleOptionPages();

// Readies the page (RptLang_PageProc, template 21005 of the language
// library) before the sheet is made; false when no module offers a
// cartridge, and then the sheet leaves the page out.
bool PrepareReportLanguagePage();

}  // namespace vxh
