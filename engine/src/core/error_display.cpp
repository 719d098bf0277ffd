// The error display the module handed over at registration. Before
// registration there is none and reports go nowhere.
#include "error_display.h"

#include <cstdio>

#include "quillan_register.h"

QUILLAN_API RIR_DISPLAY_ERROR_PROC glpfnDisplayReportError = nullptr;

namespace {

DWORD SinkSlot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

ErrorSink* ThisThreadSink() {
  DWORD slot = SinkSlot();
  return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ErrorSink*>(TlsGetValue(slot));
}

}  // namespace

void Engine_ShowError(const char* caption, const char* message) {
  if (ErrorSink* sink = ThisThreadSink()) {
    DeferredError error{};
    snprintf(error.caption, sizeof error.caption, "%s", caption ? caption : "");
    snprintf(error.message, sizeof error.message, "%s", message ? message : "");
    sink->Defer(error);
    return;
  }
  if (glpfnDisplayReportError) glpfnDisplayReportError(nullptr, caption, message, 0, 0, FALSE);
}

void Engine_ShowErrorOrBox(const char* caption, const char* message) {
  if (glpfnDisplayReportError || ThisThreadSink())
    Engine_ShowError(caption, message);
  else
    MessageBoxA(nullptr, message, caption, MB_OK);
}

void Engine_ShowErrorIds(UINT caption_id, UINT message_id) {
  if (ErrorSink* sink = ThisThreadSink()) {
    DeferredError error{};
    error.captionId = caption_id;
    error.messageId = message_id;
    sink->Defer(error);
    return;
  }
  if (glpfnDisplayReportError) glpfnDisplayReportError(nullptr, nullptr, nullptr, caption_id, message_id, FALSE);
}

void Engine_DeferErrors(ErrorSink* sink) {
  DWORD slot = SinkSlot();
  if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, sink);
}

void ShowDeferredError(const DeferredError& error) {
  if (error.captionId || error.messageId)
    Engine_ShowErrorIds(error.captionId, error.messageId);
  else
    Engine_ShowError(error.caption, error.message);
}
