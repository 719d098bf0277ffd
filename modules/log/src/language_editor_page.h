// The report-language page of the module's options sheet (index 8,
// template 21005 of the module's language library): the host's editor page
// over the module's one template folder.
#pragma once

namespace vxlog {

// Readies the page before the sheet is made; its procedure is
// vxh::RptLang_PageProc.
void PrepareLanguageEditorPage();

}  // namespace vxlog
