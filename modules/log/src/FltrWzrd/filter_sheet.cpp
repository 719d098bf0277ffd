// The filter sheet: the wizard that makes a filter (Type, Title, Elements,
// one page per ticked criterion, Summary) and the property sheet that edits
// one (General, the criterion pages, Summary). Criterion pages come and go
// as the criteria are ticked; Summary stays last.
#include "FltrWzrd/filter_sheet.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "FltrWzrd/filter_pages.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "sheet_pages.h"

namespace vxlog {

// A single FilterRun carries the state of one run for the sheet callback and the page helpers.
// RunFilterSheet resets it, opens the modal sheet with its fixed pages and clears it once the
// sheet has closed; in between, SyncFilterPages turns the criterion bits in the filter's dwFlags
// into pages added and removed. Adding, editing and pasting work on a new or copied filter and
// touch the profile's list after success. A second run started inside the first would overwrite
// this state.
FilterRun& filter_run() {
  static FilterRun run;
  return run;
}

namespace {

// Criteria in the order their pages are synchronised: bit, check box, page.
struct Criterion {
  UINT32 bit;
  int check_box;
  int page;
};
// New pages go to the end of the sheet, so this order holds among pages added in one pass. With
// Directory already in the sheet, ticking Return code later puts its page behind Directory
// although its row comes first here.
constexpr Criterion kCriteria[] = {
    {FILTER_RETURNCODES, IDX_CRIT_RETURN_CODE, kPageReturnCode},
    {FILTER_DIRECTORY, IDX_CRIT_DIRECTORY, kPageDirectory},
    {FILTER_FILES, IDX_CRIT_FILE, kPageFile},
    {FILTER_ENTRYPAGE, IDX_CRIT_ENTRY_PAGE, kPageEntryPage},
    {FILTER_REFERRER, IDX_CRIT_REFERRER, kPageReferrer},
    {FILTER_DAYS, IDX_CRIT_DAY, kPageDay},
    {FILTER_HOURS, IDX_CRIT_HOUR, kPageHour},
    {FILTER_USERNAME, IDX_CRIT_USERNAME, kPageUsername},
    {FILTER_USERS, IDX_CRIT_USER_ADDRESS, kPageUserAddress},
    {FILTER_MULTIHOME, IDX_CRIT_DOMAIN, kPageDomain},
    {FILTER_ADS, IDX_CRIT_ADVERTISING, kPageAdvertising},
    {FILTER_BROWSER, IDX_CRIT_BROWSER, kPageBrowser},
    {FILTER_DOMINO_DB, IDX_CRIT_NOTES_DB, kPageNotesDatabase},
    {FILTER_DOMINO_VIEW, IDX_CRIT_NOTES_VIEW, kPageNotesView},
    {FILTER_DOMINO_DOC, IDX_CRIT_NOTES_DOC, kPageNotesDocument},
    {FILTER_DOMINO_CMD, IDX_CRIT_DOMINO_ACTION, kPageDominoAction},
};

// The copy has to outlive the sheet, because the page made from it points into that memory.
struct FixedPage {
  WORD template_id;
  DLGPROC procedure;
  vxh::ResourceCopy copy;
};

HPROPSHEETPAGE CreatePage(FilterWizardPage& row) {
  row.template_copy = GetPageTemplateCopy(static_cast<WORD>(row.template_id), nullptr);
  if (!row.template_copy) return nullptr;
  PROPSHEETPAGEA page = MakeTemplatePage(row.template_copy.get(), row.procedure, row.page_id);
  return CreatePropertySheetPageA(&page);
}

// The handle identifies the page, so the index of 0 does not matter. The row's template copy stays
// until the next CreatePage or the end of the run.
void RemovePage(FilterWizardPage& row) {
  if (!row.page) return;
  PropSheet_RemovePage(filter_run().sheet, 0, row.page);
  row.page = nullptr;
}

// A page the sheet refuses still belongs to us and is destroyed here. Its row stays without a
// handle, so the next SyncFilterPages tries again.
void AddPage(FilterWizardPage& row) {
  if (HPROPSHEETPAGE page = CreatePage(row)) {
    if (PropSheet_AddPage(filter_run().sheet, page))
      row.page = page;
    else
      DestroyPropertySheetPage(page);
  }
}

int CALLBACK FilterSheetCallback(HWND sheet, UINT message, LPARAM lparam) {
  if (message == PSCB_PRECREATE) {
    // In a DLGTEMPLATEEX, version and signature, help id and extended style take four bytes each,
    // which puts the style at byte 12, DWORD 3. A plain DLGTEMPLATE begins with the style.
    auto* tpl = reinterpret_cast<DLGTEMPLATE*>(lparam);
    // DLGTEMPLATEEX keeps its style after the signature and help id.
    if (reinterpret_cast<WORD*>(tpl)[1] == 0xFFFF)
      reinterpret_cast<DWORD*>(tpl)[3] &= ~DS_CONTEXTHELP;
    else
      tpl->style &= ~DS_CONTEXTHELP;
  } else if (message == PSCB_INITIALIZED && !filter_run().wizard) {
    // Without TCS_MULTILINE the tabs stay in one row and scroll, however many criterion pages are
    // added.
    HWND tabs = PropSheet_GetTabControl(sheet);
    SetWindowLongPtrA(tabs, GWL_STYLE, (GetWindowLongPtrA(tabs, GWL_STYLE) & ~TCS_MULTILINE) | TCS_RAGGEDRIGHT);
  }
  return 0;
}

}  // namespace

// Does nothing until a page has set the sheet and there is a filter. Pages can only be appended
// here, so Summary is taken out before a new page goes in: Elements, Directory, Summary with Hour
// ticked becomes Elements, Directory, Hour, Summary.
void SyncFilterPages() {
  FilterRun& run = filter_run();
  if (!run.sheet || !run.filter) return;
  const UINT32 flags = run.filter->dwFlags;
  FilterWizardPage& summary = run.pages[kPageSummary];
  for (const Criterion& c : kCriteria) {
    FilterWizardPage& row = run.pages[c.page];
    // ENABLE_DEFAULT overrides the criterion bits: while it is set no criterion page is wanted,
    // even if bits remain.
    const bool wanted = (flags & c.bit) && !(flags & ENABLE_DEFAULT);
    if (!wanted && row.page) RemovePage(row);
    if (wanted && !row.page) {
      RemovePage(summary);
      AddPage(row);
    }
  }
  // Summary is not among the fixed pages, so the first pass brings it in here too.
  if (!summary.page) AddPage(summary);
}

UINT32 CriterionBitOfCheckBox(int id) {
  for (const Criterion& c : kCriteria)
    if (c.check_box == id) return c.bit;
  return 0;
}

int CheckBoxOfCriterion(size_t i, UINT32* bit) {
  // Callers can count i up from 0 until 0 comes back; *bit is not written then.
  if (i >= sizeof kCriteria / sizeof kCriteria[0]) return 0;
  *bit = kCriteria[i].bit;
  return kCriteria[i].check_box;
}

INT_PTR RunFilterSheet(HWND parent, Filter** filter, AnalysisProfile* profile, int run_as_wizard) {
  FilterRun& run = filter_run();
  run.wizard = run_as_wizard != 0;
  run.profile = profile;
  run.filter = run.wizard ? nullptr : *filter;
  run.sheet = nullptr;
  // A handle left from an earlier run would make SyncFilterPages believe the page is already in
  // the sheet.
  for (FilterWizardPage& row : run.pages) {
    row.page = nullptr;
    row.template_copy.reset();
  }

  std::vector<FixedPage> fixed;
  if (run.wizard) {
    fixed.push_back({IDD_FILTER_TYPE, FilterTypePageProc, nullptr});
    fixed.push_back({IDD_FILTER_TITLE, FilterTitlePageProc, nullptr});
    fixed.push_back({IDD_FILTER_ELEMENTS, FilterElementsPageProc, nullptr});
  } else {
    fixed.push_back({IDD_FILTER_GENERAL, FilterElementsPageProc, nullptr});
  }
  std::vector<PROPSHEETPAGEA> pages;
  for (FixedPage& f : fixed) {
    f.copy = GetPageTemplateCopy(f.template_id, nullptr);
    if (!f.copy) return 0;
    // -1 stands in for a page id, since the fixed pages have no row in run.pages.
    pages.push_back(MakeTemplatePage(f.copy.get(), f.procedure, -1));
  }

  char caption[kLngStringSize * 2] = "";
  if (!run.wizard) {
    char format[kLngStringSize];
    LoadLngString(run.filter->FilterType == FILTER_EXCLUDE ? IDS_EDIT_EXCLUDE_CAPTION : IDS_EDIT_INCLUDE_CAPTION,
                  format);
    snprintf(caption, sizeof caption, format, run.filter->Name);
  }
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE makes the sheet read the array behind ppsp, so that vector must be complete
  // before its address is taken.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_PROPTITLE |
                   (run.wizard ? PSH_WIZARD : 0);
  header.hwndParent = parent;
  header.hInstance = module().language;
  header.pszCaption = caption;
  header.nPages = static_cast<UINT>(pages.size());
  header.ppsp = pages.data();
  header.pfnCallback = FilterSheetCallback;

  run.bold_font = CreateBoldParentFont(parent);

  const INT_PTR result = PropertySheetA(&header);
  if (run.bold_font) DeleteObject(run.bold_font);
  run.bold_font = nullptr;
  // The sheet has destroyed its pages by now, so the handles are dead and the templates can go.
  for (FilterWizardPage& row : run.pages) {
    row.page = nullptr;
    row.template_copy.reset();
  }
  // The wizard's filter belongs to the run until it is handed over here. In the edit sheet it
  // belongs to the caller throughout, so nothing is freed.
  if (run.wizard) {
    if (result > 0 && run.filter) {
      *filter = run.filter;
    } else if (run.filter) {
      FreeOneFilter(run.filter);
    }
  }
  run.filter = nullptr;
  run.sheet = nullptr;
  // PropertySheetA answers -1 on failure; callers see that as a cancel.
  return result > 0 ? result : 0;
}

int AddFilterWithWizard(HWND parent, AnalysisProfile* profile, int index) {
  Filter* made = nullptr;
  if (RunFilterSheet(parent, &made, profile, 1) <= 0 || !made) return 0;
  AddFilterToProfile(made, profile, index);
  return 1;
}

int EditFilterWithSheet(HWND parent, AnalysisProfile* profile, Filter* filter) {
  Filter* copy = MakeCopyOfFilter(filter);
  if (!copy) return 0;
  copy->next = nullptr;
  if (RunFilterSheet(parent, &copy, profile, 0) <= 0) {
    FreeOneFilter(copy);
    return 0;
  }
  // Walking the links instead of the records lets the head of the list be replaced like any other
  // filter. The match is by address.
  Filter** link = &profile->lpFilters;
  while (*link && *link != filter) link = &(*link)->next;
  if (!*link) {
    FreeOneFilter(copy);
    return 0;
  }
  // The copy takes over the old filter's successor before the old one is cut off and freed. After
  // a 1 the caller's filter pointer is no longer valid.
  copy->next = filter->next;
  *link = copy;
  filter->next = nullptr;
  FreeOneFilter(filter);
  return 1;
}

int PasteFilter(const Filter* filter, AnalysisProfile* profile, int index) {
  Filter* copy = MakeCopyOfFilter(filter);
  if (!copy) return 0;
  copy->next = nullptr;
  char format[kLngStringSize];
  LoadLngString(IDS_COPY_OF, format);
  // The format's length includes its placeholder, so the test is slightly strict. With "Copy of
  // %s", 10 characters, the name must be shorter than FILTER_NAME_LEN - 11; a longer one is kept
  // unchanged.
  if (strlen(filter->Name) + 1 < FILTER_NAME_LEN - strlen(format))
    snprintf(copy->Name, sizeof copy->Name, format, filter->Name);
  AddFilterToProfile(copy, profile, index);
  return 1;
}

void MakeDefaultFilterName(char* name, int filter_type, const AnalysisProfile* profile) {
  char format[kLngStringSize];
  LoadLngString(filter_type == FILTER_EXCLUDE ? IDS_EXCLUDE_FILTER_N : IDS_INCLUDE_FILTER_N, format);
  // With "Include Filter 1" and "include filter 3" in the list the answer is number 2. Names of
  // both filter types are compared, and without a profile number 1 is free at once.
  for (int n = 1;; ++n) {
    snprintf(name, FILTER_NAME_LEN, format, n);
    bool used = false;
    for (const Filter* f = profile ? profile->lpFilters : nullptr; f && !used; f = f->next)
      used = lstrcmpiA(f->Name, name) == 0;
    if (!used) return;
  }
}

void ReleaseFilterSheet() {
  FilterRun& run = filter_run();
  // Only a wizard's filter is owned by the run; an edited one is left to its caller. After a
  // normal run the pointer is already null.
  if (run.wizard && run.filter) FreeOneFilter(run.filter);
  run.filter = nullptr;
}

}  // namespace vxlog
