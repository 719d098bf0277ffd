// Message boxes of the shared helpers. A run nobody watches (a scheduled
// run, a batch or service run) must never wait on a box: its messages go to
// the scheduler log instead.
#pragma once

#include <windows.h>

namespace vxh {

// Marks the runs that nobody watches, besides scheduled runs.
void SetUnattendedRun(bool unattended);
bool UnattendedRun();

// MessageBox with the text and caption; in an unattended run the line
// "caption: text" goes to the scheduler log and the box's default button
// (IDOK, or IDNO / IDCANCEL for questions) is answered.
int ShowHostMessage(HWND owner, const char* text, const char* caption, UINT flags);
// The same with the text of language string `text_id`; a caption id of 0
// gives "Vexlanes".
int ShowHostMessageId(HWND owner, UINT text_id, UINT caption_id, UINT flags);

}  // namespace vxh
