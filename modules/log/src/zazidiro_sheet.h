// The Configure ZAZidiro sheet: the data source, table, key column, the
// columns to display and their order, the column title and an optional
// statement of one ZAZidiro block.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "quillan.h"

namespace vxlog {

// Kinds of ZAZidiro table.
constexpr int kZAZidiroIP = 1;
constexpr int kZAZidiroAuthUser = 2;

// Runs the sheet over the block (as a wizard when it is new); 1 when it
// ended with OK or Finish, 0 when cancelled. The connection it opens stays
// open until CloseOdbcConnection.
int ZAZidiroSheet(HWND parent, BOOL new_block, ZAZidiro* block, int kind);

// The statement the engine runs when the block has none of its own.
std::string DefaultZAZidiroStatement(const ZAZidiro& block);

// One column of the chosen table while the sheet is open.
struct FieldListNode {
  std::string name;
  int number = 0;     // from 1, in the driver's order
  int sequence = -1;  // display place from 0; -1 when not displayed
  int type = 0;
  bool displayed = false;
};

// The sheet's state, module-wide while it is open.
struct ZAZidiroSheetState {
  ZAZidiro* block = nullptr;
  int kind = kZAZidiroIP;
  bool new_block = false;
  bool connected = false;
  int result = 1;
  HFONT bold_font = nullptr;
  std::vector<FieldListNode> fields;
};
ZAZidiroSheetState& zazidiro_sheet();

// The Fields to Display page's list work, for the page and its tests.
void RebuildFieldList(ZAZidiroSheetState& sheet);
void DisplayField(ZAZidiroSheetState& sheet, size_t node);
void HideField(ZAZidiroSheetState& sheet, size_t node);
// Swaps the displayed node with its neighbour: before it for step <= 0,
// after it otherwise. False when there is no such neighbour.
bool MoveField(ZAZidiroSheetState& sheet, size_t node, int step);
// The block's column list from the displayed nodes; false when memory ran out.
bool StoreFieldList(ZAZidiroSheetState& sheet);

// What every page of the sheet shares: the common messages (true when
// answered; row is the page's place, buttons its wizard buttons), whether a
// notification asks the page to store, and the mark of a stored page.
bool SheetPageMessage(HWND page, UINT message, LPARAM lparam, size_t row, DWORD buttons);
bool IsStoreCode(LPARAM lparam, UINT* code);
void StoredPage(HWND page);

}  // namespace vxlog

INT_PTR CALLBACK ZAZidiroSourcePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ZAZidiroTablePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ZAZidiroKeyPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ZAZidiroFieldsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ZAZidiroReportPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK DoAdvancedSQLDlg(HWND dialog, UINT message, WPARAM wparam,
                                                                   LPARAM lparam);
