// The error display the module handed over at registration. Before
// registration there is none and reports go nowhere.
#include "error_display.h"

#include <string>

#include "quillan_callbacks.h"

QUILLAN_API RIR_DISPLAY_ERROR_PROC glpfnDisplayReportError = nullptr;

void Engine_ShowError(const char* caption, const char* message) {
  if (glpfnDisplayReportError) glpfnDisplayReportError(nullptr, caption, message, 0, 0, FALSE);
}

void Engine_ShowErrorOrBox(const char* caption, const char* message) {
  if (glpfnDisplayReportError)
    Engine_ShowError(caption, message);
  else
    MessageBoxA(nullptr, message, caption, MB_OK);
}

void Engine_LogNote(const char* caption, const char* message) {
  std::string line = std::string(caption ? caption : "") + ": " + (message ? message : "") + "\r\n";
  OutputDebugStringA(line.c_str());
}

void Engine_ShowErrorIds(UINT caption_id, UINT message_id) {
  if (glpfnDisplayReportError) glpfnDisplayReportError(nullptr, nullptr, nullptr, caption_id, message_id, FALSE);
}
