// The error display of the engine's ODBC binding as the module compiles it
// in: the driver's message in a box without owner, under "ODBC Error".
#include "error_display.h"

#include "db_pages_ids.h"
#include "language.h"

void Engine_ShowErrorOrBox(const char* caption, const char* message) {
  const char* title = vxlog::LoadLngString(IDS_ODBC_ERROR_CAPTION, 1);
  MessageBoxA(nullptr, message, title[0] ? title : caption, MB_OK | MB_ICONSTOP);
}
