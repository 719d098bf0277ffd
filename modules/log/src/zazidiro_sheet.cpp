// The Configure ZAZidiro sheet and its Data Source, Table, Key and
// Reporting Options pages, with the advanced statement dialog.
#include "zazidiro_sheet.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "db_page_common.h"
#include "db_pages_ids.h"
#include "fixed_field.h"
#include "language.h"
#include "module_state.h"
#include "odbc_api.h"
#include "odbc_connection.h"
#include "vx_ui.h"

namespace vxlog {

namespace {

// What differs from page to page when the sheet is built. The help topic depends on the kind of
// table, so each row carries two.
struct PageRow {
  DLGPROC procedure;
  WORD template_id;
  DWORD help_ip, help_user;
};
// The order here is the order of the pages, and each page procedure passes its own position to
// SheetPageMessage. Moving a row means changing that number too, or the page shows another page's
// help.
const PageRow kPages[] = {
    {ZAZidiroSourcePageProc, IDD_ZAZIDIRO_SOURCE, 7010, 7004},
    {ZAZidiroTablePageProc, IDD_ZAZIDIRO_TABLE, 7011, 7005},
    {ZAZidiroKeyPageProc, IDD_ZAZIDIRO_KEY, 7012, 7006},
    {ZAZidiroFieldsPageProc, IDD_ZAZIDIRO_FIELDS, 7013, 7007},
    {ZAZidiroReportPageProc, IDD_ZAZIDIRO_REPORT, 7014, 7008},
};

// The low four bits of a button's style hold its type as a number, not as flags, so they are
// masked and compared as a whole. Returning TRUE keeps the enumeration going through the remaining
// children.
BOOL CALLBACK BoldGroup(HWND child, LPARAM font) {
  char cls[16] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Button") == 0 && (GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_GROUPBOX)
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

// An unknown name falls back to the first entry. In an empty combo box that selection fails too,
// and ComboText then returns an empty string.
void SelectByName(HWND combo, const char* name) {
  LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
  SendMessageA(combo, CB_SETCURSEL, found == CB_ERR ? 0 : found, 0);
}

std::string ComboText(HWND combo) {
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return std::string();
  // The reported length leaves out the terminator, which CB_GETLBTEXT writes as well: "Orders"
  // reports 6 and needs 7 bytes. The resize below cuts the string back to its real length.
  std::string text(static_cast<size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, index, 0)) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(strlen(text.c_str()));
  return text;
}

// Names are compared by the combo box without regard to case.
void FillNames(HWND combo, const std::vector<std::string>& names) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : names) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

}  // namespace

// One state for the module, created on first use and reset by each ZAZidiroSheet call. The pages
// find their block through it, so two sheets must not run at the same time.
ZAZidiroSheetState& zazidiro_sheet() {
  static ZAZidiroSheetState state;
  return state;
}

// The question mark is the parameter marker for the key value to look up. Table and key column
// must already be chosen for the text to make sense.
std::string DefaultZAZidiroStatement(const ZAZidiro& block) {
  return "SELECT * FROM " + QuoteIdentifier(block.ZAZidiroTable) + " WHERE " +
         QuoteIdentifier(block.ZAZidiroKeyColumn) + " = ?";
}

// What every page of the sheet does with the common messages; true when
// the message was answered.
bool SheetPageMessage(HWND page, UINT message, LPARAM lparam, size_t row, DWORD buttons) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  switch (message) {
    case WM_INITDIALOG:
      if (sheet.bold_font) EnumChildWindows(page, BoldGroup, reinterpret_cast<LPARAM>(sheet.bold_font));
      if (HWND picture = GetDlgItem(page, IDC_ZAZIDIRO_PICTURE))
        VXUI_SubclassFancyBitmap(picture, 21, module().instance);
      // Returning false lets the page go on with its own setup for the same message; the same
      // holds for WM_DESTROY and PSN_SETACTIVE below.
      return false;
    case WM_DESTROY:
      if (HWND picture = GetDlgItem(page, IDC_ZAZIDIRO_PICTURE)) VXUI_UnsubclassWindow(picture);
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // Wizard buttons exist only when the sheet runs for a new block; in the tabbed form this
      // step is skipped.
      if (header->code == PSN_SETACTIVE && sheet.new_block) PropSheet_SetWizButtons(GetParent(page), buttons);
      if (header->code == PSN_RESET) {
        // The result starts at 1, so a cancel has to clear it here.
        sheet.result = 0;
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return true;
      }
      if (header->code == PSN_HELP) {
        // The row picks the page and the kind picks between its two help topics.
        ShowPageHelp(page, true, sheet.kind == kZAZidiroAuthUser ? kPages[row].help_user : kPages[row].help_ip);
        return true;
      }
      return false;
    }
  }
  return false;
}

// Expects the lparam of a WM_NOTIFY message. The code is written out even when the answer is
// false.
bool IsStoreCode(LPARAM lparam, UINT* code) {
  *code = reinterpret_cast<NMHDR*>(lparam)->code;
  return *code == PSN_WIZNEXT || *code == PSN_WIZFINISH || *code == PSN_APPLY;
}

void StoredPage(HWND page) {
  // In the tabbed form the block has now been changed, so Cancel turns into Close. A wizard keeps
  // its Cancel button.
  if (!zazidiro_sheet().new_block) PropSheet_CancelToClose(GetParent(page));
}

int ZAZidiroSheet(HWND parent, BOOL new_block, ZAZidiro* block, int kind) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  // Clears what an earlier run left, such as the connected mark, the field list and a result of 0.
  // It must come before the new block and kind are filled in.
  sheet = ZAZidiroSheetState();
  sheet.block = block;
  sheet.kind = kind;
  sheet.new_block = new_block != FALSE;
  LOGFONTA font = {};
  HFONT parent_font = parent ? reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  // WM_GETFONT gives null when a window uses the system font; the default GUI font then serves as
  // the base for the bold one.
  if (!parent_font || !GetObjectA(parent_font, sizeof font, &font))
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  sheet.bold_font = CreateFontIndirectA(&font);

  // Holds the template memory that each page's pResource points to, so it has to outlive the
  // PropertySheetA call.
  std::vector<vxh::ResourceCopy> copies;
  std::vector<PROPSHEETPAGEA> pages;
  for (const PageRow& row : kPages) {
    DWORD size = 0;
    vxh::ResourceCopy copy = GetPageTemplateCopy(row.template_id, &size);
    // A page without a template is left out here, and the count check further down then keeps the
    // whole sheet from opening.
    if (!copy) continue;
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    // With PSP_DLGINDIRECT the page is built from the template in memory rather than from a
    // resource name.
    page.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
    page.hInstance = module().language ? module().language : module().instance;
    page.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(copy.get());
    page.pfnDlgProc = row.procedure;
    pages.push_back(page);
    copies.push_back(std::move(copy));
  }
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | (sheet.new_block ? PSH_WIZARD : 0);
  header.hwndParent = parent;
  header.hInstance = module().language ? module().language : module().instance;
  header.pszCaption = "Configure ZAZidiro";
  header.nPages = static_cast<UINT>(pages.size());
  header.ppsp = pages.data();
  // The sheet runs only when every row of kPages got its page. A missing page counts as -1, the
  // same as a failure of PropertySheetA, and both end as a cancel, as does a return of 0.
  const INT_PTR ran = pages.size() == std::size(kPages) ? PropertySheetA(&header) : -1;
  if (ran <= 0) sheet.result = 0;
  // The result is saved and the rest released once the page windows are gone: the font is no
  // longer in use, and the caller may free the block, so no pointer to it is kept.
  const int result = sheet.result;
  sheet.fields.clear();
  DeleteObject(sheet.bold_font);
  sheet.bold_font = nullptr;
  sheet.block = nullptr;
  return result;
}

}  // namespace vxlog

using namespace vxlog;

// ---- Data Source ---------------------------------------------------------

namespace {

void ShowSourceName(HWND page) {
  const ZAZidiroSheetState& sheet = zazidiro_sheet();
  // The field holds the connect string that ChooseOdbcSource filled in; the page shows just what
  // DataSourceName takes from it.
  SetDlgItemTextA(page, IDE_ZAZIDIRO_SOURCE, DataSourceName(sheet.block->ZAZidiroDSN).c_str());
}

}  // namespace

INT_PTR CALLBACK ZAZidiroSourcePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  if (SheetPageMessage(page, message, lparam, 0, PSWIZB_NEXT)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // A saved source is connected at once, because the Table and Key pages read their lists over
      // this connection. If it fails, the page stays unconnected and its field empty until the
      // user browses for a source.
      if (sheet.block->ZAZidiroDSN[0] && ConnectOdbcSource(page, sheet.block->ZAZidiroDSN)) {
        sheet.connected = true;
        ShowSourceName(page);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDB_ZAZIDIRO_SOURCE_BROWSE && HIWORD(wparam) == BN_CLICKED) {
        char connect[kOdbcConnectLen] = "";
        if (ChooseOdbcSource(page, connect, TRUE)) {
          // The block takes the new connect string only after the choice succeeded.
          CopyField(sheet.block->ZAZidiroDSN, connect);
          sheet.connected = true;
          ShowSourceName(page);
        } else {
          sheet.connected = false;
          if (sheet.block->ZAZidiroDSN[0]) ConnectOdbcSource(page, sheet.block->ZAZidiroDSN);
        }
      }
      return TRUE;
    case WM_NOTIFY: {
      UINT code = 0;
      if (!IsStoreCode(lparam, &code)) break;
      // Later pages need a live connection, so the page is not left forwards without one.
      if (!sheet.connected) {
        MessageBoxA(page, LoadLngString(IDS_ZAZIDIRO_SOURCE_REQUIRED, 0), kMessageCaption, MB_OK);
        return AnswerStore(page, code, false);
      }
      StoredPage(page);
      return AnswerStore(page, code, true);
    }
  }
  return FALSE;
}

// ---- Table and Key ------------------------------------------------------

namespace {

// The Table and Key pages: one name of a catalog list goes into a field of
// the block; a name that changes clears the block's own statement.
struct NameChoice {
  // The page's row in kPages, for its help topic.
  size_t row;
  int combo;
  // A pointer to the block's text member, so TakeName and ListNames can read and write the table
  // or the key column alike.
  char (ZAZidiro::*field)[ZAZIDIRO_TEXT_LEN];
  WORD empty_message;
  // Supplies the names to offer; it gets the block because key columns depend on the chosen table.
  std::vector<std::string> (*names)(const ZAZidiro& block);
};

std::vector<std::string> TableNames(const ZAZidiro&) { return ListOdbcTables(); }
std::vector<std::string> ColumnNames(const ZAZidiro& block) {
  std::vector<std::string> names;
  for (const OdbcColumn& column : ListOdbcColumns(block.ZAZidiroTable)) names.push_back(column.name);
  return names;
}

const NameChoice kTableChoice = {1, IDC_ZAZIDIRO_TABLE, &ZAZidiro::ZAZidiroTable, IDS_ZAZIDIRO_NO_TABLE, TableNames};
const NameChoice kKeyChoice = {2, IDC_ZAZIDIRO_KEY, &ZAZidiro::ZAZidiroKeyColumn, IDS_ZAZIDIRO_NO_KEY, ColumnNames};

// Compares before it copies, since a statement written for the old name would no longer fit. Going
// from "users" to "clients" clears the statement; going from "users" to "Users" keeps it and
// stores the new spelling.
void TakeName(ZAZidiro& block, const NameChoice& choice, const std::string& name) {
  if (lstrcmpiA(name.c_str(), block.*choice.field) != 0) block.ZAZidiroStatement[0] = '\0';
  CopyField(block.*choice.field, name.c_str());
}

// Lists the names and selects the block's one, or the first, which the
// block then takes.
void ListNames(HWND page, const NameChoice& choice) {
  ZAZidiro& block = *zazidiro_sheet().block;
  HWND combo = GetDlgItem(page, choice.combo);
  FillNames(combo, choice.names(block));
  SelectByName(combo, block.*choice.field);
  // Reads back what was really selected, which may be the first entry instead of the block's name.
  // With an empty list nothing is chosen and the block keeps its name.
  const std::string chosen = ComboText(combo);
  if (!chosen.empty()) TakeName(block, choice, chosen);
}

INT_PTR NamePageProc(HWND page, UINT message, LPARAM lparam, const NameChoice& choice) {
  if (SheetPageMessage(page, message, lparam, choice.row, PSWIZB_BACK | PSWIZB_NEXT)) return TRUE;
  if (message == WM_INITDIALOG) {
    ListNames(page, choice);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  UINT code = reinterpret_cast<NMHDR*>(lparam)->code;
  if (code == PSN_SETACTIVE) {
    // The source or the table may have changed on an earlier page, so the names are listed afresh
    // on every activation. For the key page, a new table brings new columns, and a key that is not
    // among them gives way to the first one.
    ListNames(page, choice);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (!IsStoreCode(lparam, &code)) return FALSE;
  const std::string chosen = ComboText(GetDlgItem(page, choice.combo));
  // Nothing can be chosen when the list is empty; the page then shows its own message and refuses
  // to be stored.
  if (chosen.empty()) {
    MessageBoxA(page, LoadLngString(choice.empty_message, 0), kMessageCaption, MB_OK | MB_ICONINFORMATION);
    return AnswerStore(page, code, false);
  }
  TakeName(*zazidiro_sheet().block, choice, chosen);
  StoredPage(page);
  return AnswerStore(page, code, true);
}

}  // namespace

INT_PTR CALLBACK ZAZidiroTablePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  return NamePageProc(page, message, lparam, kTableChoice);
}

INT_PTR CALLBACK ZAZidiroKeyPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  // The wording depends on the kind of table and is set before NamePageProc handles the same
  // message and fills the combo box.
  if (message == WM_INITDIALOG) {
    const bool user = zazidiro_sheet().kind == kZAZidiroAuthUser;
    SetDlgItemTextA(page, IDT_ZAZIDIRO_KEY_INTRO,
                    LoadLngString(user ? IDS_ZAZIDIRO_USER_KEY_INTRO : IDS_ZAZIDIRO_IP_KEY_INTRO, 2));
    SetDlgItemTextA(page, IDT_ZAZIDIRO_KEY_PROMPT,
                    LoadLngString(user ? IDS_ZAZIDIRO_USER_KEY_PROMPT : IDS_ZAZIDIRO_IP_KEY_PROMPT, 2));
  }
  return NamePageProc(page, message, lparam, kKeyChoice);
}

// ---- Reporting Options ---------------------------------------------------

INT_PTR CALLBACK ZAZidiroReportPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  ZAZidiroSheetState& sheet = zazidiro_sheet();
  if (SheetPageMessage(page, message, lparam, 4, PSWIZB_BACK | PSWIZB_FINISH)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      const ZAZidiro& block = *sheet.block;
      // One character less than the field's size leaves room for the terminator.
      SendDlgItemMessageA(page, IDE_ZAZIDIRO_TITLE, EM_LIMITTEXT, ZAZIDIRO_TITLE_LEN - 1, 0);
      // The default title is only offered in the edit field; the block takes it when the page is
      // stored.
      SetDlgItemTextA(page, IDE_ZAZIDIRO_TITLE,
                      block.ZAZidiroReportTitle[0] ? block.ZAZidiroReportTitle
                                                   : LoadLngString(IDS_ZAZIDIRO_DEFAULT_TITLE, 2));
      SetDlgItemTextA(page, IDT_ZAZIDIRO_REPORT_NOTE,
                      LoadLngString(sheet.kind == kZAZidiroAuthUser ? IDS_ZAZIDIRO_USER_REPORT_NOTE
                                                                    : IDS_ZAZIDIRO_IP_REPORT_NOTE,
                                    2));
      CheckDlgButton(page, IDX_ZAZIDIRO_ONLY_FOUND, block.ZAZidiroShowOnlyZAZidiro ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDB_ZAZIDIRO_ADVANCED && HIWORD(wparam) == BN_CLICKED) {
        ZAZidiro& block = *sheet.block;
        // The dialog edits this local buffer, so the block changes only after it has closed. On
        // Cancel the buffer still holds the offered text, and the comparison below leads back to
        // the same state.
        char statement[ZAZIDIRO_STATEMENT_LEN];
        CopyField(statement, block.ZAZidiroStatement[0] ? block.ZAZidiroStatement
                                                        : DefaultZAZidiroStatement(block).c_str());
        if (LPCDLGTEMPLATEA dialog = GetDialogTemplate(IDD_ZAZIDIRO_ADVANCED_SQL))
          DialogBoxIndirectParamA(module().language ? module().language : module().instance, dialog, page,
                                  DoAdvancedSQLDlg, reinterpret_cast<LPARAM>(statement));
        // Text that is empty or equals the default apart from case is stored as no statement. The
        // block then goes on following the default: if the table changes later, the statement
        // changes with it. Other text is kept as the block's own.
        if (statement[0] && lstrcmpiA(statement, DefaultZAZidiroStatement(block).c_str()) != 0)
          CopyField(block.ZAZidiroStatement, statement);
        else
          block.ZAZidiroStatement[0] = '\0';
      }
      return TRUE;
    case WM_NOTIFY: {
      UINT code = 0;
      if (!IsStoreCode(lparam, &code)) break;
      ZAZidiro& block = *sheet.block;
      block.ZAZidiroShowOnlyZAZidiro = IsDlgButtonChecked(page, IDX_ZAZIDIRO_ONLY_FOUND) == BST_CHECKED;
      GetDlgItemTextA(page, IDE_ZAZIDIRO_TITLE, block.ZAZidiroReportTitle, ZAZIDIRO_TITLE_LEN);
      StoredPage(page);
      return AnswerStore(page, code, true);
    }
  }
  return FALSE;
}

// The statement buffer (512 bytes) comes as the parameter: OK takes the
// edit's text, Cancel leaves the offered one.
INT_PTR CALLBACK DoAdvancedSQLDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Kept with the window because the lparam of a later WM_COMMAND is a control handle, not
      // this pointer.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SendDlgItemMessageA(dialog, IDE_ZAZIDIRO_SQL, EM_LIMITTEXT, ZAZIDIRO_STATEMENT_LEN - 1, 0);
      SetDlgItemTextA(dialog, IDE_ZAZIDIRO_SQL, reinterpret_cast<const char*>(lparam));
      VXUI_CenterDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        auto* statement = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // An emptied field is copied as an empty string, which the Reporting Options page takes as
        // a return to the default statement.
        GetDlgItemTextA(dialog, IDE_ZAZIDIRO_SQL, statement, ZAZIDIRO_STATEMENT_LEN);
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        // OK and Cancel end with the same value; the caller looks only at the buffer, which stays
        // untouched here.
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}
