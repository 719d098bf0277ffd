// The Verification and Filters pages of the profile sheet, and the Edit
// URL Exclude Filter dialog.
#include <cstring>
#include <string>
#include <vector>

#include "link_module.h"
#include "link_module_res.h"
#include "link_report.h"
#include "link_sheet.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

// Moves the settings of two property-sheet pages between a LinkAnalysisDataStruct and their
// controls. Each page fills its controls at WM_INITDIALOG and writes them back on PSN_KILLACTIVE
// or PSN_WIZFINISH, where a store function that returns false holds the user on the page. The
// Verification page pairs control ids with mask bits through tables of this struct. The Filters
// page uses its list view as the working copy: the URL is the text of column 0, the flags sit in
// the item's lParam, and the edit dialog changes one row at a time. Both pages reach the data
// through the SheetContext that PageContext returns.
struct BitRow {
  int id;
  uint32_t bit;
};
// Loading, storing and enabling all loop over this table, so a new file type needs just a row and
// a control. The bits are ORed into fileTypeLinks and must stay distinct: Images and Documents
// checked give 0x2 | 0x20 = 0x22.
constexpr BitRow kFileTypeBits[] = {{IDX_VER_IMAGES, 0x2},      {IDX_VER_TEXT, 0x4},      {IDX_VER_EXECUTABLES, 0x8},
                                    {IDX_VER_JAVA, 0x10},       {IDX_VER_DOCUMENTS, 0x20}, {IDX_VER_OTHERS, 0x40}};
constexpr BitRow kSchemeBits[] = {{IDX_VER_HTTP, 0x1}, {IDX_VER_FTP, 0x2}, {IDX_VER_MAILTO, 0x4}, {IDX_VER_NEWS, 0x8},
                                  {IDX_VER_GOPHER, 0x10}};
// Lies above the file type bits and is stored alone: choosing all files drops the single choices,
// so their boxes come up unchecked when the page is next filled.
constexpr uint32_t kAllFiles = 0x8000;

// Works from the state of the controls, with only the search mode taken from d. It therefore has
// to run after the buttons are set, and again after each click or a change of mode.
void EnableVerification(HWND page, const LinkAnalysisDataStruct* d) {
  const bool depth = IsDlgButtonChecked(page, IDR_VER_DEPTH) == BST_CHECKED;
  EnableWindow(GetDlgItem(page, IDE_VER_DEPTH), depth);
  EnableWindow(GetDlgItem(page, IDU_VER_DEPTH), depth);
  const bool selected = IsDlgButtonChecked(page, IDR_VER_SELECTED_FILES) == BST_CHECKED;
  for (const BitRow& r : kFileTypeBits) EnableWindow(GetDlgItem(page, r.id), selected);
  // A local folder has no outside links to verify.
  const bool local = d->searchMode == 1;
  EnableWindow(GetDlgItem(page, IDX_VER_OUTSIDE), !local);
  // A disabled box keeps its check mark, so the mode is tested as well; otherwise a local scan
  // could leave the scheme boxes enabled.
  const bool outside = !local && IsDlgButtonChecked(page, IDX_VER_OUTSIDE) == BST_CHECKED;
  for (const BitRow& r : kSchemeBits) EnableWindow(GetDlgItem(page, r.id), outside);
}

void SetFlag(LinkAnalysisDataStruct* d, uint32_t bit, bool on) { d->flags = on ? (d->flags | bit) : (d->flags & ~bit); }

// The depth is the only input that can be refused, so it is read before anything is written: on
// false, d is unchanged.
bool StoreVerification(HWND page, LinkAnalysisDataStruct* d) {
  auto checked = [&](int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; };
  // Starts from the stored depth, so choosing the other radio button keeps the old number instead
  // of resetting it.
  int32_t depth = d->insideSearchDepth;
  if (checked(IDR_VER_DEPTH) && !ReadRangeField(page, IDE_VER_DEPTH, 0, 50, 0, &depth)) return false;
  d->insideSearchDepth = depth;
  SetFlag(d, LINK_STAY_BELOW, checked(IDX_VER_STAY_BELOW));
  SetFlag(d, LINK_SEARCH_ALL_INSIDE, checked(IDR_VER_ALL_INSIDE));
  uint32_t types = 0;
  if (checked(IDR_VER_ALL_FILES)) {
    types = kAllFiles;
  } else {
    for (const BitRow& r : kFileTypeBits)
      if (checked(r.id)) types |= r.bit;
  }
  d->fileTypeLinks = types;
  // In local mode the box is disabled and says nothing about the user's wish, so the flag keeps
  // its earlier value.
  if (d->searchMode != 1) SetFlag(d, LINK_OUTSIDE_LINKS, checked(IDX_VER_OUTSIDE));
  uint32_t schemes = 0;
  for (const BitRow& r : kSchemeBits)
    if (checked(r.id)) schemes |= r.bit;
  d->serverLinks = schemes;
  SetFlag(d, LINK_DONT_USE_PROXY, checked(IDX_VER_NO_PROXY));
  SetFlag(d, LINK_CASE_SENSITIVE, checked(IDX_VER_CASE));
  return true;
}

INT_PTR CALLBACK VerificationProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  LinkAnalysisDataStruct* d = ctx->data;
  switch (message) {
    case WM_INITDIALOG: {
      CheckDlgButton(page, IDX_VER_STAY_BELOW, (d->flags & LINK_STAY_BELOW) ? BST_CHECKED : BST_UNCHECKED);
      // CheckRadioButton clears every button in the id range before it checks one, so the ids of a
      // group must be consecutive in the resource header.
      CheckRadioButton(page, IDR_VER_ALL_INSIDE, IDR_VER_DEPTH,
                       (d->flags & LINK_SEARCH_ALL_INSIDE) ? IDR_VER_ALL_INSIDE : IDR_VER_DEPTH);
      InitRangeField(page, IDU_VER_DEPTH, IDE_VER_DEPTH, IDT_VER_DEPTH_RANGE, 0, 50, 1, d->insideSearchDepth);
      CheckRadioButton(page, IDR_VER_ALL_FILES, IDR_VER_SELECTED_FILES,
                       (d->fileTypeLinks & kAllFiles) ? IDR_VER_ALL_FILES : IDR_VER_SELECTED_FILES);
      for (const BitRow& r : kFileTypeBits) CheckDlgButton(page, r.id, (d->fileTypeLinks & r.bit) ? 1 : 0);
      CheckDlgButton(page, IDX_VER_OUTSIDE, (d->flags & LINK_OUTSIDE_LINKS) ? 1 : 0);
      for (const BitRow& r : kSchemeBits) CheckDlgButton(page, r.id, (d->serverLinks & r.bit) ? 1 : 0);
      CheckDlgButton(page, IDX_VER_NO_PROXY, (d->flags & LINK_DONT_USE_PROXY) ? 1 : 0);
      CheckDlgButton(page, IDX_VER_CASE, (d->flags & LINK_CASE_SENSITIVE) ? 1 : 0);
      EnableVerification(page, d);
      return TRUE;
    }
    case WM_COMMAND:
      // Only button clicks matter here; typing in the depth field sends other notification codes
      // and changes no enabled state.
      if (HIWORD(wparam) == BN_CLICKED) EnableVerification(page, d);
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE:
          ctx->active = IDD_LINK_VERIFICATION;
          // The Starting URL page may have changed the mode.
          EnableVerification(page, d);
          if (ctx->wizard) PropSheet_SetWizButtons(GetParent(page), PSWIZB_BACK | PSWIZB_NEXT);
          return PageResult(page, 0);
        // TRUE refuses to leave the page and FALSE lets it go, hence the inversion of the store
        // result.
        case PSN_KILLACTIVE: return PageResult(page, StoreVerification(page, d) ? FALSE : TRUE);
        case PSN_WIZFINISH: return PageResult(page, StoreVerification(page, d) ? FALSE : TRUE);
        case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
        case PSN_HELP: ShowLinkHelp(page, 3003); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- Filters (123) and Edit URL Exclude Filter (132) -------------------------------------

struct FilterEdit {
  const LinkAnalysisDataStruct* data;
  // Carries the URL both ways: the text to edit on entry, the completed URL after IDOK. On cancel
  // it is left as it was.
  char url[1024];
  // Bit 0 is the Subdirectory mark; the dialog changes no other bit.
  uint32_t flags;
};

INT_PTR CALLBACK FilterEditProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lparam);
  // The pointer leads to a local of EditRow, which stays alive because the dialog is modal.
  auto* f = reinterpret_cast<FilterEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the pointer.
  if (!f) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      // EM_LIMITTEXT counts characters without the terminating zero, so 1023 fit the buffer of
      // 1024.
      SendDlgItemMessageA(dialog, IDE_FILTER_URL, EM_LIMITTEXT, sizeof f->url - 1, 0);
      SetDlgItemTextA(dialog, IDE_FILTER_URL, f->url);
      CheckDlgButton(dialog, IDX_FILTER_SUBDIR, (f->flags & 1) ? BST_CHECKED : BST_UNCHECKED);
      VXUI_CenterDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        char url[1024];
        GetDlgItemTextA(dialog, IDE_FILTER_URL, url, sizeof url);
        // Besides asking for input, this guarantees that value below is not empty, which
        // value.back() requires.
        if (!url[0]) {
          MessageBoxA(dialog, "Please enter a URL.", kCaption, MB_OK | MB_ICONINFORMATION);
          SetFocus(GetDlgItem(dialog, IDE_FILTER_URL));
          return TRUE;
        }
        char full[kUrlLen] = "";
        // A site-relative URL belongs to the profile's own server.
        LinkUrl_Join(f->data, nullptr, f->data->webServerName, url, full, f->data->searchMode, false);
        // When the join yields nothing, the text is kept as typed rather than lost.
        std::string value = full[0] ? full : url;
        if (IsDlgButtonChecked(dialog, IDX_FILTER_SUBDIR) == BST_CHECKED) {
          f->flags |= 1;
          // A subdirectory filter ends in a slash: "/docs" becomes "/docs/", while "/docs/" stays
          // as it is.
          if (value.back() != '/') value += '/';
        } else {
          f->flags &= ~1u;
        }
        vxw::CopyBounded(f->url, value.c_str());
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

// Writes both columns of a row. The flags in lParam are the real value and the Yes or No text is
// derived from them, so a change of flags has to go through here to keep the two in step.
void SetRow(HWND list, int row, const char* url, uint32_t flags, bool insert) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = const_cast<char*>(url);
  item.lParam = static_cast<LPARAM>(flags);
  // The index returned by the insert replaces row, since a sorting list view may place the item
  // elsewhere and the second column must land on the same item.
  if (insert)
    row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  else
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  LVITEMA sub = {};
  sub.iSubItem = 1;
  sub.pszText = const_cast<char*>((flags & 1) ? "Yes" : "No");
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
}

// The item starts zeroed, so a row that cannot be read yields flags of 0.
uint32_t RowFlags(HWND list, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return static_cast<uint32_t>(item.lParam);
}

// The zeroed iSubItem selects column 0, the URL. A failed read returns an empty string.
std::string RowUrl(HWND list, int row) {
  char text[1024] = "";
  LVITEMA item = {};
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

// Starting at -1 searches from the first row. The focused row stands in when none is selected, and
// -1 means there is neither.
int FirstSelected(HWND list) {
  int row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0) row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  return row;
}

// A negative row adds a filter, any other edits that row. The list is touched only after IDOK, so
// a cancelled dialog changes nothing.
void EditRow(HWND page, HWND list, const LinkAnalysisDataStruct* d, int row) {
  FilterEdit f = {d, "", 0};
  if (row >= 0) {
    vxw::CopyBounded(f.url, RowUrl(list, row).c_str());
    f.flags = RowFlags(list, row);
  }
  if (DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_LINK_FILTER_EDIT), page, FilterEditProc,
                      reinterpret_cast<LPARAM>(&f)) != IDOK)
    return;
  // The item count is the index just past the end: with rows 0 to 2 present, the new one goes in
  // at 3.
  SetRow(list, row >= 0 ? row : static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), f.url, f.flags,
         row < 0);
}

// Builds the complete new array before it releases the old one, so a failed allocation returns
// false with the profile's filters intact.
bool StoreFilters(HWND list, LinkAnalysisDataStruct* d) {
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  LinkFilter* filters = nullptr;
  // An empty list stores a null pointer together with a count of 0.
  if (count > 0) {
    filters = static_cast<LinkFilter*>(VXUI_MyAlloc(sizeof(LinkFilter) * static_cast<size_t>(count)));
    if (!filters) return false;
    for (int i = 0; i < count; ++i) {
      char full[kUrlLen] = "";
      std::string url = RowUrl(list, i);
      // Rows loaded from the profile never went through the edit dialog, and the server or mode
      // may have changed since a row was edited, so each URL is joined again here.
      LinkUrl_Join(d, nullptr, d->webServerName, url.c_str(), full, d->searchMode, false);
      vxw::CopyBounded(filters[i].url, full[0] ? full : url.c_str());
      filters[i].flags = RowFlags(list, i);
    }
  }
  // The structure owns its filter array. It comes from VXUI_MyAlloc and must be released with
  // VXUI_MyFree, as the engine's clean-up also does.
  VXUI_MyFree(d->filters);
  d->filters = filters;
  d->numFilters = count;
  return true;
}

INT_PTR CALLBACK FiltersProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  LinkAnalysisDataStruct* d = ctx->data;
  HWND list = GetDlgItem(page, IDC_FILTER_LIST);
  auto ask = [&](const char* q) { return MessageBoxA(page, q, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES; };
  switch (message) {
    case WM_INITDIALOG: {
      SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
      const struct {
        int width;
        const char* name;
      } columns[] = {{300, "URL"}, {100, "Subdirectory"}};
      for (int i = 0; i < 2; ++i) {
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.cx = columns[i].width;
        c.pszText = const_cast<char*>(columns[i].name);
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
      }
      for (int i = 0; d->filters && i < d->numFilters; ++i) {
        // strnlen bounds the read to the field, so a URL that fills it without a terminating zero
        // is still taken correctly.
        std::string url(d->filters[i].url, strnlen(d->filters[i].url, sizeof d->filters[i].url));
        SetRow(list, i, url.c_str(), d->filters[i].flags, true);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDB_FILTER_ADD: EditRow(page, list, d, -1); break;
        case IDB_FILTER_EDIT: {
          int row = FirstSelected(list);
          if (row >= 0) EditRow(page, list, d, row);
          break;
        }
        case IDB_FILTER_REMOVE: {
          int row = FirstSelected(list);
          if (row >= 0 && ask("Are you sure you want to remove this filter?")) SendMessageA(list, LVM_DELETEITEM, row, 0);
          break;
        }
        case IDB_FILTER_REMOVE_ALL:
          if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0 && ask("Are you sure you want to remove all filters?"))
            SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
          break;
      }
      return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      // Notifications of the list are dealt with first and return here, so the switch below sees
      // only those of the sheet.
      if (note->idFrom == IDC_FILTER_LIST) {
        if (note->code == NM_CLICK) {
          // A click on the Subdirectory column turns it over.
          const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lparam);
          // The hit test needs just the point as input and fills in the row and column; iItem is
          // negative when the click missed every row.
          LVHITTESTINFO hit = {};
          hit.pt = click->ptAction;
          SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
          // The XOR flips bit 0 and keeps the rest: flags of 5 become 4, and a second click makes
          // them 5 again.
          if (hit.iItem >= 0 && hit.iSubItem == 1)
            SetRow(list, hit.iItem, RowUrl(list, hit.iItem).c_str(), RowFlags(list, hit.iItem) ^ 1u, false);
        } else if (note->code == NM_DBLCLK) {
          int row = FirstSelected(list);
          if (row >= 0) EditRow(page, list, d, row);
        }
        return TRUE;
      }
      switch (note->code) {
        case PSN_SETACTIVE:
          ctx->active = IDD_LINK_FILTERS;
          // Without the Upload Path page this is the wizard's last.
          if (ctx->wizard)
            PropSheet_SetWizButtons(GetParent(page), PSWIZB_BACK | (ctx->upload_page ? PSWIZB_NEXT : PSWIZB_FINISH));
          return PageResult(page, 0);
        case PSN_KILLACTIVE:
        // Until one of these notifications arrives, added, edited and removed rows exist only in
        // the list view.
        case PSN_WIZFINISH: return PageResult(page, StoreFilters(list, d) ? FALSE : TRUE);
        case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
        case PSN_HELP: ShowLinkHelp(page, 3004); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

// The handlers build std::string objects, which can throw, and an exception must not unwind into
// the window system that calls this procedure. The function-level try therefore encloses the whole
// body.
INT_PTR CALLBACK VerificationPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return VerificationProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)
INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return FiltersProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)

}  // namespace vxlink
