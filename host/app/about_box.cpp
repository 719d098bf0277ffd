/*
 * Builds the product's about box from texts and a picture that the product library supplies, and
 * runs it as a modal dialog. Opening it fills a record, turns that into a caption and a body held
 * in two shared strings, and then starts the dialog, whose procedure reads them at initialisation.
 * The strings must therefore be set before the dialog starts. A library that cannot supply the
 * record may show a box of its own instead.
 */
#include "about_box.h"

#include <cstring>

#include "base_ids.h"
#include "host_state.h"
#include "vx_language_resources.h"
#include "vx_ui.h"

namespace vxh {
namespace {
// Built before the dialog runs, read at its initialisation.
std::string g_caption, g_text;

// Reads at most PRD_TEXT_LEN characters, so a field filled to its end without a terminator is
// still bounded.
std::string field(const char* text) { return std::string(text, strnlen(text, PRD_TEXT_LEN)); }

// The about text takes the version where it says "%s"; the text is the
// product library's, so no other conversion is ever read from it.
std::string with_version(const std::string& format, const std::string& version) {
  // Only the first %s is replaced and %% becomes one percent sign; everything else is copied as it
  // stands. With version 8, "V%s 100%% %s %d" gives "V8 100% %s %d".
  std::string out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 's' && !used) {
        out += version;
        used = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}
}  // namespace

std::string AboutCaption(const AboutRecord& r) {
  std::string caption = field(r.info.short_name) + ", Build: " + field(r.info.build_number);
  // A title bar holds one line, so the caption ends at the first carriage return, or at the first
  // line feed when there is no carriage return.
  size_t cut = caption.find('\r');
  if (cut == std::string::npos) cut = caption.find('\n');
  if (cut != std::string::npos) caption.erase(cut);
  return caption;
}

std::string AboutText(const AboutRecord& r) {
  std::string text = with_version(field(r.info.about_text), field(r.info.version));
  if (r.extra_line1[0]) {
    text += field(r.extra_line1);
    // The second extra line counts only when the first is present; both run on from the about text
    // without a break of their own.
    if (r.extra_line2[0]) text += field(r.extra_line2);
    text += "\r\n";
  }
  text += "\r\nBuild Date: " + field(r.info.build_date) + "\r\nBuild Number: " + field(r.info.build_number);
  return text;
}

void OpenAboutBox(HWND panel) {
  ProductLibrary& product = host().product;
  if (product.GetAboutDLGInfo) {
    BuildAboutText(panel);
  } else if (product.ShowAboutBox) {
    product.ShowAboutBox(panel);
  }
}

INT_PTR BuildAboutText(HWND panel) {
  // Zeroed so that every field reads as empty text when the library has no GetAboutDLGInfo.
  AboutRecord record{};
  if (host().product.GetAboutDLGInfo) host().product.GetAboutDLGInfo(&record.info);
  g_caption = AboutCaption(record);
  g_text = AboutText(record);
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_ABOUT_BOX, LanguageModule());
  // A missing template answers -1, as DialogBoxIndirectParamA does on failure; otherwise OK gives
  // 1 and cancel gives 0.
  if (!tpl) return -1;
  return DialogBoxIndirectParamA(LanguageModule(), tpl, panel, AboutBoxDlg, 0);
}

INT_PTR CALLBACK AboutBoxDlg(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const ProductLibrary& product = host().product;
      HWND picture = GetDlgItem(dialog, IDC_ABOUT_BITMAP);
      if (picture && product.GetResourceID)
        if (UINT bitmap = product.GetResourceID(PRD_RES_ABOUT_BITMAP))
          VXUI_SubclassFancyBitmap(picture, bitmap, product.module);
      SetWindowTextA(dialog, g_caption.c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, g_text.c_str());
      VXUI_CenterDialog(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE keeps the focus just set on OK; TRUE would let the dialog manager choose the
      // control.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // Closing the window takes the same path as Cancel, so the dialog ends in one place with 0.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY:
      // The parent gets WM_DESTROY before its children are destroyed, so the picture still exists
      // to be unsubclassed.
      if (HWND picture = GetDlgItem(dialog, IDC_ABOUT_BITMAP)) VXUI_UnsubclassWindow(picture);
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxh
