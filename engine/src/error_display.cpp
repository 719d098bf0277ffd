// The client's error display (set by registration) and the engine's one way
// of calling it.
#include "error_display.h"

extern "C" QUILLAN_API DisplayReportErrorProc glpfnDisplayReportError = nullptr;

void Engine_ReportError(const char* caption, const char* text) {
  if (glpfnDisplayReportError) glpfnDisplayReportError(nullptr, caption, text, 0, 0, FALSE);
}
