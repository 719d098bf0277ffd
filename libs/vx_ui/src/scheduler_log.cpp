// The scheduler log: one text file in the program folder that the program
// and every module append lines to.
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
// Appends in one write on a handle opened for appending, so lines written at
// the same time by several threads or processes do not interleave. A
// sharing violation (the viewer or an editor holding the file) is retried
// for a short while.
HANDLE OpenLog(HINSTANCE module, DWORD creation) {
  char path[VXUI_PATH_LEN];
  VXUI_GetScheduleLogFilename(module, path);
  for (int attempt = 0;; ++attempt) {
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == 10) return h;
    Sleep(50);
  }
}
}  // namespace

extern "C" {

char* WINAPI VXUI_GetScheduleLogFilename(HINSTANCE module, char* out) try {
  if (!out) return out;
  char folder[VXUI_PATH_LEN];
  return VXUI_ConstructFullFilename(VXUI_GetLocalDirectory(module, folder), "SCHEDULE.LOG", out);
} VXW_BARRIER(nullptr)

BOOL WINAPI VXUI_CreateSchedulerLogFile(HINSTANCE module) try {
  HANDLE h = OpenLog(module, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(h);
  return TRUE;
} VXW_BARRIER(0)

BOOL WINAPI VXUI_WriteSchedulerLogFile(HINSTANCE module, const char* source_or_text, const char* text) try {
  // The source name is not written: a module's lines follow the program's
  // line for the same run, which names the profile.
  const char* line = text ? text : source_or_text;
  if (!line) return FALSE;
  std::string out = line;
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  HANDLE h = OpenLog(module, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD put = 0;
  BOOL ok = WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &put, nullptr) && put == out.size();
  CloseHandle(h);
  return ok;
} VXW_BARRIER(0)

}  // extern "C"
