// What the module's property sheets share: a page made from a private
// template copy, and the bold form of the parent's font for page labels.
#pragma once

#include <windows.h>

#include <prsht.h>

namespace vxlog {

// A page over a template copy of the language library, with a help button.
PROPSHEETPAGEA MakeTemplatePage(const char* template_copy, DLGPROC procedure, LPARAM lparam);
// The parent's font (the GUI font when it has none) at weight 700; the
// caller deletes it.
HFONT CreateBoldParentFont(HWND parent);

}  // namespace vxlog
