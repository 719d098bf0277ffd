// The product's about box: texts from PRODUCT.RSL in dialog template 2232
// of the language library, or the product library's own box when it has no
// texts to give.
#pragma once

#include <windows.h>

#include <string>

#include "vx_product.h"

namespace vxh {

// The about record as the host hands it to PRD_GetAboutDLGInfo: the
// library's five texts, then two optional extra lines.
struct AboutRecord {
  PRD_ABOUT_INFO info;
  char extra_line1[PRD_TEXT_LEN];
  char extra_line2[PRD_TEXT_LEN];
};
static_assert(sizeof(AboutRecord) == 1792, "about record size");

// The panel's About command.
void OpenAboutBox(HWND panel);
// Builds the caption and text and runs the dialog over the panel; the
// dialog's result (1 for OK, 0 for Cancel or close, -1 when it failed).
INT_PTR BuildAboutText(HWND panel);
INT_PTR CALLBACK AboutBoxDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);

// Caption and text from a filled record, for tests.
std::string AboutCaption(const AboutRecord& record);
std::string AboutText(const AboutRecord& record);

}  // namespace vxh
