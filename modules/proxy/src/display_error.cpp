#include "display_error.h"

#include <string>

#include "language.h"
#include "module_state.h"
#include "prox_identity.h"
#include "remote_status.h"
#include "report_loop.h"
#include "report_run.h"
#include "schedule_events.h"

using namespace vxprox;

extern "C" void WINAPI DisplayReportError(HWND owner, const char* caption, const char* text, UINT caption_id,
                                          UINT text_id, BOOL keep_remote) {
  if (prox().quiet) return;
  // A given text wins over its string id; an id whose string is missing
  // leaves the caption or text empty rather than showing nothing at all.
  std::string shown_caption = caption ? caption : caption_id ? vxlog::LoadLngString(static_cast<WORD>(caption_id), 3) : "";
  std::string shown_text = text ? text : text_id ? vxlog::LoadLngString(static_cast<WORD>(text_id), 4) : "";
  if (shown_caption.empty()) shown_caption = vxlog::kMessageCaption;
  if (shown_caption.size() > 95) shown_caption.resize(95);
  if (shown_text.size() > 495) shown_text.resize(495);
  // The last message is what a remote request's status file is told.
  LastRunError() = shown_text;
  // Nobody waits on a box in a run of the scheduler's: its log says it.
  const vxlog::ReportRunContext* context = CurrentRunContext();
  const ProxScheduleEvent* event = context ? context->event : nullptr;
  if (event && event->Remote == kProxRemoteRequest) {
    // The requester chose the output's path: only a file in the web
    // server's report folder takes the message; any other is logged.
    if (keep_remote || vxlog::WriteRemoteErrorFile(event->SaveAs, shown_text)) return;
  }
  if (event && event->Remote == kProxRealtimeUpdate && !keep_remote) {
    // A background report's message takes the report's place, at the path
    // the user chose in the profile.
    if (!CurrentRunOutput().empty() && vxlog::WriteMessageFile(CurrentRunOutput(), shown_text)) return;
  }
  if (event || (context && context->mode == vxlog::kRunRealtimeReport)) {
    vxlog::WriteSchedulerLog("\t" + shown_caption + ": " + shown_text);
    return;
  }
  MessageBoxA(owner, shown_text.c_str(), shown_caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}
