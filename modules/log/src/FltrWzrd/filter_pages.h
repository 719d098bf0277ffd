// What the filter sheet's pages share while one filter sheet runs, and the
// page procedures.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "language.h"
#include "quillan.h"

namespace vxlog {

// Page ids of the criterion pages (rows of the page table).
enum FilterPageId {
  kPageReturnCode, kPageUserAddress, kPageDomain, kPageDirectory, kPageFile, kPageEntryPage, kPageReferrer,
  kPageAdvertising, kPageBrowser, kPageUsername, kPageDay, kPageHour, kPageSummary, kPageNotesDatabase,
  kPageNotesView, kPageNotesDocument, kPageDominoAction, kFilterPageCount
};
constexpr int kMaxFilterPages = 20;
constexpr UINT kMsgFilterPageTitle = 4124;
constexpr UINT kMsgSyncFilterPages = 4125;
constexpr int kFilterTextLen = 400;  // text fields take 399 characters

struct FilterWizardPage {
  int page_id;
  HPROPSHEETPAGE page;  // while the page is in the sheet
  DLGPROC procedure;
  DWORD template_id;
  vxh::ResourceCopy template_copy;
};

// One run of the filter sheet (modal; one at a time).
struct FilterRun {
  bool wizard = false;
  AnalysisProfile* profile = nullptr;
  Filter* filter = nullptr;  // being built or edited
  HWND sheet = nullptr;      // set by the first page that starts
  HFONT bold_font = nullptr;
  FilterWizardPage pages[kMaxFilterPages];
  FilterRun();
};
FilterRun& filter_run();

// Adds and removes criterion pages to match the filter's criteria; the
// Summary page ends up last.
void SyncFilterPages();
// The criterion bit of a check box of the Elements page (0: none).
UINT32 CriterionBitOfCheckBox(int id);
// Check box and bit of criterion i in page order; 0 past the last.
int CheckBoxOfCriterion(size_t i, UINT32* bit);

INT_PTR CALLBACK FilterTypePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterTitlePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterElementsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterReturnCodePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterUserAddressPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterDomainPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterDirectoryPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterFilePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterEntryPagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterReferrerPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterAdvertisingPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterBrowserPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterUsernamePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterDayPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterHourPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterSummaryPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterNotesDatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterNotesViewPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterNotesDocumentPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FilterDominoActionPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vxlog
