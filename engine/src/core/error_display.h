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
// A note for whoever debugs the engine, never shown: a run that nobody
// watches must not wait on a box, and the user could not act on it.
void Engine_LogNote(const char* caption, const char* message);
// The module's own strings by id (for example 5739 with 5738, 5675 twice).
void Engine_ShowErrorIds(UINT caption_id, UINT message_id);
