// The filter wizard and the filter property pages: one property sheet over
// one Filter record that gains and loses a page per criterion as the user
// ticks the criteria.
#pragma once

#include <windows.h>

#include <string>

#include "quillan.h"

namespace vxlog {

// Runs the wizard (run_as_wizard nonzero, *filter null, profile given) or
// the edit sheet (*filter set). Positive after Finish or OK. The wizard's
// new filter goes to *filter on success and is freed on cancel.
INT_PTR RunFilterSheet(HWND parent, Filter** filter, AnalysisProfile* profile, int run_as_wizard);
// Runs the wizard and inserts the new filter at index (negative: at the
// end); 1 when one was added.
int AddFilterWithWizard(HWND parent, AnalysisProfile* profile, int index);
// Edits a copy of the filter; on OK the copy takes its place in the list
// (the old one is freed) and 1 is answered.
int EditFilterWithSheet(HWND parent, AnalysisProfile* profile, Filter* filter);
// Inserts a copy of the filter at index, named "Copy of ..." when that
// fits; 1, or 0 when no copy could be made.
int PasteFilter(const Filter* filter, AnalysisProfile* profile, int index);
// "Include Filter N" or "Exclude Filter N" with the lowest N no filter of
// the profile is named (without regard to case). name: FILTER_NAME_LEN.
void MakeDefaultFilterName(char* name, int filter_type, const AnalysisProfile* profile);
// The summary text of the filter.
std::string BuildFilterSummaryText(const Filter* filter);
// Writes the summary into a read-only edit.
void BuildFilterSummary(HWND edit, const Filter* filter);
// The preset drop-down of the five preset combo boxes (WM_COMMAND's wParam);
// other controls are ignored.
void FilterPresetCombo(HWND page, WPARAM wparam);

// Frees what the module holds for filters (at unload).
void ReleaseFilterSheet();

}  // namespace vxlog
