// The module's error display, through which engine code reports failures
// that must reach the user in the middle of its work.
#pragma once

#include <windows.h>

// A formatted message under a caption text ("Vexlanes" or " Error ").
void Engine_ShowError(const char* caption, const char* message);
// A message of a step that may run inside a report session: to the
// module's error display when one was handed over at registration (an
// unattended run logs it rather than wait on a box nobody answers), else
// in a box.
void Engine_ShowErrorOrBox(const char* caption, const char* message);
// The module's own strings by id (for example 5739 with 5738, 5675 twice).
void Engine_ShowErrorIds(UINT caption_id, UINT message_id);

// Errors raised on a thread that must not call the module (a read-ahead
// thread): while a sink is set on the thread, the two calls above note the
// error there instead, for the session's thread to show (ShowDeferredError).
struct DeferredError {
  char caption[64];
  char message[1200];
  UINT captionId, messageId;  // both 0 for a formatted message
};
class ErrorSink {
 public:
  virtual void Defer(const DeferredError& error) = 0;

 protected:
  ~ErrorSink() = default;
};
void Engine_DeferErrors(ErrorSink* sink);  // null shows them again
void ShowDeferredError(const DeferredError& error);
