// One e-mail through the user's mail program (Simple MAPI), and the
// feedback mail of the main panel.
#pragma once

#include <windows.h>

namespace vxh {

// 1 when sent; 0 when not, after telling the user why (no MAPI mail service
// in MAPISVC.INF, or the MAPI step that failed). The attachment (null:
// none) takes the place of the note's first character 0xFF.
int SendMapiMail(HWND owner, const char* subject, const char* address, const char* name, const char* note,
                 const char* attachment);

// Feedback to the product's support address, with the author and company.
int SendFeedbackMail(HWND owner);

}  // namespace vxh
