// What the style wizard's pages share: the current style, control text
// helpers, and the handling every page gives the sheet's notifications.
#pragma once

#include <windows.h>

#include <string>

#include "style_settings.h"

namespace vxh {
namespace style_wizard {

extern const char kCaption[];
inline StyleSettings& S() { return CurrentStyle(); }

std::string item_text(HWND page, int id, int max_chars);
std::string list_text(HWND list, int index);
void redraw_preview(HWND page);
void set_result(HWND page, LONG_PTR value);
void show_error(HWND owner, const std::string& text);
// Selects the combo box entry exactly equal to text, else the first.
void select_exact(HWND combo, const std::string& text);

struct PageKind {
  DWORD help;
  DWORD buttons;  // the wizard buttons the page shows
};
// What every page does alike; true when the message was taken, with the
// procedure's answer in *result.
bool common_message(HWND page, UINT msg, WPARAM wp, LPARAM lp, const PageKind& kind, INT_PTR* result);
bool is_set_active(UINT msg, LPARAM lp);

}  // namespace style_wizard
}  // namespace vxh
