// Lists of a module's described files: memorized reports and profiles, each
// named by the description kept inside it. Descriptions are read and
// compared whole (80 characters), so a long name is found again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "report_module.h"

namespace vxrep {

constexpr int kDescriptionLen = 80;

struct DescribedFile {
  std::string path;         // full path
  std::string description;  // at most 79 characters
};

// The files of folder matching pattern (folders skipped), in the order the
// system lists them, each with [section] key, or fallback when that is
// empty.
std::vector<DescribedFile> ListDescribedFiles(const std::string& folder, const char* pattern, const char* section,
                                              const char* key, const char* fallback);
// The module's memorized reports ("Report description" for an empty one).
std::vector<DescribedFile> ListMemorizedReports(const ReportModule& module);

// The path of the first file whose description equals the text (letter case
// aside); "" when none does.
std::string FindFileByDescription(const std::vector<DescribedFile>& files, const char* description);

// Fills combo `combo_id` with the memorized reports' descriptions (or the
// single line "No memorized reports found") and selects the one whose path
// is select_path, else the one named by [Main] LastReport of the module INI,
// else the first. The new list goes into *list first; then the dialog is
// sent a selection-change command for the combo box, so that it loads the
// selected report from that list.
void FillMemorizedReportChoices(const ReportModule& module, HWND dialog, int combo_id, const char* select_path,
                                std::vector<DescribedFile>* list);

// The selected text of a combo box ("" when nothing is selected).
std::string SelectedComboText(HWND dialog, int combo_id);

}  // namespace vxrep
