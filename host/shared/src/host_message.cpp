/*
 * Shows message boxes or, in an unattended run, logs their text and answers at once so that
 * nothing waits for a user. The variant that takes ids loads its strings and passes them to the
 * text variant, so both follow the same rule.
 */
#include "vx_host_message.h"

#include <atomic>
#include <string>

#include "vx_language_resources.h"
#include "vx_scheduler.h"
#include "vx_scheduler_log.h"

namespace vxh {
namespace {
std::atomic<bool> g_unattended{false};
}

void SetUnattendedRun(bool unattended) { g_unattended = unattended; }
bool UnattendedRun() { return g_unattended || scheduler().InScheduledRun(); }

int ShowHostMessage(HWND owner, const char* text, const char* caption, UINT flags) {
  if (!caption || !*caption) caption = "Vexlanes";
  if (!UnattendedRun()) return MessageBoxA(owner, text ? text : "", caption, flags);
  WriteSchedulerLogLine(std::string(caption) + ": " + (text ? text : ""));
  // Where the box offers No or Cancel, that is the answer, so a question nobody saw is not taken
  // as agreed.
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

int ShowHostMessageId(HWND owner, UINT text_id, UINT caption_id, UINT flags) {
  char text[kCallerTextSize], caption[kCallerTextSize];
  LoadTextString(text_id, text);
  if (caption_id) LoadTextString(caption_id, caption);
  return ShowHostMessage(owner, text, caption_id ? caption : "Vexlanes", flags);
}

}  // namespace vxh
