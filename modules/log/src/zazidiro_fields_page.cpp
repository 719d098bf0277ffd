// The Fields to Display page of the Configure ZAZidiro sheet: which columns
// of the table the report shows, and in which order.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "db_page_common.h"
#include "db_pages_ids.h"
#include "fixed_field.h"
#include "odbc_connection.h"
#include "zazidiro_sheet.h"

namespace vxlog {

// The table's current columns drive the list, and the block's saved columns only mark them. A
// saved column that the table no longer has therefore drops out. Names match without regard to
// case, and sequences are taken from the block as they stand.
void RebuildFieldList(ZAZidiroSheetState& sheet) {
  sheet.fields.clear();
  for (const OdbcColumn& column : ListOdbcColumns(sheet.block->ZAZidiroTable)) {
    FieldListNode node;
    node.name = column.name;
    node.number = column.number;
    node.type = column.type;
    for (const ZAZidiroData* d = sheet.block->lpColumns; d; d = d->next)
      if (lstrcmpiA(d->ZAZidiroDataColumn, column.name.c_str()) == 0) {
        node.displayed = true;
        node.sequence = d->ZAZidiroReportSequence;
      }
    sheet.fields.push_back(node);
  }
}

// Appends the node after the last displayed one: with sequences 0, 1 and 2 in use it gets 3, with
// none in use 0. The node must be hidden beforehand; showing a displayed one again would leave a
// gap at its old place.
void DisplayField(ZAZidiroSheetState& sheet, size_t node) {
  int next = 0;
  for (const FieldListNode& f : sheet.fields)
    if (f.displayed) next = std::max(next, f.sequence + 1);
  sheet.fields[node].displayed = true;
  sheet.fields[node].sequence = next;
}

// Closes the gap the node leaves: hiding 1 out of 0, 1, 2 turns the 2 into 1. FillLists depends on
// this, because it stops at the first missing number.
void HideField(ZAZidiroSheetState& sheet, size_t node) {
  const int gone = sheet.fields[node].sequence;
  sheet.fields[node].displayed = false;
  sheet.fields[node].sequence = -1;
  for (FieldListNode& f : sheet.fields)
    if (f.displayed && f.sequence > gone) --f.sequence;
}

// Trades sequence numbers and leaves the nodes where they are in the vector, so node indexes stay
// valid. With A at 0 and B at 1, moving B by -1 gives B 0 and A 1. Moving A up looks for -1, which
// hidden nodes hold too, hence the test of displayed.
bool MoveField(ZAZidiroSheetState& sheet, size_t node, int step) {
  const int from = sheet.fields[node].sequence;
  const int to = step <= 0 ? from - 1 : from + 1;
  for (FieldListNode& f : sheet.fields)
    if (f.displayed && f.sequence == to) {
      f.sequence = from;
      sheet.fields[node].sequence = to;
      return true;
    }
  return false;
}

// The new list is built completely before the old one is freed, so running out of memory leaves
// the block's columns as they were. Records follow the table's column order; the display order
// lives in ZAZidiroReportSequence alone.
bool StoreFieldList(ZAZidiroSheetState& sheet) {
  ZAZidiroData* first = nullptr;
  ZAZidiroData** tail = &first;
  for (const FieldListNode& f : sheet.fields) {
    if (!f.displayed) continue;
    ZAZidiroData* d = AllocZAZidiroData();
    if (!d) {
      FreeZAZidiroColumns(first);
      return false;
    }
    CopyField(d->ZAZidiroDataColumn, f.name.c_str());
    d->ZAZidiroColumnNumber = f.number;
    d->ZAZidiroReportSequence = f.sequence;
    d->ZAZidiroDataType = f.type;
    *tail = d;
    tail = &d->next;
  }
  FreeZAZidiroColumns(sheet.block->lpColumns);
  sheet.block->lpColumns = first;
  return true;
}

namespace {

// Each list item carries its node's index.
void FillLists(HWND page, int keep_selected) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  HWND available = GetDlgItem(page, IDL_ZAZIDIRO_AVAILABLE);
  HWND displayed = GetDlgItem(page, IDL_ZAZIDIRO_DISPLAYED);
  SendMessageA(available, LB_RESETCONTENT, 0, 0);
  SendMessageA(displayed, LB_RESETCONTENT, 0, 0);
  // Looks up the displayed nodes by ascending sequence and ends at the first number nobody holds,
  // so the sequences must run from 0 without gaps or the rest would vanish from the list.
  for (int sequence = 0;; ++sequence) {
    auto it = std::find_if(sheet.fields.begin(), sheet.fields.end(),
                           [&](const FieldListNode& f) { return f.displayed && f.sequence == sequence; });
    if (it == sheet.fields.end()) break;
    const LRESULT item = SendMessageA(displayed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(it->name.c_str()));
    SendMessageA(displayed, LB_SETITEMDATA, item, it - sheet.fields.begin());
    // keep_selected is a node index, not a list position, so the selection follows a field that
    // has just moved; -1 matches no node.
    if (static_cast<int>(it - sheet.fields.begin()) == keep_selected) SendMessageA(displayed, LB_SETCURSEL, item, 0);
  }
  for (size_t i = 0; i < sheet.fields.size(); ++i) {
    if (sheet.fields[i].displayed) continue;
    const LRESULT item =
        SendMessageA(available, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sheet.fields[i].name.c_str()));
    SendMessageA(available, LB_SETITEMDATA, item, static_cast<LPARAM>(i));
  }
  EnableWindow(GetDlgItem(page, IDB_ZAZIDIRO_ADD), SendMessageA(available, LB_GETCOUNT, 0, 0) > 0);
  EnableWindow(GetDlgItem(page, IDB_ZAZIDIRO_REMOVE), SendMessageA(displayed, LB_GETCOUNT, 0, 0) > 0);
}

size_t SelectedNode(HWND list, LRESULT item) {
  return static_cast<size_t>(SendMessageA(list, LB_GETITEMDATA, item, 0));
}

void Command(HWND page, WORD id) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  if (id == IDB_ZAZIDIRO_ADD) {
    HWND available = GetDlgItem(page, IDL_ZAZIDIRO_AVAILABLE);
    const int count = static_cast<int>(SendMessageA(available, LB_GETCOUNT, 0, 0));
    // DisplayField changes the nodes but not the list box, so positions and item data stay valid
    // through the loop. Several selected fields are appended in list order, and the boxes are
    // refilled once afterwards.
    for (int i = 0; i < count; ++i)
      if (SendMessageA(available, LB_GETSEL, i, 0) > 0) DisplayField(sheet, SelectedNode(available, i));
    FillLists(page, -1);
  } else if (id == IDB_ZAZIDIRO_REMOVE) {
    HWND displayed = GetDlgItem(page, IDL_ZAZIDIRO_DISPLAYED);
    const LRESULT item = SendMessageA(displayed, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative value when nothing is selected, and then no field is hidden.
    if (item >= 0) HideField(sheet, SelectedNode(displayed, item));
    FillLists(page, -1);
  }
}

void Move(HWND page, int step) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  HWND displayed = GetDlgItem(page, IDL_ZAZIDIRO_DISPLAYED);
  const LRESULT item = SendMessageA(displayed, LB_GETCURSEL, 0, 0);
  // A single displayed field has no neighbour to trade with.
  if (item < 0 || SendMessageA(displayed, LB_GETCOUNT, 0, 0) < 2) return;
  const size_t node = SelectedNode(displayed, item);
  if (MoveField(sheet, node, step)) FillLists(page, static_cast<int>(node));
}

}  // namespace

}  // namespace vxlog

using namespace vxlog;

INT_PTR CALLBACK ZAZidiroFieldsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  // The common handling comes first; 3 is this page's row in kPages, which selects its help topic.
  if (SheetPageMessage(page, message, lparam, 3, PSWIZB_BACK | PSWIZB_NEXT)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, IDC_ZAZIDIRO_ORDER, UDM_SETPOS32, 0, 50);
      RebuildFieldList(sheet);
      FillLists(page, -1);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) Command(page, LOWORD(wparam));
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (header->code == PSN_SETACTIVE) {
        // The table may have been changed on an earlier page, so the columns are read again each
        // time the page becomes active.
        RebuildFieldList(sheet);
        FillLists(page, -1);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      if (header->code == UDN_DELTAPOS && header->idFrom == IDC_ZAZIDIRO_ORDER) {
        // The control's default range runs downwards, so the up arrow steps
        // by -1: towards the top of the list. Its own position stays mid-range.
        Move(page, reinterpret_cast<NMUPDOWN*>(header)->iDelta);
        // A TRUE result refuses the position change, so the control keeps room to step both ways.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      UINT code = 0;
      if (!IsStoreCode(lparam, &code)) break;
      if (!StoreFieldList(sheet)) return AnswerStore(page, code, false);
      StoredPage(page);
      return AnswerStore(page, code, true);
    }
  }
  return FALSE;
}

