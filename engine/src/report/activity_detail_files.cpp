// The text files of the view buffers: at most five open per session, the
// least recently used other than the write and shown buffers closed when a
// sixth must open, and a closed file reopened at its end on demand.
#include <cstdio>

#include "activity_detail.h"
#include "error_display.h"

namespace {

ViewReportBuffer* view_at(ReportSession* session, WORD index) {
  if (!session || !session->views || index >= session->viewCount) return nullptr;
  return session->views[index];
}

void show_last_error(const char* caption) {
  char text[512] = {};
  DWORD error = GetLastError();
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr))
    snprintf(text, sizeof text, "Error %lu", static_cast<unsigned long>(error));
  Engine_ShowError(caption, text);
}

}  // namespace

bool ViewFile_MakeRoom(ReportSession* session) {
  if (!session || !session->views) return false;
  if (session->openFiles < kMaxOpenViewFiles) return true;
  int oldest = -1;
  for (uint32_t i = 0; i < session->viewCount; ++i) {
    const ViewReportBuffer* v = session->views[i];
    if (!v || !v->openFlag || i == session->writeBuffer || i == session->shownBuffer) continue;
    // On equal times the later buffer goes.
    if (oldest < 0 || v->lastUse <= session->views[oldest]->lastUse) oldest = static_cast<int>(i);
  }
  if (oldest < 0) return false;
  ViewFile_Close(session, static_cast<WORD>(oldest));
  return true;
}

void ViewFile_Close(ReportSession* session, WORD index) {
  ViewReportBuffer* v = view_at(session, index);
  if (!v || !v->openFlag) return;
  CloseHandle(v->file);
  v->file = INVALID_HANDLE_VALUE;
  if (session->openFiles) --session->openFiles;
  v->openFlag = 0;
}

void ViewFile_EnsureOpen(ReportSession* session, WORD index) {
  ViewReportBuffer* v = view_at(session, index);
  if (!v || v->openFlag) return;
  ViewFile_MakeRoom(session);
  v->file = CreateFileA(v->fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (SetFilePointer(v->file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
    Engine_ShowError("Seek Error", "Bad handle");
  // Counted open even with a bad handle: its next write reports the failure.
  v->openFlag = 1;
  v->lastUse = GetTickCount();
  ++session->openFiles;
}

void ViewFile_SeekEnd(ReportSession* session, WORD index) {
  ViewFile_EnsureOpen(session, index);
  ViewReportBuffer* v = view_at(session, index);
  if (!v) return;
  v->lastUse = GetTickCount();
  SetFilePointer(v->file, 0, nullptr, FILE_END);
}

int ViewFile_Write(ReportSession* session, WORD index, const void* data, DWORD size) {
  ViewFile_EnsureOpen(session, index);
  ViewReportBuffer* v = view_at(session, index);
  if (!v || size > 0xFFFF) return 0;
  v->lastUse = GetTickCount();
  DWORD written = 0;
  if (!WriteFile(v->file, data, size, &written, nullptr)) {
    show_last_error("Error Writing");
    return 0;
  }
  return written == size ? 1 : 0;
}
