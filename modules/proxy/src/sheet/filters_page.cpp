// The "Filters" page with "Add a Report Filter..." and "Edit/Add
// Filters...". Every accepted change is saved at once.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <string>

#include "language.h"
#include "module_state.h"
#include "profile_sheet.h"
#include "prox_ids.h"

namespace vxprox {
namespace {

// Lets the user add, edit and delete the filters in the profile's linked list, and holds the two
// dialogs this uses. Add, Edit and Delete change the list in memory and then call SaveNow, which
// writes the profile, refills the list box and marks the shared sheet state. A row number in the
// list box is the filter's position in the linked list, so the two must be brought back in step
// after each change. The page cannot be passed with an empty list.
ProxyProfile& Profile() { return *sheet_state().profile; }

// What EditFilterDlg is handed: its code (1 add include, 2 add exclude, 3
// edit include, 4 edit exclude) and the filter.
struct FilterEdit {
  int code;
  // Borrowed from the caller. EditFilterDlg writes into it directly, and only on OK, so a
  // cancelled edit has nothing to undo.
  ProxyFilter* filter;
};

// Indexed by the edit code less one.
constexpr const char* kEditCaptions[] = {"Add an include filter", "Add an exclude filter", "Edit an include filter",
                                         "Edit an exclude filter"};

// "Include Filter n" / "Exclude Filter n" with the smallest n from 1 that
// no filter of the profile bears.
std::string NewFilterName(bool include) {
  // The loop ends because the list is finite. Gaps are filled: with "Include Filter 1" and
  // "Include Filter 3" present, the answer is "Include Filter 2".
  for (int n = 1;; ++n) {
    char name[PROXY_FILTER_NAME_LEN];
    snprintf(name, sizeof name, include ? "Include Filter %d" : "Exclude Filter %d", n);
    bool taken = false;
    for (const ProxyFilter* f = Profile().Filters; f && !taken; f = f->next) taken = lstrcmpiA(f->Name, name) == 0;
    if (!taken) return name;
  }
}

// Walks as many links as the row number says. This holds only while the list box keeps the order
// in which FillList adds the names. Null when no row is selected.
ProxyFilter* Selected(HWND page) {
  const LRESULT at = SendDlgItemMessageA(page, IDL_FILTERS, LB_GETCURSEL, 0, 0);
  if (at < 0) return nullptr;
  ProxyFilter* f = Profile().Filters;
  for (LRESULT i = 0; f && i < at; ++i) f = f->next;
  return f;
}

// Resetting the content drops the selection, so the row is noted first and set again afterwards.
// If that row is gone, the first one is taken: deleting the last of three leaves keep at 2 with a
// count of 2, so row 0 is selected.
void FillList(HWND page) {
  HWND list = GetDlgItem(page, IDL_FILTERS);
  LRESULT keep = SendMessageA(list, LB_GETCURSEL, 0, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int count = 0;
  for (const ProxyFilter* f = Profile().Filters; f; f = f->next, ++count)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f->Name));
  if (keep < 0 || keep >= count) keep = 0;
  if (count) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(keep), 0);
  EnableWindow(GetDlgItem(page, IDB_FILTER_EDIT), count > 0);
  EnableWindow(GetDlgItem(page, IDB_FILTER_DELETE), count > 0);
}

// The profile as it now is goes to its file (nothing while it is being
// added: it has no file yet).
void SaveNow(HWND page) {
  char path[MAX_PATH];
  BuildProxyProfileFilename(path, &Profile());
  if (path[0]) UpdateProxyProfile(path, &Profile());
  FillList(page);
  // The change can no longer be undone by Cancel, and NoteSaved makes the sheet show that.
  NoteSaved(page);
  sheet_state().filters_changed = true;
}

// `edit` lives on this stack frame. That works because the dialog is modal and the call returns
// only after it has closed.
INT_PTR RunEditFilter(HWND page, int code, ProxyFilter* filter) {
  FilterEdit edit = {code, filter};
  return DialogBoxIndirectParamA(vxlog::module().language, vxlog::GetDialogTemplate(IDD_EDIT_FILTER), page,
                                 EditFilterDlg, reinterpret_cast<LPARAM>(&edit));
}

void Add(HWND page) {
  const INT_PTR kind = DialogBoxIndirectParamA(vxlog::module().language, vxlog::GetDialogTemplate(IDD_PICK_FILTER), page,
                                               PickFilterDlg, 0);
  // PickFilterDlg ends with 1 for include, 0 for exclude and 2 for cancel; a dialog that could not
  // be created gives -1. The last two add nothing.
  if (kind != 0 && kind != 1) return;
  const bool include = kind == 1;
  ProxyFilter* filter = include ? CreateNewIncludeFilter() : CreateNewExcludeFilter();
  if (!filter) return;
  // Name and type are set before the dialog opens, so that it shows the proposed name.
  lstrcpynA(filter->Name, NewFilterName(include).c_str(), sizeof filter->Name);
  filter->FilterType = include ? PROXY_FILTER_INCLUDE : PROXY_FILTER_EXCLUDE;
  if (RunEditFilter(page, include ? 1 : 2, filter) != IDOK) {
    // The filter is not linked into the profile yet, so freeing it leaves no pointer behind.
    FreeOneFilter(filter);
    return;
  }
  // The new filter becomes the head of the list and therefore row 0.
  filter->next = Profile().Filters;
  Profile().Filters = filter;
  // Selected before SaveNow because FillList restores whichever row it finds selected; otherwise
  // it would go back to the row chosen before the addition.
  SendDlgItemMessageA(page, IDL_FILTERS, LB_SETCURSEL, 0, 0);
  SaveNow(page);
  SendDlgItemMessageA(page, IDL_FILTERS, LB_SETCURSEL, 0, 0);
}

// Also reached by a double click in the list box, where the Edit button's enabled state offers no
// protection, so a missing selection is handled here.
void Edit(HWND page) {
  ProxyFilter* filter = Selected(page);
  if (!filter) {
    vxlog::MessageBoxById(page, IDS_NO_FILTER_SELECTED_TEXT, IDS_NO_FILTER_SELECTED_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // A type other than exclude is edited as an include filter.
  if (RunEditFilter(page, filter->FilterType == PROXY_FILTER_EXCLUDE ? 4 : 3, filter) == IDOK) SaveNow(page);
}

void Delete(HWND page) {
  ProxyFilter* filter = Selected(page);
  if (!filter) {
    vxlog::MessageBoxById(page, IDS_NO_FILTER_SELECTED_TEXT, IDS_NO_FILTER_SELECTED_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (vxlog::MessageBoxById(page, IDS_DELETE_FILTER_TEXT, IDS_DELETE_FILTER_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // `link` points at the pointer that leads to each filter, so removing the head needs no case of
  // its own.
  for (ProxyFilter** link = &Profile().Filters; *link; link = &(*link)->next) {
    if (*link != filter) continue;
    *link = filter->next;
    // Detached before it is freed, so that it no longer leads to filters the profile still holds.
    filter->next = nullptr;
    FreeOneFilter(filter);
    break;
  }
  SaveNow(page);
}

// The page's checks as it is left: 1 to go on.
int Leave(HWND page) {
  ProxyProfile& p = Profile();
  if (!p.Filters) {
    vxlog::MessageBoxById(page, IDS_NO_FILTERS_TEXT, IDS_NO_FILTERS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}

void SetText(HWND dialog, int id, const FilterString* list) {
  char text[300] = "";
  FilterStructToString(list, text, sizeof text);
  SetDlgItemTextA(dialog, id, text);
}

// Replaces a whole list by the field's text. The old strings are freed and the pointer cleared
// first, so an empty field leaves an empty list and no pointer to freed strings. `split` is passed
// on unchanged.
void ReadList(HWND dialog, int id, FilterString** list, INT32 split) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  FreeFilterStrings(*list);
  *list = nullptr;
  if (text[0]) FilterStringToStruct(text, list, split);
}

}  // namespace

INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandlePageMessage(page, message)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: InitPage(page); FillList(page); return TRUE;
    case WM_DESTROY: DestroyPage(page); return FALSE;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        if (LOWORD(wparam) == IDB_FILTER_ADD) Add(page);
        else if (LOWORD(wparam) == IDB_FILTER_EDIT) Edit(page);
        else if (LOWORD(wparam) == IDB_FILTER_DELETE) Delete(page);
      } else if (LOWORD(wparam) == IDL_FILTERS && HIWORD(wparam) == LBN_DBLCLK) {
        Edit(page);
      }
      return FALSE;
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<NMHDR*>(lparam)->code;
      if (code == PSN_SETACTIVE) ActivatePage(page, 2);
      // Leaving the page is checked only while editing. In the wizard the check is tied to Next,
      // so going back with no filters is not refused.
      if (code == PSN_WIZNEXT || (code == PSN_KILLACTIVE && sheet_state().mode == kSheetEdit) || code == PSN_APPLY) {
        // TRUE in answer to PSN_KILLACTIVE keeps this page active, so RefuseChange, which would
        // select it again, is not needed.
        if (!Leave(page)) return AnswerNotify(page, code == PSN_KILLACTIVE ? TRUE : RefuseChange(page, code));
        return AnswerNotify(page, code == PSN_APPLY ? PSNRET_NOERROR : FALSE);
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace vxprox

using namespace vxprox;

// Ends with a number and not a button id, which Add relies on. Include is preselected, so pressing
// OK at once answers 1.
extern "C" INT_PTR CALLBACK PickFilterDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: CheckRadioButton(dialog, IDR_PICK_INCLUDE, IDR_PICK_EXCLUDE, IDR_PICK_INCLUDE); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) EndDialog(dialog, IsDlgButtonChecked(dialog, IDR_PICK_INCLUDE) == BST_CHECKED ? 1 : 0);
      else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 2);
      return TRUE;
    default: return FALSE;
  }
}

// The FilterEdit pointer handed over at creation is kept in the dialog's DWLP_USER slot and
// fetched for each message. It is null until WM_INITDIALOG has stored it, hence the test before OK
// uses it.
extern "C" INT_PTR CALLBACK EditFilterDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* edit = reinterpret_cast<FilterEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      edit = reinterpret_cast<FilterEdit*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      if (edit->code >= 1 && edit->code <= 4) SetWindowTextA(dialog, kEditCaptions[edit->code - 1]);
      ProxyFilter* f = edit->filter;
      SendDlgItemMessageA(dialog, IDE_FILTER_NAME, EM_LIMITTEXT, PROXY_FILTER_NAME_LEN - 1, 0);
      SetDlgItemTextA(dialog, IDE_FILTER_NAME, f->Name);
      // 299 characters and a terminator fill the 300-byte buffers of SetText and ReadList exactly.
      for (int id : {IDE_FILTER_USERS, IDE_FILTER_SITES, IDE_FILTER_KEYWORDS, IDE_FILTER_AUTH})
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 299, 0);
      SetText(dialog, IDE_FILTER_USERS, f->UsersByIP);
      SetText(dialog, IDE_FILTER_SITES, f->Sites);
      SetText(dialog, IDE_FILTER_KEYWORDS, f->Keywords);
      SetText(dialog, IDE_FILTER_AUTH, f->AuthUsers);
      return TRUE;
    }
    case WM_COMMAND:
      // All fields go into the caller's filter here, before the dialog ends, so it is complete
      // when RunEditFilter returns. The last list is read with 0 for `split`, the others with 1.
      if (LOWORD(wparam) == IDOK && edit) {
        ProxyFilter* f = edit->filter;
        GetDlgItemTextA(dialog, IDE_FILTER_NAME, f->Name, sizeof f->Name);
        ReadList(dialog, IDE_FILTER_USERS, &f->UsersByIP, 1);
        ReadList(dialog, IDE_FILTER_SITES, &f->Sites, 1);
        ReadList(dialog, IDE_FILTER_KEYWORDS, &f->Keywords, 1);
        ReadList(dialog, IDE_FILTER_AUTH, &f->AuthUsers, 0);
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default: return FALSE;
  }
}
