// "Memorize Report...": the name a memorized report is kept under.
#include "memorize_name.h"

#include <cstdio>
#include <string>

#include "language.h"
#include "module_state.h"
#include "shared_ids.h"
#include "vx_ui.h"
#include "vx_windows.h"

using namespace vxlog;

namespace {

// With its NUL this fills the 40 bytes of MemorizeNameParam::name.
constexpr int kNameLength = 39;

// The name is in use by another item of the owner's combo.
bool NameTaken(const MemorizeNameParam& param, const char* name, const char* proposed) {
  // Keeping the proposed name, in whatever case, is allowed although the combo lists it: that
  // saves over the same report.
  if (lstrcmpiA(name, proposed) == 0) return false;
  HWND combo = GetDlgItem(param.owner, param.combo_id);
  const LRESULT count = combo ? SendMessageA(combo, CB_GETCOUNT, 0, 0) : 0;
  for (LRESULT k = 0; k < count; ++k) {
    char item[261] = "";
    // An entry of 261 characters or more would overrun the buffer, and it could not equal a name
    // of at most 39 anyway.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, k, 0) >= static_cast<LRESULT>(sizeof item)) continue;
    SendMessageA(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(item));
    if (lstrcmpiA(item, name) == 0) return true;
  }
  return false;
}

}  // namespace

// Ends with 1 for save, IDB_MEMORIZE_DELETE for delete and 2 for cancel. The caller's name buffer
// is written only on save, so after a delete it still holds the proposed name.
extern "C" INT_PTR CALLBACK GetMemorizeNameDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer; the caller's parameter must outlive the
  // dialog.
  auto* param = reinterpret_cast<MemorizeNameParam*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      param = reinterpret_cast<MemorizeNameParam*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      LOGFONTA face = {};
      // The bold font is made from the dialog's own, so face and size match. It is kept as a
      // window property because the label uses it until the dialog goes.
      if (font && GetObjectA(font, sizeof face, &face)) {
        face.lfWeight = FW_BOLD;
        HFONT bold = CreateFontIndirectA(&face);
        SetPropA(dialog, "VxBoldFont", bold);
        vxh::SwitchFontToBold(dialog, IDT_MEMORIZE_LABEL, bold);
      }
      SendDlgItemMessageA(dialog, IDE_MEMORIZE_NAME, EM_LIMITTEXT, kNameLength, 0);
      SetDlgItemTextA(dialog, IDE_MEMORIZE_NAME, param->name);
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_MEMORIZE_PICTURE), VXUI_GetBitmapResource(9),
                               VXUI_GetBitmapInstance());
      vxh::CenterDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDB_MEMORIZE_SAVE:
        case IDOK: {
          char name[kNameLength + 1] = "";
          GetDlgItemTextA(dialog, IDE_MEMORIZE_NAME, name, sizeof name);
          // Blank and reserved names are refused before the combo is searched; each refusal keeps
          // the dialog open with the focus back in the name field.
          if (!MemorizedNameUsable(dialog, name)) {
            SetFocus(GetDlgItem(dialog, IDE_MEMORIZE_NAME));
            return TRUE;
          }
          if (NameTaken(*param, name, param->name)) {
            MessageBoxA(dialog, LoadLngString(IDS_MEMORIZE_NAME_IN_USE, 0), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, IDE_MEMORIZE_NAME));
            return TRUE;
          }
          lstrcpynA(param->name, name, kNameLength + 1);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDB_MEMORIZE_DELETE:
          EndDialog(dialog, IDB_MEMORIZE_DELETE);
          return TRUE;
        case IDB_MEMORIZE_CANCEL:
        case IDCANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        case IDB_MEMORIZE_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4175);
          return TRUE;
      }
      break;
    case WM_DESTROY:
      // RemovePropA returns null when no bold font was made, and then there is nothing to delete.
      if (HANDLE bold = RemovePropA(dialog, "VxBoldFont")) DeleteObject(bold);
      break;
  }
  return FALSE;
}

namespace vxlog {

bool MemorizedNameUsable(HWND owner, const char* name) {
  std::string text = name ? name : "";
  // Blanks are only tested for, not trimmed: " x" passes and is kept with its leading space.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    MessageBoxA(owner, LoadLngString(IDS_MEMORIZE_NAME_MISSING, 0), LoadLngString(IDS_MEMORIZE_NAME_MISSING_CAPTION, 1),
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The lists' first entry stands for no memorized report: a report of
  // that name could be neither chosen apart from it nor deleted.
  if (lstrcmpiA(text.c_str(), LoadLngString(IDS_NONE_SELECTED, 3)) == 0) {
    char message[300];
    snprintf(message, sizeof message, LoadLngString(IDS_MEMORIZE_NAME_RESERVED, 0), text.c_str());
    MessageBoxA(owner, message, LoadLngString(IDS_MEMORIZE_NAME_MISSING_CAPTION, 1), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

std::string ProposedMemorizeName(HWND combo) {
  // The first entry of the list is "<< None Selected >>": nothing to propose.
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // Covers both the first entry, at 0, and CB_ERR (-1) when nothing is selected.
  if (at <= 0) return "";
  // An entry of 40 characters or more does not fit and gives an empty proposal rather than a cut
  // name, which would belong to no report.
  char text[kNameLength + 1] = "";
  if (SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  return text;
}

// The text behind text_id is a format that takes the name; the result is cut at 599 characters.
std::string MissingMemorizedText(const char* name, UINT text_id) {
  char text[600];
  snprintf(text, sizeof text, LoadLngString(text_id, 0), name);
  return text;
}

}  // namespace vxlog
