// Reading ADVIEWS.TXT into the advertisement definitions (see ad_views.h).
#include "ad_views.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "error_display.h"
#include "report_language_paths.h"
#include "export_barrier.h"

namespace {

// The source lies inside a longer line and has no terminator of its own, so the length comes from
// the caller. Longer text is cut, and out must have room for kAdViewsFieldSize bytes.
void copy_field(char* out, const char* from, size_t length) {
  if (length > kAdViewsFieldSize - 1) length = kAdViewsFieldSize - 1;
  memcpy(out, from, length);
  out[length] = '\0';
}

void cut_at(char* line, const char* pair) {
  if (char* p = strstr(line, pair)) *p = '\0';
}

}  // namespace

extern "C" {

// Readers never write the file, so a write-protected file still reads.
QUILLAN_API FILE* WINAPI RIR_OpenAdViewsDataFile(void) try {
  return fopen((ReportFiles_ProgramFolder() + "ADVIEWS.TXT").c_str(), "rb");
} QUILLAN_BARRIER(nullptr)

QUILLAN_API int WINAPI RIR_GetAdViewsEntry(FILE* stream, char* description, char* view, char* click) try {
  if (!stream) return 0;
  char line[1024] = {};
  if (!fgets(line, sizeof line, stream)) return 0;
  // The file is opened in binary mode, so the carriage return is still in the line here.
  cut_at(line, "\r\n");
  cut_at(line, "\n\r");
  if (!strchr(line, '"')) return 1;

  const char* fields[3];
  size_t lengths[3];
  const char* p = line;
  for (int i = 0; i < 3; ++i) {
    const char* open = strchr(p, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    if (!close) {
      Engine_ShowErrorOrBox("Temporary Message", "Bad file format in advertising views and clicks file.");
      // The stream is closed on this path, so a caller that gets -1 must not close it again; after
      // 0 it still has to.
      fclose(stream);
      return -1;
    }
    fields[i] = open + 1;
    lengths[i] = static_cast<size_t>(close - open - 1);
    p = close + 1;
  }
  // The file's order differs from the parameters': the line "a.htm" "go" "Spring" gives view
  // a.htm, click go and description Spring. A null output is skipped.
  if (view) copy_field(view, fields[0], lengths[0]);
  if (click) copy_field(click, fields[1], lengths[1]);
  if (description) copy_field(description, fields[2], lengths[2]);
  return 1;
} QUILLAN_BARRIER(0)

QUILLAN_API void WINAPI RIR_CloseAdViewsDataFile(FILE* stream) try {
  if (stream) fclose(stream);
} QUILLAN_BARRIER()

}  // extern "C"
