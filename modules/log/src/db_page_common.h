// What the database and ZAZidiro pages share: start-up, activation, the
// answers to the sheet's notifications and the help topics.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace vxlog {

// Empties the caption buffer, posts the caption message, bolds the
// labels, shows the picture and centres the sheet.
void InitProfilePage(HWND page, char* caption, int picture, UINT bitmap);
void DestroyProfilePage(HWND page, int picture);
// Wizard buttons when adding, else remembers the tab.
void ActivateProfilePage(HWND page, WORD template_id, DWORD wizard_buttons);
// Answers a store notification: accepted, or refused in the form each
// notification takes (the page stays current).
INT_PTR AnswerStore(HWND page, UINT code, bool accepted);
// Makes the page the sheet's current one.
void MakePageCurrent(HWND page);
// Answers what every page answers alike: removing the picture as the page
// goes, the caption message, Cancel and Help. True when it answered.
struct ProfilePageInfo {
  char* caption;   // the page's caption buffer
  bool ent_help;   // the topic is in vxm_ent.hlp
  DWORD help_topic;
};
bool CommonProfilePageMessage(HWND page, UINT message, LPARAM lparam, const ProfilePageInfo& info);
// Next, Finish and OK: the notifications that store a page.
inline bool IsStoreNotification(UINT code) { return code == PSN_WIZNEXT || code == PSN_WIZFINISH || code == PSN_APPLY; }
// Opens a topic of vxm_log.hlp (ent false) or vxm_ent.hlp.
void ShowPageHelp(HWND page, bool ent, DWORD topic);
// A message box of a page: a string formatted with one text argument.
int PageMessage(HWND page, WORD text_id, UINT flags, const char* argument = nullptr);

}  // namespace vxlog
